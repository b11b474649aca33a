#include "cli/ListOptions.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "cli/ListOptionTable.h"

namespace folvex {

namespace {

bool ParseLevel(const std::string& text, int& levels) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 1) return false;
    levels = value;
    return true;
}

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

// --color's and --hyperlink's WHEN, in the words ls takes.
bool ParseWhen(const std::string& value, ColorWhen& when) {
    if (value == "auto" || value == "tty" || value == "if-tty") {
        when = ColorWhen::automatic;
    } else if (value == "always" || value == "yes" || value == "force") {
        when = ColorWhen::always;
    } else if (value == "never" || value == "no" || value == "none") {
        when = ColorWhen::never;
    } else {
        return false;
    }
    return true;
}

// A URL's host, with a port, user or IPv6 address: no byte that could end
// a terminal's escape sequence or the URL's authority.
bool IsUrlAuthority(const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        return letterOrDigit || (c != '\0' && std::strchr("-._~:@[]%", c) != nullptr);
    });
}

// More threads than this only queue on the disk and hold descriptors.
constexpr int kMaxThreads = 64;

}  // namespace

std::vector<std::string> SplitExtensionList(const std::string& list) {
    std::vector<std::string> extensions;
    std::size_t at = 0;
    while (at <= list.size()) {
        auto comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        std::string item = list.substr(at, comma - at);
        const auto first = item.find_first_not_of(' ');
        const auto last = item.find_last_not_of(' ');
        item = first == std::string::npos ? std::string() : item.substr(first, last - first + 1);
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

// What each option of the table (cli/ListOptionTable.cpp) does to
// `options`; false, with `error` set, when its value is not one the option
// takes.
bool TakeOption(int c, const std::string& value, ListOptions& options,
                std::optional<std::string>& outputFile, std::string& error) {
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
            options.changeTimes = true;
            break;
        case 'v':
            options.order = EntryOrder::version;
            break;
        case 'U':
            options.order = EntryOrder::none;
            break;
        case optSort:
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
            if (!ParseWhen(value, options.color)) {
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
            options.ignores = options.ignores ? *options.ignores + "|" + value : value;
            break;
        case optIgnoreCase:
            options.ignoreCase = true;
            break;
        case optRuleName:
            options.extRuleName = value;
            break;
        case 'L':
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
            if (!ParseLevel(value, threads) || threads > kMaxThreads) {
                error = "the number of threads must be a whole number from 1 to " +
                        std::to_string(kMaxThreads) + ": '" + value + "'";
                return false;
            }
            options.threads = threads;
            break;
        }
        case 'o':
            outputFile = value;
            break;
        case 'a':
            break;
        case optCharset:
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
            if (value.empty()) {
                error = "the time format is empty";
                return false;
            }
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
            if (!ParseWhen(value.empty() ? "always" : value, options.hyperlink)) {
                error = "unknown hyperlink choice '" + value + "' (auto, always or never)";
                return false;
            }
            break;
        case optAuthority:
            // It goes into the link's escape sequence as it is.
            if (!IsUrlAuthority(value)) {
                error = "--authority takes a host name: letters, digits and -._~:@[]% only";
                return false;
            }
            options.linkAuthority = value;
            break;
        // tree's XML and linked HTML, input and .info options.
        case 'X':
            options.kind = ListKind::xml;
            break;
        case 'H':
            options.kind = ListKind::linkedHtml;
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
            options.gitFiles.push_back(value);
            break;
        case optInfo:
            options.info = true;
            break;
        case optInfoFile:
            options.infoFile = value;
            options.info = true;
            break;
        default:
            error = "unknown option " + ListOptionTable().Name(c);
            return false;
    }
    return true;
}

// The operands of --catalog and --diff, which name snapshots, not folders.
bool TakeSnapshotOperands(const std::vector<std::string>& positional, ListOptions& options,
                          std::string& error) {
    if (options.all && !options.diff) {
        error = "--all goes with --diff";
        return false;
    }
    if (options.catalog && options.diff) {
        error = "--catalog and --diff exclude each other";
        return false;
    }
    if (!options.catalog && !options.diff) return true;
    const char* const name = options.catalog ? "--catalog" : "--diff";
    if (options.details.Facts() || options.details.kindMark) {
        error = std::string(name) +
                " shows sizes and times only: -p, -u, -g, --inodes, --device and -F go with a "
                "folder's list";
        return false;
    }
    if (options.hyperlink == ColorWhen::always) {
        error = std::string(name) + " makes no links: --hyperlink goes with a folder's list";
        return false;
    }
    if (options.defaultName) {
        error = std::string(name) + " writes to -o FILE or standard output, not --default-name";
        return false;
    }
    if (options.catalog) {
        if (positional.empty()) {
            error = "--catalog needs one or more JSON snapshots";
            return false;
        }
        if (options.kind == ListKind::json) {
            error = "--catalog writes an HTML page";
            return false;
        }
        options.kind = ListKind::html;
        return true;
    }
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
    if (options.info && options.kind == ListKind::html) {
        error = "--info goes with the list, -J, -X and -H, not --format html";
        return false;
    }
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
    if (!options.fromFile) return true;
    if (options.defaultName) {
        error = "--fromfile does not go with --default-name (it names no folder)";
        return false;
    }
    if (options.gitignore || !options.gitFiles.empty() || (options.info && !options.infoFile)) {
        error =
            "--gitignore, --gitfile and --info read files in the folders on disk, which "
            "--fromfile does not list (give the comments with --infofile FILE)";
        return false;
    }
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
    options.folders = positional.empty() ? std::vector<std::string>{"."} : positional;
    options.listFile = outputFile;
    // JSON and HTML are UTF-8 whatever --charset says, as tree -J ignores it.
    if (options.kind != ListKind::list) options.charset.reset();
    if (options.kind != ListKind::list && (options.crlf || options.noHeader)) {
        error = "--eol and --no-header go with --format list";
        return false;
    }
    if (options.linkAuthority && options.hyperlink == ColorWhen::never) {
        error = "--authority goes with --hyperlink";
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
    if (options.defaultName && options.folders.size() > 1) {
        error = "--default-name names the list of one FOLDER";
        return false;
    }
    if (!TakeTreeFormatOptions(positional, outputFile, options, error)) return false;
    return TakeSnapshotOperands(positional, options, error);
}

}  // namespace

std::optional<ListOptions> ParseListOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    // getopt_long permutes its argv: it gets copies.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back("folvex-list");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);

    ListOptions options;
    std::optional<std::string> outputFile;
    std::size_t operandsAt = 0;
    const auto take = [&](int id, const std::string& value, std::string& problem) {
        return TakeOption(id, value, options, outputFile, problem);
    };
    if (!ReadOptions(ListOptionTable(), argv, false, take, operandsAt, error)) return std::nullopt;
    if (options.help || options.version || options.listRules) return options;

    const std::vector<std::string> positional(
        argv.begin() + static_cast<std::ptrdiff_t>(operandsAt), argv.end() - 1);
    if (!TakeOperands(positional, outputFile, options, error)) return std::nullopt;
    return options;
}

}  // namespace folvex
