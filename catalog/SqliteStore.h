#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalog/CatalogStore.h"

namespace folvex {

// How a catalog is opened.
enum class OpenMode {
    read,    // it must exist and be a catalog
    change,  // it is made, with its folder, when it does not exist
};

// The catalog in one SQLite file (WAL mode, a gram index of its own on the
// name keys, NameGrams.h). Throws CatalogError when the file is not a
// catalog of ours, is damaged, is of a newer schema or cannot be opened; a
// file that is not ours is never changed. `announceWait` is called once
// when another program holds the catalog and this one waits for it;
// `notice` is told, in words, what is done to a catalog of an older schema
// (upgraded when opened to change it, searched the slow way when only read).
std::unique_ptr<CatalogStore> OpenSqliteStore(
    const std::string& path, OpenMode mode, std::function<void()> announceWait = {},
    std::function<void(const std::string&)> notice = {});

}  // namespace folvex
