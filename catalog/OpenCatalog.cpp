/*
 * Picks the storage engine from the form of the `db` text and hands the mode and callbacks on to
 * the opener for a server or for an SQLite file.
 */
#include "catalog/OpenCatalog.h"

#include "platform/DriveIdentity.h"

namespace folvex {

// PostgresStore.cpp where libpq is found, NoPostgresStore.cpp otherwise.
std::unique_ptr<CatalogStore> OpenServerCatalog(const std::string& address, OpenMode mode,
                                                std::function<void(const std::string&)> notice);

// The prefixes are matched exactly, in lower case; any other text is taken as a file path.
bool IsPostgresAddress(const std::string& db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::unique_ptr<CatalogStore> OpenCatalog(const std::string& db, OpenMode mode,
                                          std::function<void()> announceWait,
                                          std::function<void(const std::string&)> notice) {
    // `announceWait` is used only for SQLite.
    if (IsPostgresAddress(db)) return OpenServerCatalog(db, mode, std::move(notice));
    return OpenSqliteStore(db.empty() ? DefaultCatalogPath() : db, mode, std::move(announceWait),
                           std::move(notice));
}

}  // namespace folvex
