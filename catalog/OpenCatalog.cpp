#include "catalog/OpenCatalog.h"

#include "platform/DriveIdentity.h"

namespace folvex {

bool IsPostgresAddress(const std::string& db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::unique_ptr<CatalogStore> OpenCatalog(const std::string& db, OpenMode mode,
                                          std::function<void()> announceWait) {
    if (IsPostgresAddress(db))
        throw CatalogError(db + ": this build of folvex-catalog has no PostgreSQL support");
    return OpenSqliteStore(db.empty() ? DefaultCatalogPath() : db, mode, std::move(announceWait));
}

}  // namespace folvex
