#include "cmdline/OptionTable.h"

#include <string_view>

namespace folvex {

namespace {

// --help's text starts in this column, a blank or more after the option;
// an option column that reaches it is followed by two blanks instead.
constexpr std::size_t kHelpColumn = 25;

int HasArgument(OptionValue value) {
    switch (value) {
        case OptionValue::none:
            return no_argument;
        case OptionValue::required:
            return required_argument;
        case OptionValue::optional:
            return optional_argument;
    }
    return no_argument;
}

// "  -d, --dirs-only", "      --level N", "  -o FILE", "      --hyperlink[=WHEN]".
std::string OptionColumn(const OptionRow& row) {
    std::string column = "  ";
    if (row.HasLetter()) {
        column += '-';
        column += static_cast<char>(row.id);
        if (row.longName != nullptr) column += ", ";
    } else {
        column += "    ";
    }
    if (row.longName != nullptr) {
        column += "--";
        column += row.longName;
    }
    const std::string_view valueName = row.valueName;
    if (!valueName.empty()) {
        if (row.value == OptionValue::optional) {
            column += "[=";
            column += valueName;
            column += ']';
        } else {
            column += ' ';
            column += valueName;
        }
    }
    return column;
}

std::string OptionHelp(const OptionRow& row) {
    std::string text = OptionColumn(row);
    text += text.size() < kHelpColumn ? std::string(kHelpColumn - text.size(), ' ') : "  ";
    std::string_view rest = row.help;
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!first) text += std::string(kHelpColumn, ' ');
        text += line;
        text += '\n';
        first = false;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return text;
}

// The message for what getopt_long answered '?' to. `optopt` is the
// option's id when getopt_long knew the option: then it was a long one
// given a value it does not take (a letter that takes none never gets
// one). Otherwise a letter is one the table does not have, and 0 tells a
// long name that none has or several begin with; `given` is that word.
std::string UnknownOptionText(const OptionTable& table, std::string_view given, int optopt) {
    if (const OptionRow* row = table.Find(optopt); row != nullptr && row->longName != nullptr)
        return std::string("option --") + row->longName + " takes no value";
    if (optopt != 0) return std::string("unknown option -") + static_cast<char>(optopt);
    const std::string_view name =
        given.substr(0, given.find('=')).substr(given.starts_with("--") ? 2 : 0);
    std::string matches;
    int count = 0;
    for (const OptionGroup& group : table.Groups()) {
        for (const OptionRow& row : group.options) {
            if (row.longName == nullptr || !std::string_view(row.longName).starts_with(name))
                continue;
            matches += count++ == 0 ? "--" : ", --";
            matches += row.longName;
        }
    }
    if (count > 1 && !name.empty())
        return "option --" + std::string(name) + " is ambiguous (" + matches + ")";
    return "unknown option " + std::string(given);
}

}  // namespace

OptionTable::OptionTable(std::span<const OptionGroup> groups) : m_groups(groups) {
    m_shortOptions = ":";
    for (const OptionGroup& group : groups) {
        for (const OptionRow& row : group.options) {
            if (row.HasLetter()) {
                m_shortOptions += static_cast<char>(row.id);
                if (row.value == OptionValue::required) m_shortOptions += ':';
                if (row.value == OptionValue::optional) m_shortOptions += "::";
            }
            if (row.longName != nullptr)
                m_longOptions.push_back({row.longName, HasArgument(row.value), nullptr, row.id});
        }
    }
    m_longOptions.push_back({nullptr, 0, nullptr, 0});
}

const OptionRow* OptionTable::Find(int id) const {
    for (const OptionGroup& group : m_groups) {
        for (const OptionRow& row : group.options) {
            if (row.id == id) return &row;
        }
    }
    return nullptr;
}

std::string OptionTable::Name(int id) const {
    const OptionRow* row = Find(id);
    const bool letter = id > 0 && id < 256;
    if (row == nullptr || row->longName == nullptr)
        return letter ? std::string("-") + static_cast<char>(id) : std::string("an option");
    if (!letter) return std::string("--") + row->longName;
    return std::string("-") + static_cast<char>(id) + " (--" + row->longName + ")";
}

std::string OptionTable::Help() const {
    std::string text;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        if (i > 0) text += '\n';
        const std::string_view heading = m_groups[i].heading;
        if (!heading.empty()) {
            text += heading;
            text += '\n';
        }
        for (const OptionRow& row : m_groups[i].options) text += OptionHelp(row);
    }
    return text;
}

bool ReadOptions(
    const OptionTable& table, std::vector<char*>& argv, bool stopAtOperand,
    const std::function<bool(int id, const std::string& value, std::string& error)>& take,
    std::size_t& operandsAt, std::string& error) {
    const int argc = static_cast<int>(argv.size()) - 1;
    const std::string shortOptions = (stopAtOperand ? "+" : "") + table.ShortOptions();
    optind = 0;  // start afresh, also after an earlier parse
    opterr = 0;
    for (;;) {
        int longIndex = -1;
        const int c =
            getopt_long(argc, argv.data(), shortOptions.c_str(), table.LongOptions(), &longIndex);
        if (c == -1) break;
        if (c == ':') {
            // Some getopt_long (mingw-w64's) answer ':' for --quiet=1 too.
            const OptionRow* row = table.Find(optopt);
            error = row != nullptr && row->value == OptionValue::none && row->longName != nullptr
                        ? std::string("option --") + row->longName + " takes no value"
                        : "option " + table.Name(optopt) + " needs a value";
            return false;
        }
        if (c == '?') {
            const char* given =
                optind > 0 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
            error = UnknownOptionText(table, given, optopt);
            return false;
        }
        if (!take(c, optarg != nullptr ? optarg : "", error)) return false;
    }
    operandsAt = static_cast<std::size_t>(optind);
    return true;
}

}  // namespace folvex
