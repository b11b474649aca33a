#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/Catalog.h"
#include "cmdline/OptionTable.h"
#include "listing/ListRequest.h"

namespace folvex {

// The command line of folvex-catalog, as given.
struct CatalogOptions {
    std::string command;  // add, update, search, drives, remove, dupes, export, import
    std::vector<std::string> operands;
    std::string db;  // --db: a file or a postgresql:// address; empty: the default file
    std::optional<std::string> label;
    CatalogWalk walk;
    CatalogSearch search;
    std::vector<std::string> driveNames;  // --drive, looked up once the catalog is open
    bool json = false;                    // search --json
    bool hash = false;                    // dupes --hash
    ListKind format = ListKind::list;
    std::optional<std::string> output;  // export -o FILE
    bool noHeader = false;
    bool exportSearch = false;  // export --search TEXT
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses argv[1..] with getopt_long conventions; on a usage fault returns
// nothing and sets `error` to one line naming the problem.
std::optional<CatalogOptions> ParseCatalogOptions(const std::vector<std::string>& args,
                                                  std::string& error);

// "+10M" (at least), "-1k" (at most), "512" (exactly); K, M, G, T are powers
// of 1024. False for any other text.
bool ParseSizeFilter(const std::string& text, std::optional<std::uint64_t>& minSize,
                     std::optional<std::uint64_t>& maxSize);

// "2024-03-05", "2024-03-05T09:07" or "2024-03-05 09:07:30", local time,
// as seconds since 1970 UTC; nothing for any other text.
std::optional<std::int64_t> ParseLocalDate(const std::string& text);

// folvex-catalog's options, in --help's order, and --help itself.
const OptionTable& CatalogOptionTable();
extern const std::string kCatalogUsage;

}  // namespace folvex
