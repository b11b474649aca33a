#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalog/CatalogStore.h"
#include "catalog/SqliteStore.h"

namespace folvex {

// The catalog in the schema "folvex" of a PostgreSQL database, reached
// through libpq at a postgresql:// address, with the catalog's own name
// index (NameGrams.h) as on SQLite; the database must be UTF8, of any
// character type. Throws CatalogError as OpenSqliteStore does.
// `notice` is told what is done to a catalog of an older schema.
std::unique_ptr<CatalogStore> OpenPostgresStore(
    const std::string& address, OpenMode mode,
    std::function<void(const std::string&)> notice = {});

// The address without its password, for messages.
std::string AddressWithoutPassword(const std::string& address);

}  // namespace folvex
