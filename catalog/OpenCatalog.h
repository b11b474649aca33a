#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalog/CatalogStore.h"
#include "catalog/SqliteStore.h"

namespace folvex {

// Whether a --db value names a PostgreSQL server ("postgresql://..." or
// "postgres://...") rather than an SQLite file.
bool IsPostgresAddress(const std::string& db);

// The catalog that `db` names (the default file when empty). Throws
// CatalogError, with the message for the user, when it cannot be used.
// `notice` is told what is done to an older catalog (OpenSqliteStore).
std::unique_ptr<CatalogStore> OpenCatalog(const std::string& db, OpenMode mode,
                                          std::function<void()> announceWait = {},
                                          std::function<void(const std::string&)> notice = {});

}  // namespace folvex
