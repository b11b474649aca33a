#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "listing/ListCharset.h"
#include "listing/ListOutput.h"
#include "listing/SnapshotFormat.h"

namespace folvex {

class CRuleList;

// Which entries a list holds. Folders are listed under every rule; the rule
// decides which files join them.
struct AllEntriesRule {};   // "All Dirs and Files": every file
struct FoldersOnlyRule {};  // "Dirs Only": no file
// A user rule (or folvex-list --ext): the files whose extension is one of
// `extensions`, compared without regard to ASCII case. `name` is the rule's
// own, shown in the header and in a derived list-file name.
struct ExtensionRule {
    std::string name;
    std::vector<std::string> extensions;
};
// folvex-list -P: the files that one of the '|'-separated globs matches.
struct GlobRule {
    std::string name;
    std::string globs;
    bool ignoreCase = false;
};
using ListRule = std::variant<AllEntriesRule, FoldersOnlyRule, ExtensionRule, GlobRule>;

// The rule that a rule index of the window names: 0 and 1 the built-in rules,
// 2 and up the user rules in list order, the user rule's extensions copied.
// Nothing for a negative index or a position the list does not have.
std::optional<ListRule> RuleFromIndex(const CRuleList& userRules, int nRule);

// The rule of this name, letters compared without regard to ASCII case: the
// built-in names first, then the user rules in list order. Nothing when no
// rule has the name.
std::optional<ListRule> RuleFromName(const CRuleList& userRules, std::string_view name);

// The header's rule name: "All Dirs and Files", "Dirs only", or the rule's
// own name.
std::string HeaderRuleName(const ListRule& rule);

// The rule's name in a derived list-file name: "All Dirs and Files",
// "Dirs Only", the rule's own name; "Rule name absent" for no rule.
std::string ListPathRuleName(const ListRule* rule);

// What folvex-list writes: the tree list file, or a snapshot; `xml` is
// tree -X's document and `linkedHtml` tree -H's plain page of links.
enum class ListKind { list, json, html, xml, linkedHtml };

// tree -H's page: where the links point and what frames the listing.
struct LinkedHtmlOptions {
    std::string baseHref;              // -H BASEHREF, as given
    std::optional<std::string> title;  // -T; empty: "Directory Tree"
    bool links = true;                 // --nolinks: names without links
    // --hintro and --houtro: the bytes that replace the page's own intro
    // (up to and with the <h1>) and outro (from the <hr> on).
    std::optional<std::string> intro;
    std::optional<std::string> outro;
    // -R: asked for each folder at the level limit (listed, not entered):
    // true when that folder gets a page of its own (kLevelPageName in it),
    // to which its link then leads. Each such page ends with
    // kLevelPageMark.
    std::function<bool(const ListEntry& entry)> levelPage;
    bool levelPageMark = false;  // this page is one of them
};

// The page -R writes in each folder at the level limit, as tree names it,
// and the line that ends it, by which a later run knows it may replace it.
inline constexpr std::string_view kLevelPageName = "00Tree.html";
inline constexpr std::string_view kLevelPageMark = "<!-- folvex-list -R -->\n";

// tree's .info comments (--info, --infofile).
struct InfoOptions {
    bool folderFiles = false;  // read the .info file of every folder listed
    // --infofile: its text, read as the .info file of the listed folder.
    std::optional<std::string> fileText;
    bool Any() const { return folderFiles || fileText.has_value(); }
};

// Where the list goes. `derived` is the window's "Use default ": the front
// turns it into a file path (MakeDefaultListPath) before the job runs.
struct ListDestination {
    enum class Kind { file, standardOutput, derived };
    Kind kind = Kind::file;
    std::string path;  // the list file for `file`

    static ListDestination File(std::string filePath) { return {Kind::file, std::move(filePath)}; }
    static ListDestination StandardOutput() { return {Kind::standardOutput, {}}; }
    static ListDestination Derived() { return {Kind::derived, {}}; }
};

// The order of a folder's entries. `window` is the enumeration's (names,
// ASCII letters without case); `name` compares names in the current locale
// and `version` with numbers by value; `none` is the order the host's
// directory gives (not read in a defined order, so it may change between
// runs); `size` puts the largest first, `mtime` and `ctime` the oldest.
// Ties after size and times go by name.
enum class EntryOrder { window, name, version, size, mtime, ctime, none };

// Whether folders and files of one folder are kept apart.
enum class EntryGroups { mixed, foldersFirst, filesFirst };

// How the walk reads folders.
struct WalkOptions {
    // Links to folders are entered (loops are found); when false they are
    // listed and not entered. Empty: the host's default.
    std::optional<bool> followLinks;
    bool oneFileSystem = false;
    // Entries that one of these '|'-separated globs matches are left out,
    // with everything below them.
    std::string ignoreGlobs;
    bool ignoreCase = false;
    unsigned threads = 0;  // folders read ahead on so many threads; 0: the default
    EntryOrder order = EntryOrder::window;
    bool reverse = false;  // the order backwards (groups stay where they are)
    EntryGroups groups = EntryGroups::mixed;
    // Folders with no listed file anywhere below them are left out.
    bool prune = false;
    // A folder with more listed entries than this is listed, not entered.
    std::optional<std::size_t> fileLimit;
    // Entries that git ignores are left out (and .git itself): the
    // .gitignore of every folder on the way down, the repository's
    // info/exclude and the user's excludes file.
    bool gitignore = false;
    // A folder's size, for EntryOrder::size, is its --du sum: its own and
    // that of everything listed below it.
    bool sizeIsSum = false;
    // -P's globs also match folders' names (--matchdirs): a folder that one
    // matches lists everything below it.
    bool matchDirs = false;
    // --gitfile: texts read as ignore files of git's syntax, their
    // patterns relative to the listed folder (they imply gitignore).
    std::vector<std::string> gitFiles;
};

// One folder of a request: its path (absolute when the job runs), and the
// path as the user gave it, which prefixes names in a full-path list.
struct ListedFolder {
    std::string path;
    std::string shown;  // empty: path
};

// One list job, as the window and folvex-list ask for it.
struct ListRequest {
    // One list after another into one output, one summary at its end.
    std::vector<ListedFolder> folders;
    ListDestination output;
    ListRule rule;
    // The depth limit in levels (1 lists the folder's own entries); empty:
    // all levels.
    std::optional<int> levels;
    // Kept from a settings file whose level mode is neither "all" nor
    // "limited": all levels are listed and the header says "unknown error."
    // for the depth.
    bool unknownLevelMode = false;
    WalkOptions walk;
    ListKind kind = ListKind::list;
    ListFormat format;
    ListNameStyle nameStyle;
    EntryDetailOptions details;  // sizes and times of -s, -h, --du, -D
    // The times shown are the entries' status change times (-c), not their
    // modification times.
    bool changeTimes = false;
    LinkedHtmlOptions linkedHtml;  // for ListKind::linkedHtml
    InfoOptions info;
    // --fromfile: each folder is a file of paths (or "-", standard input),
    // which the job's folder source reads; the root line is it as given.
    bool fromFile = false;
};

// The rule of a list mode of the text list: 0 all folders and files, 2 the
// folders and the files with one of `extensions` under the rule's name, any
// other mode folders only.
ListRule RuleOfListMode(int mode, std::string ruleName, std::vector<std::string> extensions);

// The levels of a request from the window's level mode and level count:
// mode 1 limits, any other mode lists all levels.
void SetLevelsFromMode(ListRequest& request, int levelMode, int levels);

}  // namespace folvex
