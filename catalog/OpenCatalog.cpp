#include "catalog/OpenCatalog.h"

#include "platform/DriveIdentity.h"

namespace folvex {

// PostgresStore.cpp where libpq is found, NoPostgresStore.cpp otherwise.
std::unique_ptr<CatalogStore> OpenServerCatalog(const std::string& address, OpenMode mode);

bool IsPostgresAddress(const std::string& db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::unique_ptr<CatalogStore> OpenCatalog(const std::string& db, OpenMode mode,
                                          std::function<void()> announceWait) {
    if (IsPostgresAddress(db)) return OpenServerCatalog(db, mode);
    return OpenSqliteStore(db.empty() ? DefaultCatalogPath() : db, mode, std::move(announceWait));
}

}  // namespace folvex
