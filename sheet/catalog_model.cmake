# The catalog window's model, without a toolkit: above the catalog, which
# the rest of sheet/ does not need, so folvex-list links neither.
add_library(folvex_catalog_model STATIC
  ${PROJECT_SOURCE_DIR}/sheet/CatalogFileKind.cpp
  ${PROJECT_SOURCE_DIR}/sheet/CatalogSearchRunner.cpp
  ${PROJECT_SOURCE_DIR}/sheet/CatalogTreemap.cpp
  ${PROJECT_SOURCE_DIR}/sheet/CatalogWindowModel.cpp
)
target_link_libraries(folvex_catalog_model PUBLIC folvex_catalog)
find_package(Threads REQUIRED)
target_link_libraries(folvex_catalog_model PUBLIC Threads::Threads)
