#pragma once

#include <getopt.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace folvex {

// Whether an option takes a value, in getopt_long's three ways.
enum class OptionValue { none, required, optional };

// One option of a command line: how it is spelled, whether it takes a
// value, and its lines of --help. A program declares its options once, as
// a table of these, and getopt_long's tables and --help follow from it.
struct OptionRow {
    // What the parser hands over for it: the letter of an option that has
    // one (-d), else a number of 256 or more, which no letter is.
    int id = 0;
    const char* longName = nullptr;  // without "--"; nullptr: a letter only
    OptionValue value = OptionValue::none;
    // --help's name of the value (FILE, N); an option without a value may
    // name the operands it goes with (--diff OLD NEW).
    const char* valueName = "";
    // --help's text, lines ending in '\n', each short enough that with the
    // option column (25 characters) a line fits 80.
    const char* help = "";

    bool HasLetter() const { return id > 0 && id < 256; }
};

// One paragraph of --help's options: a heading line (or none) and the
// options below it.
struct OptionGroup {
    const char* heading = "";  // "" for no heading
    std::span<const OptionRow> options;
};

// A program's options, in the order --help shows them, and what
// getopt_long needs of them.
class OptionTable {
  public:
    explicit OptionTable(std::span<const OptionGroup> groups);

    std::span<const OptionGroup> Groups() const { return m_groups; }
    // getopt_long's short-option string: ':' first, so that a missing value
    // is told apart, then each letter with ':' (value) or "::" (optional).
    const std::string& ShortOptions() const { return m_shortOptions; }
    // getopt_long's long options, ending with the zero entry.
    const option* LongOptions() const { return m_longOptions.data(); }
    // The option with this id; nullptr when none has it.
    const OptionRow* Find(int id) const;
    // How messages name an option: "-L (--level)", "--rule", "-a".
    std::string Name(int id) const;
    // The options' part of --help: each group after a blank line (none
    // before the first), its heading, then one option after another, the
    // text in a column of its own.
    std::string Help() const;

  private:
    std::span<const OptionGroup> m_groups;
    std::string m_shortOptions;
    std::vector<option> m_longOptions;
};

// Reads options from argv[1..] with getopt_long and the table (argv ends
// with nullptr; getopt_long may reorder it). Each option goes to `take`
// with its value ("" when none was given), which returns false with
// `error` set when it refuses the value. With `stopAtOperand` the first
// operand ends the options (getopt's '+'); otherwise options and operands
// mix. On success the operands are argv[operandsAt..] in their order; on a
// usage fault, false with `error` one line naming it.
bool ReadOptions(
    const OptionTable& table, std::vector<char*>& argv, bool stopAtOperand,
    const std::function<bool(int id, const std::string& value, std::string& error)>& take,
    std::size_t& operandsAt, std::string& error);

}  // namespace folvex
