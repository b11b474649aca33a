#pragma once

#include <string>

#include "cmdline/OptionTable.h"

namespace folvex {

// The ids of folvex-list's options that have no letter; those with one
// are their letter ('d' for -d, --dirs-only).
enum ListOptionId : int {
    optRuleName = 256,
    optCharset,
    optEol,
    optNoHeader,
    optNoReport,
    optDefaultName,
    optIgnoreCase,
    optConfig,
    optVersion,
    optThreads,
    optFormat,
    optDu,
    optTimeFormat,
    optHelp,
    optSort,
    optDirsFirst,
    optFilesFirst,
    optPrune,
    optFileLimit,
    optGitignore,
    optColor,
    optListRules,
    optRule,
    optCatalog,
    optDiff,
    optAll,
    optQuiet,
    optSi,
    optInodes,
    optDevice,
    optMetaFirst,
    optHyperlink,
    optAuthority,
    // tree's XML and linked HTML, input and .info options.
    optNoLinks,
    optHtmlIntro,
    optHtmlOutro,
    optFromFile,
    optFromFileLinks,
    optMatchDirs,
    optGitFile,
    optInfo,
    optInfoFile,
};

// folvex-list's options, in --help's order.
const OptionTable& ListOptionTable();

// folvex-list --help.
const std::string& ListUsage();

}  // namespace folvex
