/*
 * Turns the arguments of folvex-catalog into a CatalogOptions, or into one line that says what is
 * wrong with them. The option tables serve both the parser and the help text. ParseCatalogOptions
 * reads the arguments in two passes, first what stands before the command and then what follows
 * it; in the second pass Allowed decides whether the command takes an option, and TakeOption
 * checks the value and stores it. CheckOperands then counts the operands, so that later code can
 * take the first one without looking. Drive names are kept as text here, because parsing opens no
 * catalog.
 */
#include "catalog-cli/CatalogOptions.h"

#include <charconv>
#include <ctime>

namespace folvex {

namespace {

// Ids of the options that have no letter. They start at 1000, above the code of any letter used as
// an id, so that one int can hold either kind and TakeOption can switch over both without a clash.
enum LongOnly : int {
    kDb = 1000,
    kLabel,
    kIgnoreCase,
    kGitignore,
    kPrune,
    kFileLimit,
    kThreads,
    kGlob,
    kSize,
    kNewer,
    kOlder,
    kExt,
    kType,
    kDrive,
    kLimit,
    kJson,
    kHash,
    kFormat,
    kNoHeader,
    kSearch,
    kHelp,
    kVersion,
};

// The options in --help's order; getopt_long's tables follow from them too.
constexpr OptionRow kDatabaseOptions[] = {
    {kDb, "db", OptionValue::required, "DB",
     "an SQLite file, or a PostgreSQL server as\n"
     "postgresql://[user@]host[:port]/database; default\n"
     "$XDG_DATA_HOME/folvex/catalog.db\n"},
};
// The first field of a row is the id that reaches Allowed and TakeOption: the letter itself, or a
// LongOnly value where there is no letter. A null long name, as for -a, means that the option has
// its letter only.
constexpr OptionRow kAddOptions[] = {
    {kLabel, "label", OptionValue::required, "LABEL",
     "the drive's label (default: the file system's, else\n"
     "the folder's name)\n"},
    {'L', "level", OptionValue::required, "N", "at most N levels deep\n"},
    {'l', "follow", OptionValue::none, "", "enter links to folders\n"},
    {'x', "one-file-system", OptionValue::none, "", "stay on the folder's file system\n"},
    {'I', "ignore", OptionValue::required, "GLOBS",
     "leave out entries matching one of the globs (a|b)\n"},
    {kIgnoreCase, "ignore-case", OptionValue::none, "",
     "globs match without regard to ASCII case\n"},
    {kGitignore, "gitignore", OptionValue::none, "", "leave out what git ignores\n"},
    {kPrune, "prune", OptionValue::none, "", "leave out folders with no file below them\n"},
    {kFileLimit, "filelimit", OptionValue::required, "N",
     "do not enter folders of more than N entries\n"},
    {kThreads, "threads", OptionValue::required, "N", "read folders ahead on N threads\n"},
    {'a', nullptr, OptionValue::none, "", "accepted: every entry is catalogued\n"},
};
// Allowed grants export the same options as search, except --json.
constexpr OptionRow kSearchOptions[] = {
    {kGlob, "glob", OptionValue::none, "", "TEXT is a shell glob (* ? [...]) for the whole name\n"},
    {kSize, "size", OptionValue::required, "SIZE",
     "+N at least, -N at most, N exactly N bytes; K, M, G, T\n"
     "are powers of 1024 (+10M)\n"},
    {kNewer, "newer", OptionValue::required, "DATE",
     "modified at or after DATE (2024-03-05[THH:MM[:SS]],\n"
     "local time)\n"},
    {kOlder, "older", OptionValue::required, "DATE", "modified before DATE\n"},
    {kExt, "ext", OptionValue::required, "LIST", "extensions (jpg,png), without case\n"},
    {kType, "type", OptionValue::required, "f|d", "files or folders only\n"},
    {kDrive, "drive", OptionValue::required, "DRIVE", "on this drive only (repeatable)\n"},
    {kLimit, "limit", OptionValue::required, "N", "at most N hits\n"},
    {kJson, "json", OptionValue::none, "", "each hit as one line of JSON\n"},
};
constexpr OptionRow kDupesOptions[] = {
    {kHash, "hash", OptionValue::none, "",
     "compare the contents of the files that can be read\n"
     "now; keep only files equal to one on another drive\n"},
};
// The row of --search names TEXT but takes no value: the option is a flag, and the text arrives as
// the command's one operand, which CheckOperands insists on. Thus "export --search foo" and
// "export foo --search" mean the same.
constexpr OptionRow kExportOptions[] = {
    {kFormat, "format", OptionValue::required, "FORMAT",
     "list (default), json or html, as folvex-list writes\n"},
    {'o', nullptr, OptionValue::required, "FILE",
     "write to FILE (a list file in the window's format)\n"},
    {kNoHeader, "no-header", OptionValue::none, "", "only the root line and the entries\n"},
    {kSearch, "search", OptionValue::none, "TEXT",
     "the hits of a search for TEXT instead of a DRIVE\n"},
};
// These and --db are the options that may stand on either side of the command, so they are named
// both in Allowed and in the first pass of ParseCatalogOptions.
constexpr OptionRow kCommonOptions[] = {
    {'q', "quiet", OptionValue::none, "", "no progress line and no summary\n"},
    {kHelp, "help", OptionValue::none, "", "show this help and exit\n"},
    {kVersion, "version", OptionValue::none, "", "show the version and exit\n"},
};
// The order of the groups is the order of the help text. A row added to one of them also needs a
// place in Allowed, or the command refuses it, and a case in TakeOption, or it ends in the default
// branch there.
constexpr OptionGroup kCatalogOptionGroups[] = {
    {"Catalog:", kDatabaseOptions},
    {"add, update (the walk of folvex-list):", kAddOptions},
    {"search, export --search:", kSearchOptions},
    {"dupes:", kDupesOptions},
    {"export:", kExportOptions},
    {"", kCommonOptions},
};

// The command list is written by hand. A new command needs a line here, an operand rule in
// CheckOperands and a branch in main, and its options must be granted in Allowed.
constexpr const char* kUsageIntro =
    "Usage: folvex-catalog [--db DB] COMMAND [OPTION]... [ARGUMENT]...\n"
    "Keep a catalog of drives (backup disks, discs, cards, shares) in a database\n"
    "and find files on them while they are not at hand.\n"
    "\n"
    "Commands:\n"
    "  add FOLDER...          walk each FOLDER and store it as a drive\n"
    "  update DRIVE           walk the drive again, where it is mounted now, and\n"
    "                         store what changed\n"
    "  search TEXT            entries whose name holds TEXT (without case)\n"
    "  drives                 the drives of the catalog\n"
    "  remove DRIVE           forget a drive\n"
    "  dupes                  files of the same size and name on several drives\n"
    "  export DRIVE           the drive's tree as folvex-list writes it\n"
    "  export --search TEXT   the hits of a search, with the folders on their way\n"
    "  import SNAPSHOT.json...  the folders of folvex-list snapshots as drives\n"
    "DRIVE is a drive's number or its label (see 'drives').\n"
    "\n";

// These numbers repeat the kExit constants of main.cpp and have to change together with them.
constexpr const char* kUsageOutro =
    "\n"
    "Exit status: 0 done, 1 the command failed (the message says why), 2 bad\n"
    "usage, 3 done but some folders could not be read (each was named).\n";

// True when the whole text was consumed as decimal digits: "12" passes, "12x" stops at the x and
// fails. A sign fails too, since from_chars takes none for an unsigned type.
bool ParseCount(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    // The test for empty text is needed, because from_chars then stops where it began, which is
    // also the end, and the comparison alone would accept it.
    return !text.empty() && std::from_chars(text.data(), end, value).ptr == end;
}

// Options each command takes, besides --db, -q, --help, --version.
bool Allowed(const std::string& command, int c) {
    // Everything that shapes a walk. Only add takes the whole set, -a included.
    const bool walk = c == 'L' || c == 'l' || c == 'x' || c == 'I' || c == 'a' ||
                      c == kIgnoreCase || c == kGitignore || c == kPrune || c == kFileLimit ||
                      c == kThreads;
    const bool filter = c == kGlob || c == kSize || c == kNewer || c == kOlder || c == kExt ||
                        c == kType || c == kDrive || c == kLimit;
    // Tested before the command is looked at, so these hold for every command, even for a name
    // that CheckOperands will refuse later.
    if (c == kDb || c == 'q' || c == kHelp || c == kVersion) return true;
    if (command == "add") return walk || c == kLabel;
    // An update repeats the walk kept in the drive's record, so the thread count is the one walk
    // option that can be given anew.
    if (command == "update") return c == kThreads;
    if (command == "search") return filter || c == kJson;
    if (command == "dupes") return c == kHash;
    if (command == "export")
        return filter || c == kFormat || c == 'o' || c == kNoHeader || c == kSearch;
    // Reached by drives, remove and import, which have no options of their own, and by unknown
    // commands. "foo --json" is therefore reported as an option that foo does not take, while a
    // bare "foo" gets as far as CheckOperands and its unknown command message.
    return false;
}

// Checks one option's value and stores it, or sets error and returns false. Given twice, --label
// or --format keeps the last value, while -I, --ext and --drive gather what they are given.
// Whether the option suits the command has been settled by the caller.
bool TakeOption(int c, const std::string& value, CatalogOptions& options, std::string& error) {
    std::uint64_t number = 0;
    switch (c) {
        case kDb:
            if (value.empty()) {
                error = "--db needs a file or a postgresql:// address";
                return false;
            }
            options.db = value;
            return true;
        case kLabel:
            options.label = value;
            return true;
        case 'L':
            // The upper bound of 4096 also keeps the cast to int below within range.
            if (!ParseCount(value, number) || number == 0 || number > 4096) {
                error = "invalid level, must be greater than 0: " + value;
                return false;
            }
            options.walk.levels = static_cast<int>(number);
            return true;
        case 'l':
            options.walk.walk.followLinks = true;
            return true;
        case 'x':
            options.walk.walk.oneFileSystem = true;
            return true;
        case 'I':
            // Repeated -I options are joined with the same bar that separates globs inside one
            // value: -I "*.o" -I "*.tmp" becomes "*.o|*.tmp". The empty case avoids a leading bar,
            // which would add an empty glob.
            options.walk.walk.ignoreGlobs = options.walk.walk.ignoreGlobs.empty()
                                                ? value
                                                : options.walk.walk.ignoreGlobs + "|" + value;
            return true;
        case 'a':
            // Taken without effect, since the catalog holds every entry anyway.
            return true;
        case kIgnoreCase:
            options.walk.walk.ignoreCase = true;
            return true;
        case kGitignore:
            options.walk.walk.gitignore = true;
            return true;
        case kPrune:
            options.walk.walk.prune = true;
            return true;
        case kFileLimit:
            if (!ParseCount(value, number)) {
                error = "invalid file limit: " + value;
                return false;
            }
            options.walk.walk.fileLimit = static_cast<std::size_t>(number);
            return true;
        case kThreads:
            // Zero is refused here because Update in main.cpp reads a count above 0 as the sign
            // that --threads was given.
            if (!ParseCount(value, number) || number == 0 || number > 256) {
                error = "invalid thread count (1 to 256): " + value;
                return false;
            }
            options.walk.walk.threads = static_cast<unsigned>(number);
            return true;
        case kGlob:
            options.search.glob = true;
            return true;
        case kSize:
            // One --size sets the lower bound, the upper bound or both, so two of them can form a
            // range: "+1k" followed by "-10k" leaves 1024 to 10240 bytes.
            if (!ParseSizeFilter(value, options.search.minSize, options.search.maxSize)) {
                error = "invalid size (+N, -N or N, with K, M, G or T): " + value;
                return false;
            }
            return true;
        case kNewer:
        case kOlder: {
            // Both options share the parser and differ in the field they fill. According to the
            // help text --newer includes the given moment and --older does not, so the two
            // together describe a span without overlap.
            const auto date = ParseLocalDate(value);
            if (!date) {
                error = "invalid date (YYYY-MM-DD[THH:MM[:SS]]): " + value;
                return false;
            }
            (c == kNewer ? options.search.newer : options.search.older) = date;
            return true;
        }
        case kExt: {
            std::string item;
            // The loop runs one step past the last character, so that the end of the text closes
            // the last item just as a comma would. Spaces around an item are cut and empty items
            // dropped: "jpg, ,png" gives jpg and png.
            for (std::size_t i = 0; i <= value.size(); ++i) {
                if (i == value.size() || value[i] == ',') {
                    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
                    while (!item.empty() && item.back() == ' ') item.pop_back();
                    if (!item.empty()) options.search.extensions.push_back(item);
                    item.clear();
                } else {
                    item += value[i];
                }
            }
            return true;
        }
        case kType:
            if (value != "f" && value != "d") {
                error = "invalid type (f or d): " + value;
                return false;
            }
            // The choice is kept as a flag, true for folders and false for files, so any other
            // letter has to be refused above.
            options.search.folders = value == "d";
            return true;
        case kDrive:
            // The name is looked up once the catalog is open.
            options.driveNames.push_back(value);
            return true;
        case kLimit:
            if (!ParseCount(value, number)) {
                error = "invalid limit: " + value;
                return false;
            }
            options.search.limit = static_cast<std::size_t>(number);
            return true;
        case kJson:
            options.json = true;
            return true;
        case kHash:
            options.hash = true;
            return true;
        case kFormat:
            if (value == "list") {
                options.format = ListKind::list;
            } else if (value == "json") {
                options.format = ListKind::json;
            } else if (value == "html") {
                options.format = ListKind::html;
            } else {
                error = "invalid format (list, json or html): " + value;
                return false;
            }
            return true;
        case 'o':
            options.output = value;
            return true;
        case kNoHeader:
            options.noHeader = true;
            return true;
        case kSearch:
            options.exportSearch = true;
            return true;
        case 'q':
            options.quiet = true;
            return true;
        case kHelp:
            options.help = true;
            return true;
        case kVersion:
            options.version = true;
            return true;
        default:
            // Reached by an id that stands in the tables but has no case here.
            error = "unknown option " + CatalogOptionTable().Name(c);
            return false;
    }
}

// Checks the number of operands for each command and refuses unknown commands. It looks at no
// operand's content; a drive that does not exist is noticed once the catalog is open.
bool CheckOperands(CatalogOptions& options, std::string& error) {
    const std::string& command = options.command;
    const std::size_t count = options.operands.size();
    // Passes the condition through and words the error only when it fails, so that each command's
    // rule fits in one return.
    const auto need = [&](bool good, const char* what) {
        if (!good) error = command + ": " + what;
        return good;
    };
    if (command == "add") return need(count >= 1, "names no FOLDER");
    if (command == "import") return need(count >= 1, "names no SNAPSHOT.json");
    if (command == "update" || command == "remove") return need(count == 1, "names one DRIVE");
    if (command == "search") return need(count == 1, "needs one TEXT");
    if (command == "drives" || command == "dupes") return need(count == 0, "takes no operand");
    if (command == "export") {
        // Both forms want exactly one operand; only the message differs, because the operand is a
        // text in one and a drive in the other.
        return options.exportSearch ? need(count == 1, "--search needs one TEXT")
                                    : need(count == 1, "names one DRIVE (or --search TEXT)");
    }
    error = "unknown command: " + command;
    return false;
}

}  // namespace

// The table is built on the first call and shared from then on. Being local to the function, it is
// ready even when the call comes during static initialisation, as it does for kCatalogUsage just
// below.
const OptionTable& CatalogOptionTable() {
    static const OptionTable table(kCatalogOptionGroups);
    return table;
}

const std::string kCatalogUsage = kUsageIntro + CatalogOptionTable().Help() + kUsageOutro;

// Takes the sign off the front and the unit off the back, then reads what is left as a number.
// "+10M" leaves "10" with a unit of 1048576 and sets minSize to 10485760. The bounds are written
// only at the end, so a refused text leaves both as they were.
bool ParseSizeFilter(const std::string& text, std::optional<std::uint64_t>& minSize,
                     std::optional<std::uint64_t>& maxSize) {
    std::string_view rest = text;
    char sign = 0;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        sign = rest.front();
        rest.remove_prefix(1);
    }
    std::uint64_t unit = 1;
    if (!rest.empty()) {
        switch (rest.back()) {
            case 'k':
            case 'K':
                unit = 1ull << 10;
                break;
            case 'm':
            case 'M':
                unit = 1ull << 20;
                break;
            case 'g':
            case 'G':
                unit = 1ull << 30;
                break;
            case 't':
            case 'T':
                unit = 1ull << 40;
                break;
            default:
                break;
        }
        // The letter is cut only when it was a unit. For "512" the last character is a digit,
        // which has to stay.
        if (unit != 1) rest.remove_suffix(1);
    }
    std::uint64_t number = 0;
    // Nothing may be left over, and there must be a number at all: "+", "M" and "+-5" are refused
    // here.
    if (rest.empty() || std::from_chars(rest.data(), rest.data() + rest.size(), number).ptr !=
                            rest.data() + rest.size())
        return false;
    // Dividing first keeps the multiplication below from wrapping around. With T as the unit the
    // largest number let through is 16777215.
    if (number > UINT64_MAX / unit) return false;
    const std::uint64_t bytes = number * unit;
    // No sign sets both bounds to the same value, which is how an exact size is expressed.
    if (sign != '-') minSize = bytes;
    if (sign != '+') maxSize = bytes;
    return true;
}

// Accepts texts of exactly 10, 16 or 19 characters: the date, the date with hours and minutes, or
// the date with seconds as well. Parts not given count as 0, so a bare date means its midnight.
std::optional<std::int64_t> ParseLocalDate(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Reads a run of digits at a fixed place. It fails when the text is too short, which lets the
    // callers try a field without measuring the text first.
    const auto digits = [&](std::size_t at, std::size_t count, int& value) {
        if (at + count > text.size()) return false;
        value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    // The order matters: the length is tested before text[4] and text[7] are read.
    if (!digits(0, 4, year) || text.size() < 10 || text[4] != '-' || !digits(5, 2, month) ||
        text[7] != '-' || !digits(8, 2, day))
        return std::nullopt;
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || !digits(11, 2, hour) || text.size() < 16 ||
            text[13] != ':' || !digits(14, 2, minute))
            return std::nullopt;
        if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !digits(17, 2, second)))
            return std::nullopt;
    }
    // Only upper limits are needed for the time, as digits cannot yield a negative number. A
    // second of 60 is let through for leap seconds, and mktime carries it into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value leaves it to mktime to find out whether daylight saving time held on that
    // date. A fixed 0 would shift summer times in zones that have it.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // mktime returns -1 on failure, but -1 is also the last second before 1970 in UTC. In local
    // time that second falls in 1969 or 1970, depending on the zone, so in these two years the
    // value is accepted.
    if (seconds == static_cast<std::time_t>(-1) && !(year == 1969 || year == 1970))
        return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

std::optional<CatalogOptions> ParseCatalogOptions(const std::vector<std::string>& args,
                                                  std::string& error) {
    CatalogOptions options;
    // Options before the command (--db), then the command, then its own:
    // getopt_long runs twice.
    std::vector<std::string> storage;
    // Stands in for argv[0], which getopt_long skips. The strings in storage own the characters
    // that argv points to in both passes, so storage must not change after this.
    storage.emplace_back("folvex-catalog");
    storage.insert(storage.end(), args.begin(), args.end());
    // Index in storage of the last word already dealt with: the program name at first, the command
    // in the second pass.
    std::size_t start = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<char*> argv;
        argv.push_back(storage[0].data());
        for (std::size_t i = start + 1; i < storage.size(); ++i) argv.push_back(storage[i].data());
        // getopt_long expects a null pointer after the last argument. It is left out again when
        // rest is built, since a string cannot be made from it.
        argv.push_back(nullptr);
        const OptionTable& table = CatalogOptionTable();
        const auto take = [&](int id, const std::string& value, std::string& problem) {
            if (pass == 1 && !Allowed(options.command, id)) {
                problem = options.command + " takes no option " + table.Name(id);
                return false;
            }
            // Without a command there is nothing to test the option against, so the message tells
            // the user where it belongs.
            if (pass == 0 && id != kDb && id != 'q' && id != kHelp && id != kVersion) {
                problem = "option " + table.Name(id) + " goes after the command";
                return false;
            }
            return TakeOption(id, value, options, problem);
        };
        std::size_t operandsAt = 0;
        if (!ReadOptions(table, argv, pass == 0, take, operandsAt, error)) return std::nullopt;
        const std::vector<std::string> rest(argv.begin() + static_cast<std::ptrdiff_t>(operandsAt),
                                            argv.end() - 1);
        // Help and version win over missing commands and wrong operand counts, so "folvex-catalog
        // --help" and "folvex-catalog add --help" both work.
        if (options.help || options.version) return options;
        if (pass == 0) {
            if (rest.empty()) {
                error = "no command (add, update, search, drives, remove, dupes, export, import)";
                return std::nullopt;
            }
            options.command = rest.front();
            // The rest begins with the command, so this is the command's index. For "--db x search
            // foo" storage holds 5 strings and rest 2, which gives 3, and the second pass starts
            // with foo.
            start = storage.size() - rest.size();
        } else {
            options.operands = std::move(rest);
        }
    }
    if (!CheckOperands(options, error)) return std::nullopt;
    if (options.command == "search" || options.command == "export") {
        // There is an operand to take, because CheckOperands has demanded exactly one for both
        // commands. For a plain export it names a drive, so it is cleared from the search text
        // again.
        options.search.text = options.operands.front();
        if (options.command == "export" && !options.exportSearch) options.search.text.clear();
    }
    return options;
}

}  // namespace folvex
