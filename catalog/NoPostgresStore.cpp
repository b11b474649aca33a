#include "catalog/OpenCatalog.h"
#include "catalog/PostgresStore.h"

namespace folvex {

// A build without libpq: a server address gets a clear answer.
std::unique_ptr<CatalogStore> OpenServerCatalog(const std::string& address, OpenMode,
                                                std::function<void(const std::string&)>) {
    throw CatalogError(address.substr(0, address.find("://") + 3) +
                       "...: this build of folvex-catalog has no PostgreSQL support");
}

}  // namespace folvex
