#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalog/CatalogStore.h"
#include "catalog/SqliteStore.h"

namespace folvex {

// The catalog in the schema "folvex" of a PostgreSQL database, reached
// through libpq at a postgresql:// address: a pg_trgm GIN index on the name
// keys. The database needs a UTF-8 character type (LC_CTYPE C.UTF-8 or the
// like): under "C", pg_trgm leaves every Chinese character out of its
// trigrams. Throws CatalogError as OpenSqliteStore does.
// `notice` is told what is done to a catalog of an older schema.
std::unique_ptr<CatalogStore> OpenPostgresStore(
    const std::string& address, OpenMode mode,
    std::function<void(const std::string&)> notice = {});

// The address without its password, for messages.
std::string AddressWithoutPassword(const std::string& address);

}  // namespace folvex
