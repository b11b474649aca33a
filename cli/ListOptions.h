#pragma once

#include <optional>
#include <string>
#include <vector>

#include "listing/ListCharset.h"
#include "listing/ListRequest.h"
#include "listing/SnapshotFormat.h"

namespace folvex {

// The command line of folvex-list, as given.
// When names are coloured: --color=auto (on a terminal), -C, -n.
enum class ColorWhen { automatic, always, never };

struct ListOptions {
    // The FOLDER operands; "." when none is given.
    std::vector<std::string> folders;
    // -o FILE; "-" is standard output, as is no list file at all (unless
    // defaultName).
    std::optional<std::string> listFile;
    bool defaultName = false;  // --default-name: the window's derived path
    bool dirsOnly = false;
    std::optional<std::string> ruleName;       // --rule
    std::optional<std::string> extensionList;  // --ext
    std::optional<std::string> patterns;       // --pattern
    std::optional<std::string> ignores;        // --ignore
    bool ignoreCase = false;
    std::optional<std::string> extRuleName;  // --rule-name
    std::optional<std::string> configFile;   // --config
    int levels = 0;                          // 0: all levels
    bool follow = false;
    bool oneFileSystem = false;
    int threads = 0;                        // 0: the default of the folder source
    EntryOrder order = EntryOrder::window;  // -t, -c, -v, -U, --sort
    bool reverse = false;                   // -r
    EntryGroups groups = EntryGroups::mixed;
    bool prune = false;
    std::optional<std::size_t> fileLimit;
    bool gitignore = false;
    bool noIndent = false;  // -i
    bool fullPath = false;  // -f
    ColorWhen color = ColorWhen::automatic;
    bool listRules = false;
    std::optional<ListCharset> charset;
    std::optional<bool> crlf;
    bool noHeader = false;
    ListKind kind = ListKind::list;  // --format
    EntryDetailOptions details;      // -s, -h, --du, -D, --timefmt
    // --catalog: the operands are JSON snapshots, written as one HTML page.
    bool catalog = false;
    // --diff OLD NEW: the operands are a snapshot and a snapshot or folder.
    bool diff = false;
    bool all = false;  // --all: a comparison shows unchanged entries too
    bool noReport = false;
    bool quiet = false;  // --quiet
    bool changeTimes = false;  // -c
    NonPrintable nonPrintable = NonPrintable::escaped;  // -q, -N
    bool quote = false;                                 // -Q
    bool metaFirst = false;                             // --metafirst
    std::optional<ListCharset> lineSet;                 // -A (vt100), -S (cp437)
    ColorWhen hyperlink = ColorWhen::never;             // --hyperlink
    std::optional<std::string> linkAuthority;           // --authority HOST
    bool help = false;
    bool version = false;
    // tree's XML and linked HTML, input from a file of paths, and the
    // pattern, ignore-file and .info options (-X, -H, -T, --nolinks,
    // --hintro, --houtro, -R, --fromfile, --fflinks, --matchdirs,
    // --gitfile, --info, --infofile).
    std::optional<std::string> baseHref;   // -H
    std::optional<std::string> htmlTitle;  // -T
    bool noLinks = false;
    std::optional<std::string> htmlIntro;  // --hintro FILE
    std::optional<std::string> htmlOutro;  // --houtro FILE
    bool levelPages = false;               // -R
    bool fromFile = false;
    bool fromFileLinks = false;  // --fflinks
    bool matchDirs = false;
    std::vector<std::string> gitFiles;    // --gitfile FILE, each
    bool info = false;                    // --info
    std::optional<std::string> infoFile;  // --infofile FILE

    // Whether the list goes to standard output.
    bool ToStandardOutput() const { return !defaultName && (!listFile || *listFile == "-"); }
};

// Parses argv[1..] with getopt_long conventions (bundled short options,
// attached values, --name=value, "--"); on a usage fault returns nothing
// and sets `error` to one line naming the problem.
std::optional<ListOptions> ParseListOptions(const std::vector<std::string>& args,
                                            std::string& error);

// Splits "txt, h,.c" into {"txt", "h", "c"}: blanks and a leading "*." or
// "." are dropped, empty items skipped.
std::vector<std::string> SplitExtensionList(const std::string& list);

}  // namespace folvex
