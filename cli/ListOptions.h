#pragma once

#include <optional>
#include <string>
#include <vector>

#include "listing/ListCharset.h"

namespace folvex {

// The command line of folvex-list, as given.
struct ListOptions {
    std::string folder;
    std::optional<std::string> listFile;
    bool dirsOnly = false;
    std::optional<std::string> ruleName;       // --rule
    std::optional<std::string> extensionList;  // --ext
    std::optional<std::string> extRuleName;    // --rule-name
    int levels = 0;                            // 0: all levels
    ListCharset charset = ListCharset::gb18030;
    bool quiet = false;
    bool help = false;
};

// Parses argv[1..]; on a usage fault returns nothing and sets `error`.
std::optional<ListOptions> ParseListOptions(const std::vector<std::string>& args,
                                            std::string& error);

// Splits "txt, h,.c" into {"txt", "h", "c"}: blanks and a leading "*." or
// "." are dropped, empty items skipped.
std::vector<std::string> SplitExtensionList(const std::string& list);

extern const char* const kListUsage;

}  // namespace folvex
