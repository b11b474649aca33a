#include "cli/ListOptions.h"

#include <charconv>

namespace folvex {

const char* const kListUsage =
    "usage: folvex-list [options] FOLDER [LISTFILE]\n"
    "Writes the tree list file of FOLDER to LISTFILE. Without LISTFILE the list\n"
    "goes beside FOLDER as FOLDER_List[RULE].txt, or onto the desktop when FOLDER\n"
    "is on a read-only drive; the path is named on standard error.\n"
    "  -d, --dirs-only        rule \"Dirs Only\"\n"
    "  -r, --rule NAME        a user rule from Folvex.cfg beside the executable\n"
    "                         (or one of the two built-in names)\n"
    "  -e, --ext LIST         an ad-hoc rule of these extensions (comma list)\n"
    "      --rule-name NAME   the header's rule name for --ext (default: LIST)\n"
    "  -L, --level N          limit to N levels (N >= 1); default all levels\n"
    "      --charset NAME     gb18030 (default), utf-8 or ascii\n"
    "  -q, --quiet            no progress line and no summary\n"
    "  -h, --help             this text\n"
    "Exit status: 0 written, 1 the job failed, 2 bad usage.\n";

namespace {

bool ParseLevel(const std::string& text, int& levels) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 1) return false;
    levels = value;
    return true;
}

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

std::optional<ListOptions> ParseListOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    ListOptions options;
    std::vector<std::string> positional;
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (onlyPositional || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        // "--name=value" carries its value inline.
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "-d" || arg == "--dirs-only") {
            options.dirsOnly = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "-r" || arg == "--rule") {
            if (!value(v)) return std::nullopt;
            options.ruleName = v;
        } else if (arg == "-e" || arg == "--ext") {
            if (!value(v)) return std::nullopt;
            options.extensionList = v;
        } else if (arg == "--rule-name") {
            if (!value(v)) return std::nullopt;
            options.extRuleName = v;
        } else if (arg == "-L" || arg == "--level") {
            if (!value(v)) return std::nullopt;
            if (!ParseLevel(v, options.levels)) {
                error = "the level must be a whole number of 1 or more: " + v;
                return std::nullopt;
            }
        } else if (arg == "--charset") {
            if (!value(v)) return std::nullopt;
            if (v == "gb18030" || v == "GB18030") {
                options.charset = ListCharset::gb18030;
            } else if (v == "utf-8" || v == "utf8" || v == "UTF-8") {
                options.charset = ListCharset::utf8;
            } else if (v == "ascii" || v == "ASCII") {
                options.charset = ListCharset::ascii;
            } else {
                error = "unknown charset: " + v + " (gb18030, utf-8 or ascii)";
                return std::nullopt;
            }
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    if (options.help) return options;

    const int rules =
        (options.dirsOnly ? 1 : 0) + (options.ruleName ? 1 : 0) + (options.extensionList ? 1 : 0);
    if (rules > 1) {
        error = "choose one of --dirs-only, --rule and --ext";
        return std::nullopt;
    }
    if (options.extRuleName && !options.extensionList) {
        error = "--rule-name goes with --ext";
        return std::nullopt;
    }
    if (positional.empty()) {
        error = "missing FOLDER";
        return std::nullopt;
    }
    if (positional.size() > 2) {
        error = "too many arguments";
        return std::nullopt;
    }
    options.folder = positional[0];
    if (positional.size() == 2) options.listFile = positional[1];
    return options;
}

}  // namespace folvex
