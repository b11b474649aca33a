/*
 * Declares the command line's options as constant rows in eight groups, and derives from them one
 * option table and one help text. The group list fixes the order of the sections; ListOptionTable
 * builds the table from it, and ListUsage sets the table's Help() between a fixed intro and outro.
 * Each result is built on the first call and then shared by reference. Carrying out an option
 * happens elsewhere, so a changed row changes what is accepted and printed, not what is done.
 */
#include "cli/ListOptionTable.h"

namespace folvex {

namespace {

// folvex-list's options, declared once. getopt_long's tables and --help
// follow from these rows; the manual page and the bash completion are
// held to them by tests/cli/OptionTableTest.cpp. A new option is a row
// here (with an id in ListOptionTable.h when it has no letter) and a case
// in TakeOption (ListOptions.cpp), which does what it asks.
constexpr OptionRow kOutputOptions[] = {
    {'o', nullptr, OptionValue::required, "FILE",
     "write the list to FILE (- is standard output)\n"},
    {optDefaultName, "default-name", OptionValue::none, "",
     "write it where the window's \"Use default \" would:\n"
     "beside FOLDER as FOLDER_List[RULE].txt, or on the\n"
     "desktop for a read-only drive; the path is named on\n"
     "standard error (one FOLDER only)\n"},
    {optCharset, "charset", OptionValue::required, "NAME", "gb18030, utf-8, ascii or cp437\n"},
    {optEol, "eol", OptionValue::required, "crlf|lf", "line ends\n"},
    {optNoHeader, "no-header", OptionValue::none, "", "only the root line and the entries\n"},
    {'i', nullptr, OptionValue::none, "", "no glyphs in front of the names\n"},
    {'f', nullptr, OptionValue::none, "", "each name with its path from FOLDER as given\n"},
    {optFormat, "format", OptionValue::required, "FORMAT",
     "list (the tree list file, the default), json (one\n"
     "document shaped as tree -J) or html (one page that\n"
     "folds, unfolds and searches, offline; one root\n"
     "per FOLDER);\n"
     "json and html are UTF-8 with LF line ends\n"},
    {'J', nullptr, OptionValue::none, "", "--format json\n"},
    {'C', nullptr, OptionValue::none, "", "colour names from LS_COLORS, also in a pipe\n"},
    {'n', nullptr, OptionValue::none, "", "no colours\n"},
    {'Q', nullptr, OptionValue::none, "", "each name in double quotes, a quote in it as \\\"\n"},
    {'A', nullptr, OptionValue::none, "", "the terminal's line-drawing glyphs (VT100)\n"},
    {'S', nullptr, OptionValue::none, "",
     "code page 437 glyphs (--charset cp437); with -A\n"
     "or -S names are UTF-8 whatever --charset says\n"},
    {optHyperlink, "hyperlink", OptionValue::optional, "WHEN",
     "each name a link (OSC 8) to its file:// URL:\n"
     "always (no WHEN), auto (on a terminal) or never\n"
     "(the default); list only, never in a file unless\n"
     "always\n"},
    {optAuthority, "authority", OptionValue::required, "HOST",
     "the host that --hyperlink's links name (default:\n"
     "this one's name; empty: none, file:///PATH)\n"},
    {optColor, "color", OptionValue::required, "WHEN",
     "auto (on a terminal, the default), always or never;\n"
     "never in a list file, and not when NO_COLOR is set\n"},
};
constexpr OptionRow kDetailOptions[] = {
    {'s', nullptr, OptionValue::none, "", "the size in bytes\n"},
    {'h', nullptr, OptionValue::none, "", "the size in human form, 1024-based (2.9K, 10M)\n"},
    {optDu, "du", OptionValue::none, "", "a folder's size is its own and all listed below it\n"},
    {'D', nullptr, OptionValue::none, "",
     "the modification time, ISO 8601 local time with\n"
     "the offset from UTC\n"},
    {optTimeFormat, "timefmt", OptionValue::required, "FORMAT",
     "the modification time in this strftime format\n"},
    {optSi, "si", OptionValue::none, "", "sizes in human form, 1000-based (2.9k, 10M)\n"},
    {'p', nullptr, OptionValue::none, "", "kind and permissions (drwxr-xr-x; json: mode, prot)\n"},
    {'u', nullptr, OptionValue::none, "", "the owner's user name (or number)\n"},
    {'g', nullptr, OptionValue::none, "", "the owner's group name (or number)\n"},
    {optInodes, "inodes", OptionValue::none, "", "the inode number\n"},
    {optDevice, "device", OptionValue::none, "", "the device number\n"},
    {optMetaFirst, "metafirst", OptionValue::none, "",
     "the brackets before the glyphs, not after\n"},
    {'F', nullptr, OptionValue::none, "",
     "after each name '/' (folder), '@' (link), '|'\n"
     "(fifo), '=' (socket) or '*' (executable), as ls -F\n"
     "(list only)\n"},
};
// The two lists are split differently: -e takes commas (txt,h,c), -P takes bars (a|b|c). A shell
// reads a bar as a pipe, so the globs need quotes on the command line. --list-rules takes no value
// and ends the run after printing, while --rule-name only labels the header of a rule made by -e
// or -P.
constexpr OptionRow kRuleOptions[] = {
    {'d', "dirs-only", OptionValue::none, "", "rule \"Dirs Only\"\n"},
    {optRule, "rule", OptionValue::required, "NAME",
     "a user rule from the settings file (or one of the\n"
     "two built-in names), matched without case\n"},
    {'e', "ext", OptionValue::required, "LIST",
     "an ad-hoc rule of these extensions (txt,h,c),\n"
     "compared without case\n"},
    {'P', "pattern", OptionValue::required, "GLOBS",
     "list only files matching one of the globs (a|b|c);\n"
     "folders are always listed, as with a rule\n"},
    {optRuleName, "rule-name", OptionValue::required, "NAME",
     "the header's rule name for -e or -P (default: the\n"
     "list or the globs as given)\n"},
    {optListRules, "list-rules", OptionValue::none, "",
     "print the rule names, one a line, and exit\n"},
};
// Case matters among the letters: -l follows links and takes no value, -L limits the depth and
// needs one, and -I leaves entries out together with all below them. The defaults in the --threads
// text are typed by hand, not computed, so a changed default must be carried into this string too.
// By that text 2 cores give 8 threads, of which 2 read while folders come from memory; 15 cores
// give 16 (8 on Windows), of which 8 read.
constexpr OptionRow kWalkOptions[] = {
    {'I', "ignore", OptionValue::required, "GLOBS",
     "leave out entries matching one of the globs, and\n"
     "what is below them\n"},
    {optIgnoreCase, "ignore-case", OptionValue::none, "", "globs match without regard to case\n"},
    {optGitignore, "gitignore", OptionValue::none, "",
     "leave out what git ignores (.gitignore files,\n"
     ".git/info/exclude, core.excludesFile) and .git\n"},
    {optPrune, "prune", OptionValue::none, "",
     "leave out folders with no listed file below them\n"},
    {optFileLimit, "filelimit", OptionValue::required, "N",
     "do not enter folders of more than N listed entries\n"},
    {'L', "level", OptionValue::required, "N", "limit to N levels (N >= 1); default all levels\n"},
    {'l', "follow", OptionValue::none, "", "enter links to folders (loops are detected)\n"},
    {'x', "one-file-system", OptionValue::none, "", "stay on the listed folder's file system\n"},
    {optThreads, "threads", OptionValue::required, "N",
     "read folders ahead on N threads (default: 4 per\n"
     "core, at most 16, 8 on Windows, of which one per\n"
     "core, at most 8, reads while folders come from\n"
     "memory and more while they wait for the disk:\n"
     "the fastest on 2 cores and on 15);\n"
     "1 reads each folder when the walk gets there.\n"
     "The list is the same. With --catalog: how many\n"
     "snapshots are read at once\n"},
    {'a', nullptr, OptionValue::none, "", "accepted for habit: every entry is listed anyway\n"},
};
// -v, -t, -c and -U have counterparts in --sort's keys version, mtime, ctime and none; size and
// name are reached through --sort alone. --sort name is not the default order spelled out: it
// follows the locale, while the default compares letters without case, as the heading of this
// group says.
constexpr OptionRow kOrderOptions[] = {
    {'v', nullptr, OptionValue::none, "", "version order: numbers in names by value\n"},
    {'t', nullptr, OptionValue::none, "", "by modification time, oldest first\n"},
    {'c', nullptr, OptionValue::none, "", "by status change time, oldest first\n"},
    {'U', nullptr, OptionValue::none, "", "unsorted: the order of the directory\n"},
    {'r', nullptr, OptionValue::none, "", "the order reversed\n"},
    {optSort, "sort", OptionValue::required, "KEY",
     "name (in the locale's order), version, size\n"
     "(largest first), mtime, ctime or none\n"},
    {optDirsFirst, "dirsfirst", OptionValue::none, "", "folders before files\n"},
    {optFilesFirst, "filesfirst", OptionValue::none, "", "files before folders\n"},
};
// A row has no field for one option depending on another, so "with -H" or "with --fromfile" is
// told to the user in the help text but not expressed to the table. --fromfile takes no value: in
// "--fromfile paths.txt" the file is an ordinary operand, which is how several can be given, or
// none for standard input. --gitfile and --infofile do take theirs, and each implies its plain
// partner.
constexpr OptionRow kTreeFormatOptions[] = {
    {'X', nullptr, OptionValue::none, "", "XML in the shape of tree -X (UTF-8, LF)\n"},
    {'H', nullptr, OptionValue::required, "BASEHREF",
     "a plain HTML page of links to BASEHREF/PATH, as\n"
     "tree -H writes it (beside --format html's page)\n"},
    {'T', nullptr, OptionValue::required, "TITLE", "the page's title and heading (with -H)\n"},
    {optNoLinks, "nolinks", OptionValue::none, "", "names without links (with -H)\n"},
    {optHtmlIntro, "hintro", OptionValue::required, "FILE",
     "FILE's text instead of the page's intro (with -H)\n"},
    {optHtmlOutro, "houtro", OptionValue::required, "FILE",
     "FILE's text instead of the page's outro (with -H)\n"},
    {'R', nullptr, OptionValue::none, "",
     "with -H, -L N and -o FILE: a page 00Tree.html of N\n"
     "levels in each folder at the level limit, and so on\n"
     "down (one that -R did not write is kept)\n"},
    {optFromFile, "fromfile", OptionValue::none, "",
     "each operand is a file of paths, one a line (- or .\n"
     "is standard input, the default), drawn as a tree\n"},
    {optFromFileLinks, "fflinks", OptionValue::none, "",
     "with --fromfile, \"NAME -> TARGET\" lines are NAME\n"},
    {optMatchDirs, "matchdirs", OptionValue::none, "",
     "-P's globs match folders' names too: a folder that\n"
     "matches lists everything below it\n"},
    {optGitFile, "gitfile", OptionValue::required, "FILE",
     "FILE as an ignore file of git's syntax for FOLDER\n"
     "(implies --gitignore)\n"},
    {optInfo, "info", OptionValue::none, "",
     "show the comments of tree's .info files below the\n"
     "entries they name (list, -J, -X, -H)\n"},
    {optInfoFile, "infofile", OptionValue::required, "FILE",
     "FILE as the .info file of FOLDER (implies --info)\n"},
};
// --catalog and --diff are declared with OptionValue::none although their fourth field is filled:
// "SNAPSHOT..." and "OLD NEW" are operands, named there for the help. Declaring a required value
// instead would make the option swallow the first snapshot, and "--diff --all OLD NEW" would take
// --all as its value. So a filled fourth field does not mean that the option takes an argument.
constexpr OptionRow kSnapshotOptions[] = {
    {optCatalog, "catalog", OptionValue::none, "SNAPSHOT...",
     "one HTML page (-o FILE) of every folder in the\n"
     "JSON snapshots, each a root of its own, searched\n"
     "together\n"},
    {optDiff, "diff", OptionValue::none, "OLD NEW",
     "what changed from the JSON snapshot OLD to NEW, a\n"
     "snapshot or a folder (walked with the options\n"
     "given): added (+), removed (-), changed (~, size or\n"
     "time) entries as a tree, in any --format; exit\n"
     "status 0 same, 1 different, 2 trouble\n"},
    {optAll, "all", OptionValue::none, "", "with --diff, unchanged entries too\n"},
};
// -q and -N are the two departures from a third, default behaviour. For a tab in a name, -q shows
// '?', -N the tab itself, and neither gives \x09. The backslash in that help text is doubled for
// the C++ literal and prints as one. --noreport drops the summary alone, --quiet the progress line
// as well.
constexpr OptionRow kMessagesOptions[] = {
    {optNoReport, "noreport", OptionValue::none, "", "no summary line at the end\n"},
    {'q', nullptr, OptionValue::none, "",
     "show control characters and bytes that are not\n"
     "UTF-8 in names as '?' (tree's -q)\n"},
    {'N', nullptr, OptionValue::none, "",
     "show them as they are (tree's -N); by default each\n"
     "is written as \\xHH and a backslash is doubled\n"},
    {optQuiet, "quiet", OptionValue::none, "", "no progress line and no summary\n"},
    {optConfig, "config", OptionValue::required, "FILE", "the settings file to read rules from\n"},
    {optHelp, "help", OptionValue::none, "", "display this help and exit\n"},
    {optVersion, "version", OptionValue::none, "", "output version information and exit\n"},
};

// An array of rows takes effect only once it is listed here, and its place here is its place in
// --help. Headings end without a newline, unlike the rows' texts; the second one holds a newline
// only because it runs over two lines.
constexpr OptionGroup kListOptionGroups[] = {
    {"Output:", kOutputOptions},
    {"Sizes and dates (in brackets before each name in the list, as tree prints\n"
     "them; members of each entry in json and html):",
     kDetailOptions},
    {"Rule (one of them; default \"All Dirs and Files\"):", kRuleOptions},
    {"Walk:", kWalkOptions},
    {"Order (default: the window's, names with letters compared without case):", kOrderOptions},
    {"tree's XML and HTML, input from a file, .info comments:", kTreeFormatOptions},
    {"Snapshots read back:", kSnapshotOptions},
    {"Messages:", kMessagesOptions},
};

// The closing empty line separates this text from the first heading. The defaults it names differ
// by destination: "folvex-list src" redirected by the shell gives UTF-8 with LF, while "-o FILE"
// gives GB18030 with CR LF. A change to either default has to be made in this text by hand.
constexpr const char* kUsageIntro =
    "Usage: folvex-list [OPTION]... [FOLDER]...\n"
    "  or:  folvex-list --catalog SNAPSHOT.json... -o FILE\n"
    "  or:  folvex-list --diff [OPTION]... OLD.json NEW\n"
    "Draw the folder structure of each FOLDER (default: the current folder) as a\n"
    "tree list: one line per folder or file, with box-drawing glyphs in front of\n"
    "each name, below a header with the date, the title, the rule and the depth.\n"
    "Several folders make one output, one list after another, and one summary.\n"
    "\n"
    "The list goes to standard output (UTF-8, LF line ends) unless -o or\n"
    "--default-name is given. A list file is written in the window's format\n"
    "(GB18030, CR LF line ends) and replaced without a question.\n"
    "\n";

// Starts with a newline to leave an empty line after the last option. Status 3 still means that a
// list was written, so a script should not treat it like 1 or 2. --diff has its own meanings for
// 0, 1 and 2, given at its row: there 1 reports a difference, not a failed job.
constexpr const char* kUsageOutro =
    "\n"
    "Links to folders are listed as folders and, without -l, not entered.\n"
    "\n"
    "Exit status: 0 written, 1 the job failed (the message says why), 2 bad\n"
    "usage, 3 written, but some folders could not be read (each is named on\n"
    "standard error and listed with nothing below it).\n";

}  // namespace

// The table is a local static, so it is built at the first call, not at program start, and does
// not depend on the order in which other files' globals are initialised. C++ makes that first call
// safe between threads. The reference stays valid until the statics are destroyed at exit, and the
// rows behind it are constants that live as long as the program.
const OptionTable& ListOptionTable() {
    static const OptionTable table(kListOptionGroups);
    return table;
}

// The first call may also build the option table, through ListOptionTable; later calls return the
// same string. The intro and outro are plain character pointers, so the sum relies on the Help()
// text between them to be joined as a string.
const std::string& ListUsage() {
    static const std::string usage = kUsageIntro + ListOptionTable().Help() + kUsageOutro;
    return usage;
}

}  // namespace folvex
