// The option tables of folvex-list and folvex-catalog: what getopt_long
// and --help make of a table, the usage faults, and the manual pages, bash
// completions and the README's summary, which are written by hand and held
// here to name the options of the table, no more and no fewer.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalog-cli/CatalogOptions.h"
#include "cli/ListOptionTable.h"
#include "cli/ListOptions.h"
#include "cmdline/OptionTable.h"

namespace folvex {
namespace {

// Two tests at the start build a small made-up table, kSample, and pin exact output; the later
// ones work on the two programs' own tables and parsers. For the written documents, TableSpellings
// flattens a table into strings such as "-L" and "--level", one scraper per format pulls the same
// kind of strings out of the text, and ExpectSameOptions compares the two sets in both directions.
// The documents are read from the source tree at run time. Ids without a letter start at 300 here,
// clear of the values a character can have.
enum : int { kOnlyLong = 300, kOptional, kOperands };

// Covers a row with only a letter, one with both spellings and help of two lines, and one with
// only a long name.
constexpr OptionRow kFirstGroup[] = {
    {'o', nullptr, OptionValue::required, "FILE", "write to FILE\n"},
    {'L', "level", OptionValue::required, "N", "N levels\n(1 or more)\n"},
    {kOnlyLong, "one-file-system", OptionValue::none, "", "stay on one\n"},
};
// The catalog row takes no value yet has a value name: SNAPSHOT... shows in the help text, while
// getopt_long is told no_argument.
constexpr OptionRow kSecondGroup[] = {
    {kOptional, "hyperlink", OptionValue::optional, "WHEN", "links\n"},
    {kOperands, "catalog", OptionValue::none, "SNAPSHOT...", "one page\n"},
    {'q', "quiet", OptionValue::none, "", "quiet\n"},
};
// The second group has an empty title, so its rows follow a blank line with no heading.
constexpr OptionGroup kSample[] = {
    {"First:", kFirstGroup},
    {"", kSecondGroup},
};

TEST(OptionTableTest, HelpPutsEachOptionInItsColumnAndTheTextBesideIt) {
    const OptionTable table(kSample);
    // Help text starts at column 25, and continuation lines are indented to match.
    // "--hyperlink[=WHEN]" ends at column 24, so a single space still reaches it. "--catalog
    // SNAPSHOT..." ends at 27, past the column, so its text stays on the same line after two
    // spaces.
    EXPECT_EQ(table.Help(),
              "First:\n"
              "  -o FILE                write to FILE\n"
              "  -L, --level N          N levels\n"
              "                         (1 or more)\n"
              "      --one-file-system  stay on one\n"
              "\n"
              "      --hyperlink[=WHEN] links\n"
              "      --catalog SNAPSHOT...  one page\n"
              "  -q, --quiet            quiet\n");
}

TEST(OptionTableTest, GetoptTablesFollowTheRows) {
    const OptionTable table(kSample);
    // The leading colon makes getopt_long return ':' for a missing value and print no message of
    // its own. Rows without a letter add nothing here.
    EXPECT_EQ(table.ShortOptions(), ":o:L:q");
    struct Expected {
        const char* name;
        int hasArg;
        int id;
    };
    const Expected expected[] = {
        {"level", required_argument, 'L'},
        {"one-file-system", no_argument, kOnlyLong},
        {"hyperlink", optional_argument, kOptional},
        {"catalog", no_argument, kOperands},
        {"quiet", no_argument, 'q'},
    };
    const option* longOptions = table.LongOptions();
    for (const Expected& e : expected) {
        // Fatal, because a null name is the end marker: with too few entries the loop would
        // otherwise step past the array.
        ASSERT_NE(longOptions->name, nullptr) << e.name;
        EXPECT_STREQ(longOptions->name, e.name);
        EXPECT_EQ(longOptions->has_arg, e.hasArg) << e.name;
        // With a null flag getopt_long returns val, which is how the row's id comes back to the
        // parser.
        EXPECT_EQ(longOptions->flag, nullptr) << e.name;
        EXPECT_EQ(longOptions->val, e.id) << e.name;
        ++longOptions;
    }
    // getopt_long finds the end of the array by an entry with a null name, so one must follow the
    // last option.
    EXPECT_EQ(longOptions->name, nullptr);
    EXPECT_EQ(table.Name('L'), "-L (--level)");
    EXPECT_EQ(table.Name('o'), "-o");
    EXPECT_EQ(table.Name(kOnlyLong), "--one-file-system");
}

// The row {'L', "level"} gives "-L" and "--level"; a row with one spelling gives one string.
std::vector<std::string> Spellings(const OptionRow& row) {
    std::vector<std::string> spellings;
    if (row.HasLetter()) spellings.push_back(std::string("-") + static_cast<char>(row.id));
    if (row.longName != nullptr) spellings.push_back(std::string("--") + row.longName);
    return spellings;
}

// Each spelling of the table's options, with whether it takes a value.
std::map<std::string, OptionValue> TableSpellings(const OptionTable& table) {
    std::map<std::string, OptionValue> spellings;
    for (const OptionGroup& group : table.Groups()) {
        for (const OptionRow& row : group.options) {
            // A spelling declared twice would silently keep the later row's value kind;
            // EveryOptionIsDeclaredOnceWithHelpThatFits is what catches duplicates.
            for (const std::string& s : Spellings(row)) spellings[s] = row.value;
        }
    }
    return spellings;
}

TEST(OptionTableTest, EveryOptionIsDeclaredOnceWithHelpThatFits) {
    for (const OptionTable* table : {&ListOptionTable(), &CatalogOptionTable()}) {
        // Both sets start afresh for each table, so the two programs may use the same id or
        // spelling.
        std::set<int> ids;
        std::set<std::string> spellings;
        for (const OptionGroup& group : table->Groups()) {
            for (const OptionRow& row : group.options) {
                const std::string name = table->Name(row.id);
                EXPECT_TRUE(ids.insert(row.id).second) << name << ": its id is another's";
                // Letters and ids of long-only options come back through the same return value of
                // getopt_long, so an id without a letter has to lie outside the range of a
                // character.
                EXPECT_TRUE(row.HasLetter() || row.id >= 256) << name;
                EXPECT_TRUE(row.HasLetter() || row.longName != nullptr) << name;
                for (const std::string& s : Spellings(row))
                    EXPECT_TRUE(spellings.insert(s).second) << s << " is declared twice";
                const std::string_view help = row.help;
                EXPECT_TRUE(!help.empty() && help.ends_with('\n')) << name;
            }
        }
        // Measures the finished help text, not the rows, since the width depends on the
        // indentation that Help adds. The size counts bytes.
        std::istringstream help(table->Help());
        for (std::string line; std::getline(help, line);)
            EXPECT_LE(line.size(), 80u) << "a --help line wider than 80 columns: " << line;
    }
}

// A value for an option that takes one: its parser may refuse it, but only
// with a message of its own.
std::vector<std::vector<std::string>> SpelledOut(const OptionRow& row) {
    // A required value is a separate word after the letter but attached to the long name: 'L'
    // gives {"-L", "1"} and {"--level=1"}. An optional value is left out, so such a row is tried
    // bare.
    std::vector<std::vector<std::string>> forms;
    if (row.HasLetter()) {
        std::vector<std::string> form = {std::string("-") + static_cast<char>(row.id)};
        if (row.value == OptionValue::required) form.push_back("1");
        forms.push_back(form);
    }
    if (row.longName != nullptr)
        forms.push_back({std::string("--") + row.longName +
                         (row.value == OptionValue::required ? "=1" : "")});
    return forms;
}

TEST(OptionTableTest, EveryRowOfFolvexListReachesWhatActsOnIt) {
    for (const OptionGroup& group : ListOptionTable().Groups()) {
        for (const OptionRow& row : group.options) {
            for (const std::vector<std::string>& args : SpelledOut(row)) {
                std::string error;
                // The result is ignored because the value "1" may rightly be refused. Only the
                // wording of the error matters, and an empty error passes.
                ParseListOptions(args, error);
                EXPECT_FALSE(error.starts_with("unknown option")) << args.front() << ": " << error;
            }
        }
    }
}

TEST(OptionTableTest, EveryRowOfFolvexCatalogReachesWhatActsOnIt) {
    const char* const commands[] = {"add",    "update", "search", "drives",
                                    "remove", "dupes",  "export", "import"};
    for (const OptionGroup& group : CatalogOptionTable().Groups()) {
        for (const OptionRow& row : group.options) {
            for (const std::vector<std::string>& form : SpelledOut(row)) {
                // Taken by at least one command, without the parser's
                // fallback for an option it does not know.
                bool taken = false;
                // Gathers what each command answered, so that a failure shows all the refusals at
                // once.
                std::string errors;
                for (const char* command : commands) {
                    // The command has to come first. An option placed before it can be refused
                    // with "goes after the command", which the check below would count as taken.
                    std::vector<std::string> args = {command};
                    args.insert(args.end(), form.begin(), form.end());
                    std::string error;
                    ParseCatalogOptions(args, error);
                    if (!error.starts_with("unknown option") &&
                        error.find(" takes no option ") == std::string::npos)
                        taken = true;
                    errors += std::string(command) + ": " + error + "; ";
                }
                EXPECT_TRUE(taken) << form.front() << ": " << errors;
            }
        }
    }
}

TEST(OptionTableTest, CatalogUsageFaultsNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // "--ig" begins both --ignore and --ignore-case, so it can't be resolved as an abbreviation.
    // Either spelling of a known option is reported by its full name, "-L (--level)".
    const Case cases[] = {
        // These read "unknown option -q" and "unknown option -" and a byte.
        {{"--quiet=1", "drives"}, "option --quiet takes no value"},
        {{"add", "--prune=1", "x"}, "option --prune takes no value"},
        {{"add", "--ig", "x"}, "option --ig is ambiguous (--ignore, --ignore-case)"},
        {{"add", "-L"}, "option -L (--level) needs a value"},
        {{"add", "--level"}, "option -L (--level) needs a value"},
        {{"update", "-L", "2", "x"}, "update takes no option -L (--level)"},
        {{"-L", "2", "add", "x"}, "option -L (--level) goes after the command"},
        {{"add", "-z", "x"}, "unknown option -z"},
        {{"add", "--bogus", "x"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseCatalogOptions(c.args, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// An unreadable file records a failure but doesn't stop the test; the caller then gets an empty
// string. The function returns a value, so a fatal ASSERT can't be used here.
std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(FOLVEX_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path << " cannot be read";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hyphen counts as part of a name, which keeps "--one-file-system" whole and stops a second
// match from starting inside it.
bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The words of `text` that are spelled as options: "-x" (one letter) and
// "--name", not inside another word (folvex-list) and without what follows
// an '=' (--hyperlink=auto).
std::set<std::string> OptionWords(std::string_view text) {
    std::set<std::string> words;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "folvex-list" the hyphen follows an 'x', so no word starts there.
        if (text[i] != '-' || (i > 0 && IsNameCharacter(text[i - 1]))) continue;
        std::size_t end = i + 1;
        while (end < text.size() && IsNameCharacter(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        // Rejects a bare "--", which also has two characters. Clusters such as "-ab" fail both
        // tests and are dropped.
        const bool letter = word.size() == 2 && word[1] != '-';
        const bool longName = word.size() > 2 && word.starts_with("--") && word[2] != '-';
        if (letter || longName) words.insert(std::string(word));
        // The loop's increment then lands on end, the first character after the word.
        i = end - 1;
    }
    return words;
}

// The option words of the items of a manual page's OPTIONS section: the
// line after each .TP and .TQ, with roff's escapes taken out.
std::set<std::string> ManualOptions(const std::string& page) {
    std::set<std::string> words;
    std::istringstream lines(page);
    bool inOptions = false;
    bool itemLine = false;
    for (std::string line; std::getline(lines, line);) {
        // Only the exact heading line opens the section, and the next .SH line closes it.
        if (line.starts_with(".SH ")) inOptions = line == ".SH OPTIONS";
        if (!inOptions) continue;
        // The flag still describes the previous line here; it is updated at the bottom of the
        // loop, so the order of the two steps matters.
        if (itemLine) {
            std::string plain;
            for (std::size_t i = 0; i < line.size(); ++i) {
                // Turns "\-\-config" into "--config"; with the backslashes left in, OptionWords
                // would see no long name.
                if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
                    plain += '-';
                    ++i;
                } else if (line[i] == '\\' && i + 2 < line.size() && line[i + 1] == 'f') {
                    // Skips three characters, counting the loop's increment. If "\fB" stayed in
                    // front of a plain "-o", the 'B' would make the hyphen look like the middle of
                    // a word.
                    i += 2;  // a font change, \fB \fI \fR \fP
                } else {
                    plain += line[i];
                }
            }
            const std::set<std::string> found = OptionWords(plain);
            words.insert(found.begin(), found.end());
        }
        // The match is exact, so a .TP with an indentation argument doesn't announce an item.
        itemLine = line == ".TP" || line == ".TQ";
    }
    return words;
}

// The options a completion script offers: the words of each string given
// to compgen -W or set to a variable ('-o --default-name ...', "$filters
// --json") that holds only option words and variables.
std::set<std::string> CompletionOffers(const std::string& script) {
    std::set<std::string> offered;
    for (std::size_t at = 0; at < script.size(); ++at) {
        const char quote = script[at];
        if (quote != '\'' && quote != '"') continue;
        const std::string_view before = std::string_view(script).substr(0, at);
        // Needs a name character before the '=', so a string compared with "==" or "!=" isn't
        // taken for an assignment.
        const bool assigned = before.ends_with('=') && before.size() > 1 &&
                              IsNameCharacter(before[before.size() - 2]);
        if (!before.ends_with("compgen -W ") && !assigned) continue;
        // The string ends at the next quote of the same kind; backslash escapes aren't
        // interpreted.
        const std::size_t end = script.find(quote, at + 1);
        if (end == std::string::npos) break;
        std::istringstream words(script.substr(at + 1, end - at - 1));
        std::set<std::string> options;
        bool onlyOptions = true;
        for (std::string word; words >> word;) {
            const std::set<std::string> asOption = OptionWords(word);
            // The word must be an option in full: "--name=" yields "--name", which differs from
            // the word, and so disqualifies the string.
            if (asOption.size() == 1 && *asOption.begin() == word) {
                options.insert(word);
            } else if (!word.starts_with('$') || word.find('(') != std::string::npos) {
                onlyOptions = false;
            }
        }
        // One foreign word discards the whole string, so a list of values such as 'auto never'
        // offers nothing.
        if (onlyOptions) offered.insert(options.begin(), options.end());
        // Resumes after the closing quote, which would otherwise be examined as an opening one.
        at = end;
    }
    return offered;
}

// The options after which a completion script completes a value, not an
// operand: the patterns of its `case $prev in` (-o | --config), lines
// continued with a backslash joined.
std::set<std::string> CompletionValueOptions(const std::string& script) {
    std::set<std::string> options;
    const std::size_t start = script.find("case $prev in");
    EXPECT_NE(start, std::string::npos) << "no 'case $prev in'";
    if (start == std::string::npos) return options;
    // The four spaces pick the esac at the case's own depth, since a more deeply indented one
    // doesn't match. If none is found, substr takes the rest of the script.
    const std::size_t end = script.find("\n    esac", start);
    std::istringstream lines(script.substr(start, end - start));
    std::string pending;
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\\')) {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        // Joins "-o | \" and "--config)" into one pattern before it is tested, as neither half
        // would pass alone.
        line = pending + line;
        pending.clear();
        const std::size_t first = line.find_first_not_of(' ');
        // Keeps lines that start with an option and end with ')', which leaves out other patterns
        // and the commands under them.
        if (first == std::string::npos || line[first] != '-' || !line.ends_with(')')) continue;
        const std::set<std::string> found = OptionWords(line);
        options.insert(found.begin(), found.end());
    }
    return options;
}

struct Documented {
    const char* program;
    // A function rather than a table, so the table is first asked for when a test runs, not while
    // this array is initialized.
    const OptionTable& (*table)();
    // This path and the next are relative to the source directory that ReadSource puts in front.
    const char* manual;
    const char* completion;
};

const Documented kDocumented[] = {
    {"folvex-list", &ListOptionTable, "docs/man/folvex-list.1", "res/completion/folvex-list"},
    {"folvex-catalog", &CatalogOptionTable, "docs/man/folvex-catalog.1",
     "res/completion/folvex-catalog"},
};

// Each of `want` that `have` lacks, and each of `have` that `want` lacks.
void ExpectSameOptions(const std::set<std::string>& want, const std::set<std::string>& have,
                       const std::string& missing, const std::string& extra) {
    // Failures are not fatal, so one run lists every difference. The option is appended directly
    // to the message, which must therefore end ready for it.
    for (const std::string& option : want) {
        if (!have.contains(option)) ADD_FAILURE() << missing << option;
    }
    for (const std::string& option : have) {
        if (!want.contains(option)) ADD_FAILURE() << extra << option;
    }
}

TEST(OptionTableTest, ManualPagesDescribeTheOptionsOfTheTable) {
    for (const Documented& d : kDocumented) {
        std::set<std::string> table;
        for (const auto& [spelling, value] : TableSpellings(d.table())) table.insert(spelling);
        ExpectSameOptions(
            table, ManualOptions(ReadSource(d.manual)),
            std::string(d.manual) + " has no item under OPTIONS for " + d.program + "'s option ",
            std::string(d.manual) + " has an item under OPTIONS for an option " + d.program +
                "'s table does not have: ");
    }
}

// The README's summary of folvex-list's options: the first block of its
// section.
TEST(OptionTableTest, ReadmeSummaryNamesTheOptionsOfFolvexList) {
    const std::string readme = ReadSource("README.md");
    // The newlines on both sides make this match the whole heading line, not a mention or a longer
    // title.
    const std::size_t section = readme.find("\n## folvex-list\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t start = readme.find("```\n", section);
    // Adding 4 steps over the opening fence and its newline, so the search finds the closing one.
    const std::size_t end = readme.find("```\n", start + 4);
    ASSERT_NE(end, std::string::npos);
    std::set<std::string> table;
    for (const auto& [spelling, value] : TableSpellings(ListOptionTable())) table.insert(spelling);
    ExpectSameOptions(table, OptionWords(std::string_view(readme).substr(start, end - start)),
                      "README.md's summary of folvex-list's options lacks ",
                      "README.md's summary of folvex-list's options names an option the table "
                      "does not have: ");
}

TEST(OptionTableTest, CompletionsOfferTheOptionsOfTheTable) {
    for (const Documented& d : kDocumented) {
        const std::string script = ReadSource(d.completion);
        const auto spellings = TableSpellings(d.table());
        std::set<std::string> table;
        // A subset of the table's spellings, checked against the script's case patterns, while the
        // full set is checked against the words it offers.
        std::set<std::string> takingValues;
        for (const auto& [spelling, value] : spellings) {
            table.insert(spelling);
            // An optional value is attached (--hyperlink=auto): the next
            // word is an operand.
            if (value == OptionValue::required) takingValues.insert(spelling);
        }
        ExpectSameOptions(table, CompletionOffers(script),
                          std::string(d.completion) + " does not offer " + d.program + "'s option ",
                          std::string(d.completion) + " offers an option " + d.program +
                              "'s table does not have: ");
        ExpectSameOptions(takingValues, CompletionValueOptions(script),
                          std::string(d.completion) + " completes an operand, not a value, after " +
                              d.program + "'s option ",
                          std::string(d.completion) + " completes a value after an option of " +
                              d.program + " that takes none (or is not in its table): ");
    }
}

}  // namespace
}  // namespace folvex
