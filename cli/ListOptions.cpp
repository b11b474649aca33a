/*
 * Turns the command line of folvex-list into a ListOptions value, or into one message that says
 * why it cannot. ParseListOptions feeds the arguments to getopt_long and hands each recognised
 * option to TakeOption, which records it and checks its value alone. Only when the options have
 * been read does TakeOperands look at combinations, since options may come in any order; it
 * settles the operands and then runs the checks for tree's formats and for snapshots, in that
 * order. The first failure ends the parse. The scan runs on getopt's global variables, so two
 * parses must not overlap.
 */
#include "cli/ListOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace folvex {

// The help text, one string literal joined from its lines. It is written by hand and not derived
// from the tables below, so a new option needs four edits: a line here, a row in kLongOptions or a
// letter in kShortOptions, an enum value when it has no letter, and a case in TakeOption.
// Backslashes meant for the reader are doubled here, so \\xHH is printed as \xHH.
const char* const kListUsage =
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
    "\n"
    "Output:\n"
    "  -o FILE                write the list to FILE (- is standard output)\n"
    "      --default-name     write it where the window's \"Use default \" would:\n"
    "                         beside FOLDER as FOLDER_List[RULE].txt, or on the\n"
    "                         desktop for a read-only drive; the path is named on\n"
    "                         standard error (one FOLDER only)\n"
    "      --charset NAME     gb18030, utf-8, ascii or cp437\n"
    "      --eol crlf|lf      line ends\n"
    "      --no-header        only the root line and the entries\n"
    "  -i                     no glyphs in front of the names\n"
    "  -f                     each name with its path from FOLDER as given\n"
    "      --format FORMAT    list (the tree list file, the default), json (one\n"
    "                         document shaped as tree -J) or html (one page that\n"
    "                         folds, unfolds and searches, offline; one root\n"
    "                         per FOLDER);\n"
    "                         json and html are UTF-8 with LF line ends\n"
    "  -J                     --format json\n"
    "  -C                     colour names from LS_COLORS, also in a pipe\n"
    "  -n                     no colours\n"
    "  -Q                     each name in double quotes, a quote in it as \\\"\n"
    "  -A                     the terminal's line-drawing glyphs (VT100)\n"
    "  -S                     code page 437 glyphs (--charset cp437); with -A\n"
    "                         or -S names are UTF-8 whatever --charset says\n"
    "      --hyperlink[=WHEN] each name a link (OSC 8) to its file:// URL:\n"
    "                         always (no WHEN), auto (on a terminal) or never\n"
    "                         (the default); list only, never in a file unless\n"
    "                         always\n"
    "      --color WHEN       auto (on a terminal, the default), always or never;\n"
    "                         never in a list file, and not when NO_COLOR is set\n"
    "\n"
    "Sizes and dates (in brackets before each name in the list, as tree prints\n"
    "them; members of each entry in json and html):\n"
    "  -s                     the size in bytes\n"
    "  -h                     the size in human form, 1024-based (2.9K, 10M)\n"
    "      --du               a folder's size is its own and all listed below it\n"
    "  -D                     the modification time, ISO 8601 local time with\n"
    "                         the offset from UTC\n"
    "      --timefmt FORMAT   the modification time in this strftime format\n"
    "      --si               sizes in human form, 1000-based (2.9k, 10M)\n"
    "  -p                     kind and permissions (drwxr-xr-x; json: mode, prot)\n"
    "  -u                     the owner's user name (or number)\n"
    "  -g                     the owner's group name (or number)\n"
    "      --inodes           the inode number\n"
    "      --device           the device number\n"
    "      --metafirst        the brackets before the glyphs, not after\n"
    "  -F                     after each name '/' (folder), '@' (link), '|'\n"
    "                         (fifo), '=' (socket) or '*' (executable), as ls -F\n"
    "                         (list only)\n"
    "\n"
    "Rule (one of them; default \"All Dirs and Files\"):\n"
    "  -d, --dirs-only        rule \"Dirs Only\"\n"
    "      --rule NAME        a user rule from the settings file (or one of the\n"
    "                         two built-in names), matched without case\n"
    "  -e, --ext LIST         an ad-hoc rule of these extensions (txt,h,c),\n"
    "                         compared without case\n"
    "  -P, --pattern GLOBS    list only files matching one of the globs (a|b|c);\n"
    "                         folders are always listed, as with a rule\n"
    "      --rule-name NAME   the header's rule name for -e or -P (default: the\n"
    "                         list or the globs as given)\n"
    "      --list-rules       print the rule names, one a line, and exit\n"
    "\n"
    "Walk:\n"
    "  -I, --ignore GLOBS     leave out entries matching one of the globs, and\n"
    "                         what is below them\n"
    "      --ignore-case      globs match without regard to case\n"
    "      --gitignore        leave out what git ignores (.gitignore files,\n"
    "                         .git/info/exclude, core.excludesFile) and .git\n"
    "      --prune            leave out folders with no listed file below them\n"
    "      --filelimit N      do not enter folders of more than N listed entries\n"
    "  -L, --level N          limit to N levels (N >= 1); default all levels\n"
    "  -l, --follow           enter links to folders (loops are detected)\n"
    "  -x, --one-file-system  stay on the listed folder's file system\n"
    "      --threads N        read folders ahead on N threads (default: 4 per\n"
    "                         core, at most 8, of which one per core reads\n"
    "                         while folders come from memory and more while\n"
    "                         they wait for the disk: the fastest on 2 cores\n"
    "                         and on 15);\n"
    "                         1 reads each folder when the walk gets there.\n"
    "                         The list is the same. With --catalog: how many\n"
    "                         snapshots are read at once\n"
    "  -a                     accepted for habit: every entry is listed anyway\n"
    "\n"
    "Order (default: the window's, names with letters compared without case):\n"
    "  -v                     version order: numbers in names by value\n"
    "  -t                     by modification time, oldest first\n"
    "  -c                     by status change time, oldest first\n"
    "  -U                     unsorted: the order of the directory\n"
    "  -r                     the order reversed\n"
    "      --sort KEY         name (in the locale's order), version, size\n"
    "                         (largest first), mtime, ctime or none\n"
    "      --dirsfirst        folders before files\n"
    "      --filesfirst       files before folders\n"
    "\n"
    "tree's XML and HTML, input from a file, .info comments:\n"
    "  -X                     XML in the shape of tree -X (UTF-8, LF)\n"
    "  -H BASEHREF            a plain HTML page of links to BASEHREF/PATH, as\n"
    "                         tree -H writes it (beside --format html's page)\n"
    "  -T TITLE               the page's title and heading (with -H)\n"
    "      --nolinks          names without links (with -H)\n"
    "      --hintro FILE      FILE's text instead of the page's intro (with -H)\n"
    "      --houtro FILE      FILE's text instead of the page's outro (with -H)\n"
    "  -R                     with -H, -L N and -o FILE: a page 00Tree.html of N\n"
    "                         levels in each folder at the level limit, and so on\n"
    "                         down (one that -R did not write is kept)\n"
    "      --fromfile         each operand is a file of paths, one a line (- or .\n"
    "                         is standard input, the default), drawn as a tree\n"
    "      --fflinks          with --fromfile, \"NAME -> TARGET\" lines are NAME\n"
    "      --matchdirs        -P's globs match folders' names too: a folder that\n"
    "                         matches lists everything below it\n"
    "      --gitfile FILE     FILE as an ignore file of git's syntax for FOLDER\n"
    "                         (implies --gitignore)\n"
    "      --info             show the comments of tree's .info files below the\n"
    "                         entries they name (list, -J, -X, -H)\n"
    "      --infofile FILE    FILE as the .info file of FOLDER (implies --info)\n"
    "\n"
    "Snapshots read back:\n"
    "      --catalog SNAPSHOT...  one HTML page (-o FILE) of every folder in the\n"
    "                         JSON snapshots, each a root of its own, searched\n"
    "                         together\n"
    "      --diff OLD NEW     what changed from the JSON snapshot OLD to NEW, a\n"
    "                         snapshot or a folder (walked with the options\n"
    "                         given): added (+), removed (-), changed (~, size or\n"
    "                         time) entries as a tree, in any --format; exit\n"
    "                         status 0 same, 1 different, 2 trouble\n"
    "      --all              with --diff, unchanged entries too\n"
    "\n"
    "Messages:\n"
    "      --noreport         no summary line at the end\n"
    "  -q                     show control characters and bytes that are not\n"
    "                         UTF-8 in names as '?' (tree's -q)\n"
    "  -N                     show them as they are (tree's -N); by default each\n"
    "                         is written as \\xHH and a backslash is doubled\n"
    "      --quiet            no progress line and no summary\n"
    "      --config FILE      the settings file to read rules from\n"
    "      --help             display this help and exit\n"
    "      --version          output version information and exit\n"
    "\n"
    "Links to folders are listed as folders and, without -l, not entered.\n"
    "\n"
    "Exit status: 0 written, 1 the job failed (the message says why), 2 bad\n"
    "usage, 3 written, but some folders could not be read (each is named on\n"
    "standard error and listed with nothing below it).\n";

namespace {

// Reads a whole decimal number of 1 or more, for -L and also for --filelimit and --threads. The
// target is written only on success, so a caller's earlier value survives a bad one.
bool ParseLevel(const std::string& text, int& levels) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Three tests, each for a different kind of bad text. ec is set for empty text, for text that
    // starts with no number (from_chars skips no spaces and takes no plus sign) and for a value
    // too large for int. ptr stops short of the end for "12k", where 12 was read and the k is left
    // over. The last test turns away "0" and "-3", which are well-formed numbers.
    if (ec != std::errc() || ptr != end || value < 1) return false;
    levels = value;
    return true;
}

// Looks the key up by exact spelling, so "Size" is not found. On a miss the order is left as it
// was and the caller words the message, which repeats these keys by hand and must follow the
// table.
bool ParseOrder(const std::string& key, EntryOrder& order) {
    static constexpr std::pair<const char*, EntryOrder> kKeys[] = {
        {"name", EntryOrder::name},   {"version", EntryOrder::version},
        {"size", EntryOrder::size},   {"mtime", EntryOrder::mtime},
        {"ctime", EntryOrder::ctime}, {"none", EntryOrder::none},
    };
    for (const auto& [name, value] : kKeys) {
        if (key == name) {
            order = value;
            return true;
        }
    }
    return false;
}

// More threads than this only queue on the disk and hold descriptors.
constexpr int kMaxThreads = 64;

// Values of the long options without a short form.
enum LongOnly : int {
    // The values start at 256, above what a one-byte option letter can have, so in the switch of
    // TakeOption no value here collides with a short option. OptionName relies on the same border
    // to decide whether there is a letter to show. The second group starts at 400, well clear of
    // the first, which runs up to 287; growing the first group must not reach it.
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
    // tree's XML and linked HTML, input and .info options.
    optNoLinks = 400,
    optHtmlIntro,
    optHtmlOutro,
    optFromFile,
    optFromFileLinks,
    optMatchDirs,
    optGitFile,
    optInfo,
    optInfoFile,
};

// The third field is null in each row, so getopt_long returns the fourth: a letter where the long
// form shares its case with a short option, or a LongOnly value. Only --hyperlink has an optional
// value, which getopt takes from the same word alone: in "--hyperlink auto" the word auto is an
// operand. Unique beginnings of names are accepted too, so "--col" is --color, and a new name can
// make such a shortening ambiguous. The row of nulls ends the table for getopt_long.
const option kLongOptions[] = {
    {"dirs-only", no_argument, nullptr, 'd'},
    {"rule", required_argument, nullptr, optRule},
    {"ext", required_argument, nullptr, 'e'},
    {"pattern", required_argument, nullptr, 'P'},
    {"ignore", required_argument, nullptr, 'I'},
    {"ignore-case", no_argument, nullptr, optIgnoreCase},
    {"rule-name", required_argument, nullptr, optRuleName},
    {"level", required_argument, nullptr, 'L'},
    {"follow", no_argument, nullptr, 'l'},
    {"one-file-system", no_argument, nullptr, 'x'},
    {"threads", required_argument, nullptr, optThreads},
    {"charset", required_argument, nullptr, optCharset},
    {"eol", required_argument, nullptr, optEol},
    {"no-header", no_argument, nullptr, optNoHeader},
    {"noreport", no_argument, nullptr, optNoReport},
    {"default-name", no_argument, nullptr, optDefaultName},
    {"quiet", no_argument, nullptr, optQuiet},
    {"config", required_argument, nullptr, optConfig},
    {"format", required_argument, nullptr, optFormat},
    {"du", no_argument, nullptr, optDu},
    {"timefmt", required_argument, nullptr, optTimeFormat},
    {"help", no_argument, nullptr, optHelp},
    {"version", no_argument, nullptr, optVersion},
    {"sort", required_argument, nullptr, optSort},
    {"dirsfirst", no_argument, nullptr, optDirsFirst},
    {"filesfirst", no_argument, nullptr, optFilesFirst},
    {"prune", no_argument, nullptr, optPrune},
    {"filelimit", required_argument, nullptr, optFileLimit},
    {"gitignore", no_argument, nullptr, optGitignore},
    {"color", required_argument, nullptr, optColor},
    {"list-rules", no_argument, nullptr, optListRules},
    {"catalog", no_argument, nullptr, optCatalog},
    {"diff", no_argument, nullptr, optDiff},
    {"all", no_argument, nullptr, optAll},
    {"si", no_argument, nullptr, optSi},
    {"inodes", no_argument, nullptr, optInodes},
    {"device", no_argument, nullptr, optDevice},
    {"metafirst", no_argument, nullptr, optMetaFirst},
    {"hyperlink", optional_argument, nullptr, optHyperlink},
    // tree's XML and linked HTML, input and .info options.
    {"nolinks", no_argument, nullptr, optNoLinks},
    {"hintro", required_argument, nullptr, optHtmlIntro},
    {"houtro", required_argument, nullptr, optHtmlOutro},
    {"fromfile", no_argument, nullptr, optFromFile},
    {"fflinks", no_argument, nullptr, optFromFileLinks},
    {"matchdirs", no_argument, nullptr, optMatchDirs},
    {"gitfile", required_argument, nullptr, optGitFile},
    {"info", no_argument, nullptr, optInfo},
    {"infofile", required_argument, nullptr, optInfoFile},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' makes a missing value its own answer; '+' is not used, so
// options may follow FOLDER as they may with tree.
constexpr const char* kShortOptions =
    ":de:P:I:L:lxo:aqNshDrtcvUJifCn"
    "pugFQAS"  // details, marks and line sets
    "XH:T:R";  // tree's -X, -H, -T, -R

// Spells an option for a message from the value getopt uses for it. 'L' becomes "-L (--level)",
// optSort becomes "--sort", and 'o', which has no long row, falls through the loop and becomes
// "-o".
std::string OptionName(int value) {
    for (const option& o : kLongOptions) {
        // The name is tested because the closing row has none; its value is 0, and a match there
        // would append a null pointer to a string.
        if (o.name != nullptr && o.val == value) {
            return value < 256 ? std::string("-") + static_cast<char>(value) + " (--" + o.name + ")"
                               : std::string("--") + o.name;
        }
    }
    return std::string("-") + static_cast<char>(value);
}

}  // namespace

// Splits at commas, trims spaces, drops one leading "*." or "." from each item and leaves out
// items that end up empty. "*.txt, .h,,c" gives txt, h and c. Letter case, duplicates and inner
// dots stay as given, so "*.tar.gz" gives "tar.gz".
std::vector<std::string> SplitExtensionList(const std::string& list) {
    std::vector<std::string> extensions;
    std::size_t at = 0;
    // The test is <=, not <, so that the piece after a final comma gets its turn as well; for "a,"
    // that is an empty item at position 2, which is dropped below. An empty list makes one such
    // round and returns no extensions.
    while (at <= list.size()) {
        auto comma = list.find(',', at);
        // The last item has no comma after it, so the end of the text stands in for one. The step
        // to comma + 1 then puts the position past the end and finishes the loop.
        if (comma == std::string::npos) comma = list.size();
        std::string item = list.substr(at, comma - at);
        const auto first = item.find_first_not_of(' ');
        const auto last = item.find_last_not_of(' ');
        // An item that is empty or all spaces has no first character to start from. It must be
        // caught here, because substr throws when its start lies beyond the text.
        item = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
        // At most one prefix goes, since the second test is an else: "..h" keeps a dot and becomes
        // ".h". An item that was only "." or "*." is empty after this, which is why the emptiness
        // test comes last.
        if (item.starts_with("*.")) {
            item.erase(0, 2);
        } else if (item.starts_with('.')) {
            item.erase(0, 1);
        }
        if (!item.empty()) extensions.push_back(item);
        at = comma + 1;
    }
    return extensions;
}

namespace {

// Takes one option that getopt_long recognised into `options`; false, with
// `error` set, when its value is not one the option takes.
bool TakeOption(int c, const std::string& value, ListOptions& options,
                std::optional<std::string>& outputFile, std::string& error) {
    // Options arrive in the order of the command line, and most cases simply assign, so where
    // several options share a field the last one wins: "-t -v" sorts by version, and "-C -n"
    // leaves colours off. Only -I and --gitfile add to what is already there. Conflicts between
    // different options are not judged here, because the partner may still be to come.
    switch (c) {
        case 'd':
            options.dirsOnly = true;
            break;
        case optRule:
            options.ruleName = value;
            break;
        case 'r':
            options.reverse = true;
            break;
        case 't':
            options.order = EntryOrder::mtime;
            break;
        case 'c':
            // As in tree: -D and --timefmt then show the time it sorts by.
            options.order = EntryOrder::ctime;
            // This flag is set by -c alone and no case clears it. After "-c -v" the order is by
            // version but the flag stays, and "--sort ctime" picks the order without touching it.
            options.changeTimes = true;
            break;
        case 'v':
            options.order = EntryOrder::version;
            break;
        case 'U':
            options.order = EntryOrder::none;
            break;
        case optSort:
            // ParseOrder writes straight into the field that -t, -c, -v and -U also set, so the
            // last of these on the command line decides.
            if (!ParseOrder(value, options.order)) {
                error = "unknown sort key '" + value +
                        "' (name, version, size, mtime, ctime or none)";
                return false;
            }
            break;
        case optDirsFirst:
            options.groups = EntryGroups::foldersFirst;
            break;
        case optFilesFirst:
            options.groups = EntryGroups::filesFirst;
            break;
        case optPrune:
            options.prune = true;
            break;
        case optFileLimit: {
            // The number goes through a local int because ParseLevel takes an int while the field
            // is a std::size_t. The cast cannot wrap, as ParseLevel lets nothing below 1 through.
            int limit = 0;
            if (!ParseLevel(value, limit)) {
                error = "the file limit must be a whole number of 1 or more: '" + value + "'";
                return false;
            }
            options.fileLimit = static_cast<std::size_t>(limit);
            break;
        }
        case optGitignore:
            options.gitignore = true;
            break;
        case 'J':
            // The kind of output is one field, set by -J, --format, -X and -H alike. The later
            // checks see only the last choice.
            options.kind = ListKind::json;
            break;
        case 'i':
            options.noIndent = true;
            break;
        case 'f':
            options.fullPath = true;
            break;
        case 'C':
            options.color = ColorWhen::always;
            break;
        case 'n':
            options.color = ColorWhen::never;
            break;
        case optColor:
            // Accepts the same synonyms for each choice as the --color option of GNU ls.
            // --hyperlink below takes the same words, so the two lists should change together.
            if (value == "auto" || value == "tty" || value == "if-tty") {
                options.color = ColorWhen::automatic;
            } else if (value == "always" || value == "yes" || value == "force") {
                options.color = ColorWhen::always;
            } else if (value == "never" || value == "no" || value == "none") {
                options.color = ColorWhen::never;
            } else {
                error = "unknown colour choice '" + value + "' (auto, always or never)";
                return false;
            }
            break;
        case optListRules:
            options.listRules = true;
            break;
        case optCatalog:
            options.catalog = true;
            break;
        case optDiff:
            options.diff = true;
            break;
        case optAll:
            options.all = true;
            break;
        case 'e':
            options.extensionList = value;
            break;
        case 'P':
            options.patterns = value;
            break;
        case 'I':
            // Repeated -I options are joined with the bar that separates globs, so "-I .git -I
            // 'a|b'" gives ".git|a|b" and each of them counts. -P and -e keep only the last value
            // given.
            options.ignores = options.ignores ? *options.ignores + "|" + value : value;
            break;
        case optIgnoreCase:
            options.ignoreCase = true;
            break;
        case optRuleName:
            options.extRuleName = value;
            break;
        case 'L':
            // Writes the field directly, as ParseLevel leaves it alone on failure. Because no
            // accepted value is 0, a level of 0 later on means that -L was not given; the check
            // for -R depends on that.
            if (!ParseLevel(value, options.levels)) {
                error = "the level must be a whole number of 1 or more: '" + value + "'";
                return false;
            }
            break;
        case 'l':
            options.follow = true;
            break;
        case 'x':
            options.oneFileSystem = true;
            break;
        case optThreads: {
            int threads = 0;
            // The limit is compared only once the text has proved to be a number, so both faults
            // lead to the same message. 64 is accepted and 65 is not.
            if (!ParseLevel(value, threads) || threads > kMaxThreads) {
                error = "the number of threads must be a whole number from 1 to " +
                        std::to_string(kMaxThreads) + ": '" + value + "'";
                return false;
            }
            options.threads = threads;
            break;
        }
        case 'o':
            // The name is held outside the options until TakeOperands copies it into listFile, so
            // a parse that returns early, as for --help, leaves listFile unset.
            outputFile = value;
            break;
        case 'a':
            // Sets nothing, but the case has to exist: 'a' is among the short options, and without
            // it -a would reach the default branch and be refused as unknown.
            break;
        case optCharset:
            // The result is stored before it is tested. That does no harm on failure, since the
            // caller then drops the whole set of options.
            options.charset = ParseListCharset(value);
            if (!options.charset) {
                error = "unknown charset '" + value + "' (gb18030, utf-8, ascii or cp437)";
                return false;
            }
            break;
        case optEol:
            if (value == "crlf" || value == "CRLF") {
                options.crlf = true;
            } else if (value == "lf" || value == "LF") {
                options.crlf = false;
            } else {
                error = "unknown line end '" + value + "' (crlf or lf)";
                return false;
            }
            break;
        case optNoHeader:
            options.noHeader = true;
            break;
        case optNoReport:
            options.noReport = true;
            break;
        case optDefaultName:
            options.defaultName = true;
            break;
        case optQuiet:
            options.quiet = true;
            break;
        case 'q':
            // -q and -N share this field, so with both given the later one holds.
            options.nonPrintable = NonPrintable::questionMark;
            break;
        case 'N':
            options.nonPrintable = NonPrintable::asIs;
            break;
        case optConfig:
            options.configFile = value;
            break;
        case optHelp:
            options.help = true;
            break;
        case optFormat:
            // Only these three names are known here. The XML and linked page kinds are reached
            // through -X and -H alone, the latter because it needs its BASEHREF.
            if (value == "list") {
                options.kind = ListKind::list;
            } else if (value == "json") {
                options.kind = ListKind::json;
            } else if (value == "html") {
                options.kind = ListKind::html;
            } else {
                error = "unknown format '" + value + "' (list, json or html)";
                return false;
            }
            break;
        case 's':
            options.details.size = true;
            break;
        case 'h':
            options.details.human = true;
            break;
        case optDu:
            options.details.du = true;
            break;
        case 'D':
            options.details.time = true;
            break;
        case optTimeFormat:
            // An empty value can arrive as "--timefmt=". It is refused here because a format of no
            // characters would print nothing for the time.
            if (value.empty()) {
                error = "the time format is empty";
                return false;
            }
            // Naming a format also asks for the time itself, so --timefmt works without -D. A
            // later -D leaves the format in place.
            options.details.time = true;
            options.details.timeFormat = value;
            break;
        case optVersion:
            options.version = true;
            break;
        case 'p':
            options.details.permissions = true;
            break;
        case 'u':
            options.details.user = true;
            break;
        case 'g':
            options.details.group = true;
            break;
        case optSi:
            // --si implies the human form, so it needs no -h beside it. A -h after it does not
            // bring back the 1024-based units, because that case leaves si set.
            options.details.human = true;
            options.details.si = true;
            break;
        case optInodes:
            options.details.inode = true;
            break;
        case optDevice:
            options.details.device = true;
            break;
        case 'F':
            options.details.kindMark = true;
            break;
        case 'Q':
            options.quote = true;
            break;
        case 'A':
            // -A and -S write to a field apart from charset, so --charset neither overrides them
            // nor is overridden here, whichever comes first. Between the two the last one wins.
            options.lineSet = ListCharset::vt100;
            break;
        case 'S':
            options.lineSet = ListCharset::cp437;
            break;
        case optMetaFirst:
            options.metaFirst = true;
            break;
        case optHyperlink:
            // As ls: no value is "always".
            if (value.empty() || value == "always" || value == "yes" || value == "force") {
                // ParseListOptions turns a missing value into an empty string, so "--hyperlink"
                // and "--hyperlink=" both end up in this branch.
                options.hyperlink = ColorWhen::always;
            } else if (value == "auto" || value == "tty" || value == "if-tty") {
                options.hyperlink = ColorWhen::automatic;
            } else if (value == "never" || value == "no" || value == "none") {
                options.hyperlink = ColorWhen::never;
            } else {
                error = "unknown hyperlink choice '" + value + "' (auto, always or never)";
                return false;
            }
            break;
        // tree's XML and linked HTML, input and .info options.
        case 'X':
            options.kind = ListKind::xml;
            break;
        case 'H':
            options.kind = ListKind::linkedHtml;
            // The base is kept even if a later -J or --format changes the kind. The checks that
            // follow therefore go by the kind and not by whether a base was given.
            options.baseHref = value;
            break;
        case 'T':
            options.htmlTitle = value;
            break;
        case optNoLinks:
            options.noLinks = true;
            break;
        case optHtmlIntro:
            options.htmlIntro = value;
            break;
        case optHtmlOutro:
            options.htmlOutro = value;
            break;
        case 'R':
            options.levelPages = true;
            break;
        case optFromFile:
            options.fromFile = true;
            break;
        case optFromFileLinks:
            options.fromFileLinks = true;
            break;
        case optMatchDirs:
            options.matchDirs = true;
            break;
        case optGitFile:
            // Collects the files in the order given. The gitignore flag is not set with them, so
            // code that asks whether ignore files are in play must look at both fields, as the
            // --fromfile check does.
            options.gitFiles.push_back(value);
            break;
        case optInfo:
            options.info = true;
            break;
        case optInfoFile:
            options.infoFile = value;
            // Turns on the comments as well, so later checks need to test only the info flag;
            // where the source of the comments matters, they also look at infoFile.
            options.info = true;
            break;
        default:
            // getopt's own answers for a missing value and an unknown option are dealt with by the
            // caller, so this is reached when an option has been added to the tables without a
            // case above.
            error = "unknown option " + OptionName(c);
            return false;
    }
    return true;
}

// The operands of --catalog and --diff, which name snapshots, not folders.
bool TakeSnapshotOperands(const std::vector<std::string>& positional, ListOptions& options,
                          std::string& error) {
    // This function is called for folder lists too, so the misuse of --all is caught before the
    // return that lets those lists go.
    if (options.all && !options.diff) {
        error = "--all goes with --diff";
        return false;
    }
    if (options.catalog && options.diff) {
        error = "--catalog and --diff exclude each other";
        return false;
    }
    // From here on exactly one of --catalog and --diff is set, which is what lets the name for the
    // messages be chosen by a single test.
    if (!options.catalog && !options.diff) return true;
    const char* const name = options.catalog ? "--catalog" : "--diff";
    if (options.details.Facts() || options.details.kindMark) {
        error = std::string(name) +
                " shows sizes and times only: -p, -u, -g, --inodes, --device and -F go with a "
                "folder's list";
        return false;
    }
    // Only a firm demand for links is refused. "--hyperlink=auto" and "--hyperlink=never" pass,
    // since neither insists on them.
    if (options.hyperlink == ColorWhen::always) {
        error = std::string(name) + " makes no links: --hyperlink goes with a folder's list";
        return false;
    }
    if (options.defaultName) {
        error = std::string(name) + " writes to -o FILE or standard output, not --default-name";
        return false;
    }
    if (options.catalog) {
        // The operands are counted as typed and not taken from options.folders, where a missing
        // operand has already become "."; that list is never empty, so this test would not work on
        // it.
        if (positional.empty()) {
            error = "--catalog needs one or more JSON snapshots";
            return false;
        }
        if (options.kind == ListKind::json) {
            error = "--catalog writes an HTML page";
            return false;
        }
        // A catalog is an HTML page even when no format was named, so the kind is set rather than
        // demanded. XML and linked HTML were turned away earlier by TakeTreeFormatOptions, which
        // leaves only list and html to arrive here.
        options.kind = ListKind::html;
        return true;
    }
    // Both sides must be written out. No default folder is filled in for NEW: "--diff old.json"
    // has one operand and is refused.
    if (positional.size() != 2) {
        error = "--diff compares two: OLD (a JSON snapshot) and NEW (a snapshot or a folder)";
        return false;
    }
    if (options.details.du) {
        error = "--du does not go with --diff";
        return false;
    }
    return true;
}

// tree's XML and linked HTML, input and .info options: the ones that
// exclude each other or others.
bool TakeTreeFormatOptions(const std::vector<std::string>& positional,
                           const std::optional<std::string>& outputFile, ListOptions& options,
                           std::string& error) {
    // Judged by the final kind, after the last format option has won. "-H x -J -T t" is therefore
    // refused below: the -J made it a JSON list, and a title has no place there.
    const bool linked = options.kind == ListKind::linkedHtml;
    if (!linked && (options.htmlTitle || options.noLinks || options.htmlIntro ||
                    options.htmlOutro)) {
        error = "-T, --nolinks, --hintro and --houtro go with -H BASEHREF";
        return false;
    }
    if ((linked || options.kind == ListKind::xml) && options.details.du) {
        error = "--du does not go with -X or -H (a folder's line comes before its sum)";
        return false;
    }
    // This html is the folding page of --format html. The page of -H has a kind of its own and may
    // show comments.
    if (options.info && options.kind == ListKind::html) {
        error = "--info goes with the list, -J, -X and -H, not --format html";
        return false;
    }
    // Each part of this test is something -R depends on: the linked page, a level limit, and a
    // named file, so neither standard output ("-") nor a missing -o will do. No operand at all is
    // accepted and means the current folder; two or more are not.
    if (options.levelPages &&
        (!linked || options.levels == 0 || !outputFile || *outputFile == "-" ||
         options.fromFile || positional.size() > 1)) {
        error = "-R goes with -H BASEHREF, -L N and -o FILE, for one FOLDER";
        return false;
    }
    if ((options.catalog || options.diff) &&
        (linked || options.kind == ListKind::xml || options.info || options.fromFile)) {
        error = "-X, -H, --info and --fromfile do not go with --catalog or --diff";
        return false;
    }
    if (options.fromFileLinks && !options.fromFile) {
        error = "--fflinks goes with --fromfile";
        return false;
    }
    // The rest concerns --fromfile alone. Its operands are text files of paths or standard input,
    // so options that need a real folder on disk are refused below.
    if (!options.fromFile) return true;
    if (options.defaultName) {
        error = "--fromfile does not go with --default-name (it names no folder)";
        return false;
    }
    // --infofile sets the info flag as well, so the flag alone cannot tell where the comments come
    // from. With a file named the comments do not depend on folders on disk and the combination
    // passes; a bare --info would have to look for them there.
    if (options.gitignore || !options.gitFiles.empty() || (options.info && !options.infoFile)) {
        error =
            "--gitignore, --gitfile and --info read files in the folders on disk, which "
            "--fromfile does not list (give the comments with --infofile FILE)";
        return false;
    }
    // Both "-" and "." mean standard input here, so they are counted together: "- ." makes two and
    // is refused, because the first reading would use up the input. With no operands the count is
    // 0, and the default "." is the single reader.
    const auto standardInput = std::count_if(positional.begin(), positional.end(),
                                             [](const std::string& p) { return p == "-" || p == "."; });
    if (standardInput > 1) {
        error = "--fromfile reads standard input (- or .) once";
        return false;
    }
    return true;
}

// The FOLDER operands, and the options that exclude each other.
bool TakeOperands(const std::vector<std::string>& positional,
                  const std::optional<std::string>& outputFile, ListOptions& options,
                  std::string& error) {
    // -P filters files, and -d lists none: together they are -d, as in tree.
    if (options.dirsOnly && options.patterns && !options.extRuleName) options.patterns.reset();
    // Counts the rules that were chosen; each has its own field, so the sum shows a conflict in
    // whatever order they came. "-d -e c" counts 2 and is refused. "-d -P '*.c'" counts 1, as the
    // pattern was dropped just above, but with --rule-name added the pattern is kept, the count is
    // 2 and it is refused.
    const int rules = (options.dirsOnly ? 1 : 0) + (options.ruleName ? 1 : 0) +
                      (options.extensionList ? 1 : 0) + (options.patterns ? 1 : 0);
    if (rules > 1) {
        error = "choose one of --dirs-only, --rule, --ext and --pattern";
        return false;
    }
    if (options.extRuleName && !options.extensionList && !options.patterns) {
        error = "--rule-name goes with --ext or --pattern";
        return false;
    }
    // Without operands the current folder is listed. The other checks still receive the operands
    // as typed, so they can tell a default from a "." that was given.
    options.folders = positional.empty() ? std::vector<std::string>{"."} : positional;
    options.listFile = outputFile;
    // JSON and HTML are UTF-8 whatever --charset says, as tree -J ignores it.
    if (options.kind != ListKind::list) options.charset.reset();
    // A charset is dropped without a word for these formats, while --no-header is refused, so the
    // user learns that it would have had no effect.
    if (options.kind != ListKind::list && (options.crlf || options.noHeader)) {
        error = "--eol and --no-header go with --format list";
        return false;
    }
    // Snapshots hold names, not a terminal's escape sequences.
    if (options.kind != ListKind::list && options.hyperlink == ColorWhen::always) {
        error = "--hyperlink goes with --format list";
        return false;
    }
    if (options.defaultName && options.listFile) {
        error = "--default-name and -o exclude each other";
        return false;
    }
    // Counted after the default was filled in, so --default-name with no operand names the list of
    // the current folder.
    if (options.defaultName && options.folders.size() > 1) {
        error = "--default-name names the list of one FOLDER";
        return false;
    }
    // This check must come before the one for snapshots, which sets the kind to HTML for a
    // catalog. The other way round, "--catalog -X" would lose its -X to that assignment instead of
    // being refused.
    if (!TakeTreeFormatOptions(positional, outputFile, options, error)) return false;
    return TakeSnapshotOperands(positional, options, error);
}

}  // namespace

// Parses the arguments without the program's name in front. On failure it returns nothing and puts
// one message in error; on success error is left as it was, so callers should go by the return
// value and not by whether error is empty.
std::optional<ListOptions> ParseListOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    // getopt_long permutes its argv: it gets copies.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    // getopt_long begins reading at index 1 and takes index 0 for the program's name, so without
    // this entry the first argument would be skipped.
    storage.emplace_back("folvex-list");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken only after storage is complete. Short strings usually keep their text
    // inside the string object, so adding to storage after this point could move them and leave
    // argv pointing at nothing. getopt_long reorders the pointers in argv, while the strings stay
    // where they are.
    for (std::string& arg : storage) argv.push_back(arg.data());
    // Closes the array as main's argv is closed. argc is taken from storage and does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    ListOptions options;
    std::optional<std::string> outputFile;
    // With glibc, 0 does more than 1 would: it also drops the place inside a word of joined
    // letters. An earlier parse that stopped at the unknown Z in "-dZx" would otherwise have this
    // one go on with the x.
    optind = 0;  // start afresh, also after an earlier parse
    // Keeps getopt from printing messages of its own; the caller gets the text through error and
    // decides where it goes.
    opterr = 0;
    for (;;) {
        int longIndex = -1;
        const int c = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &longIndex);
        if (c == -1) break;
        // optarg is null for an option without a value, and a std::string must not be built from
        // null. As a result TakeOption cannot tell a missing value from an empty one.
        const std::string value = optarg != nullptr ? optarg : "";
        if (c == ':') {
            // optopt holds the letter or the LongOnly value of the option that lacks its value, so
            // a final "-L" gives "option -L (--level) needs a value".
            error = "option " + OptionName(optopt) + " needs a value";
            return std::nullopt;
        }
        if (c == '?') {
            // After an unknown long option optind has already moved past the word, so the word is
            // one place back. The bounds are tested before argv is indexed.
            const char* arg =
                optind > 0 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
            // For an unknown letter optopt holds that letter, which matters in a joined word:
            // "-dZ" reports -Z and not the whole word. For an unknown long name it is 0, and the
            // word is quoted as typed.
            error = optopt != 0 ? std::string("unknown option -") + static_cast<char>(optopt)
                                : std::string("unknown option ") + arg;
            return std::nullopt;
        }
        if (!TakeOption(c, value, options, outputFile, error)) return std::nullopt;
    }
    // These three requests are answered without looking at the operands or the combinations, so
    // "--help -d -e c" still shows the help. The folders and the list file are not filled in then.
    // An option with a bad value ahead of --help still fails, as the loop stops there first.
    if (options.help || options.version || options.listRules) return options;

    // By now getopt_long has moved the operands behind the options, in their original order, and
    // optind is the first of them. "a -d b" has become "-d a b" with optind 2, which gives a and
    // b. Stopping at argc leaves out the closing null pointer.
    const std::vector<std::string> positional(argv.begin() + optind, argv.begin() + argc);
    if (!TakeOperands(positional, outputFile, options, error)) return std::nullopt;
    return options;
}

}  // namespace folvex
