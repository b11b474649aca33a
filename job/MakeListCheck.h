#pragma once

#include <string>

namespace folvex {

class CPathChecker;

// The checks "Make list" runs before a list is written, in their order.
enum class MakeListCheck {
    passed,
    noFolder,             // the folder is empty
    noListPath,           // the list-file path is empty
    invalidFolder,        // the path check refuses the folder
    invalidListPath,      // the path check refuses the list file (writable drive demanded)
    listPathIsDevice,     // the list file's name is a Windows device (CON, NUL, COM1, ...)
    noRule,               // no rule is chosen
    folderNotSearchable,  // the folder cannot be opened for listing
};

// The input field a failed check concerns; each front puts its focus or
// names its argument from this.
enum class MakeListField { none, folder, listPath, rule };

struct MakeListVerdict {
    MakeListCheck check = MakeListCheck::passed;
    MakeListField field = MakeListField::none;

    explicit operator bool() const { return check == MakeListCheck::passed; }
};

// Runs the checks in order and stops at the first that fails. The path
// checks leave m_bWritable and m_drives in `checker`. nRule is the rule
// index; a front that always has a rule passes 0 or more.
MakeListVerdict CheckMakeList(CPathChecker& checker, const std::string& folder,
                              const std::string& listPath, int nRule);

// The message the user is shown for a failed check; empty for `passed`.
const char* MakeListCheckMessage(MakeListCheck check);

}  // namespace folvex
