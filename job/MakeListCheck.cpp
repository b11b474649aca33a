/*
 * Decides whether a list can be made from the folder, list path and rule the user gave, and
 * supplies the words for a refusal. Missing paths are caught first, then the shared checker judges
 * both paths, and whether the folder can be listed is asked last. The first failure returns the
 * check together with its input field.
 */
#include "job/MakeListCheck.h"

#include "job/PathCheck.h"
#include "platform/FileFind.h"

namespace folvex {

MakeListVerdict CheckMakeList(CPathChecker& checker, const std::string& folder,
                              const std::string& listPath, int nRule) {
    using enum MakeListCheck;
    // IsValidPath accepts an empty path, so emptiness has to be refused here, before the path
    // checks.
    if (folder.empty()) return {noFolder, MakeListField::folder};
    if (listPath.empty()) return {noListPath, MakeListField::listPath};
    if (!checker.IsValidPath(folder, false)) return {invalidFolder, MakeListField::folder};
    if (!checker.IsValidPath(listPath, true)) return {invalidListPath, MakeListField::listPath};
    // Asked only under Windows rules: on POSIX a file named nul or con is an ordinary file.
    if (checker.Rules() == PathRules::windows && IsWindowsDeviceName(listPath))
        return {listPathIsDevice, MakeListField::listPath};
    if (nRule < 0) return {noRule, MakeListField::rule};
    if (!CanListFolder(folder)) return {folderNotSearchable, MakeListField::folder};
    return {};
}

const char* MakeListCheckMessage(MakeListCheck check) {
    switch (check) {
        case MakeListCheck::passed:
            return "";
        case MakeListCheck::noFolder:
            return "Please select a folder first.";
        case MakeListCheck::noListPath:
            return "Please specify the list file path and name.";
        case MakeListCheck::invalidFolder:
            return "Invalid path!";
        case MakeListCheck::invalidListPath:
            return "Invalid file path!";
        case MakeListCheck::listPathIsDevice:
            return kDeviceNameMessage;
        case MakeListCheck::noRule:
            return "Please select a rule first.";
        case MakeListCheck::folderNotSearchable:
            return "The folder does not exists.";
    }
    return "";
}

}  // namespace folvex
