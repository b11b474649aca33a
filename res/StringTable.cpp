/*
 * Looks up the program's texts by number and builds the file-error messages from them. Both public
 * functions read one constant table, which is built on the first lookup and shared from then on.
 * FileErrorText adds the cause to the base number, fetches the text through LoadString and puts
 * the path into it. Texts are copied out, so a caller can change its own without touching the
 * table.
 */
#include "res/StringTable.h"

#include <map>

namespace folvex {

namespace {

const std::map<int, std::string>& Table() {
    // A function-local static is built once, on the first call, so a lookup made while other
    // globals are still being set up finds it ready.
    static const std::map<int, std::string> table = {
        {IDS_PROGRAM_NAME, "Folvex"},
        {IDS_SHEET_CAPTION, "Property Sheet"},
        {IDS_TITLE, "Folvex1.0 beta3"},
        {IDS_ILLEGAL_PATH, "Illegal path name!"},
        {IDS_UNWRITABLE_PATH, "Un-writable path!"},
        {IDS_FEEDBACK_LINK, "mailto: folvex@mail.test?subject=Feedback -- "},
        {IDS_HELP_TEXT,
         "  This software helps you making a tree list file, which graphically displays the "
         "folder structure of a drive or path. The function is similar to that of the DOS "
         "command tree.\n"
         "  The advantage of Folvex to DOS command tree is:\n"
         "1. Folvex is a Windows GUI program, which has a friendly user interface.\n"
         "2. Folvex offers more options for users, such as tree level option and rules' "
         "customization.\n"
         "3. Not all Windows systems support tree.\n"
         "\n"
         "  For more detailed help,see user manual."},
        {IDS_PARSE_INT, "Please enter an integer."},
        {IDS_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
        {IDS_FILE_ERROR_BASE + 1, "An unknown error occurred while accessing %1."},
        {IDS_FILE_ERROR_BASE + 2, "%1 was not found."},
        {IDS_FILE_ERROR_BASE + 3, "%1 contains an invalid path."},
        {IDS_FILE_ERROR_BASE + 4, "%1 could not be opened because there are too many open files."},
        {IDS_FILE_ERROR_BASE + 5, "Access to %1 was denied."},
        {IDS_FILE_ERROR_BASE + 6, "An invalid file handle was associated with %1."},
        {IDS_FILE_ERROR_BASE + 7, "%1 could not be removed because it is the current directory."},
        {IDS_FILE_ERROR_BASE + 8, "%1 could not be created because the directory is full."},
        {IDS_FILE_ERROR_BASE + 9, "Seek failed on %1"},
        {IDS_FILE_ERROR_BASE + 10, "A hardware I/O error was reported while accessing %1."},
        {IDS_FILE_ERROR_BASE + 11, "A sharing violation occurred while accessing %1."},
        {IDS_FILE_ERROR_BASE + 12, "A locking violation occurred while accessing %1."},
        {IDS_FILE_ERROR_BASE + 13, "Disk full while accessing %1."},
        {IDS_FILE_ERROR_BASE + 14, "An attempt was made to access %1 past its end."},
        {IDS_FILE_ERROR_BASE + 15, "There was not enough memory to read %1."},
    };
    return table;
}

}  // namespace

bool LoadString(int id, std::string& text) {
    const auto it = Table().find(id);
    if (it == Table().end()) return false;
    text = it->second;
    return true;
}

std::string FileErrorText(int cause, const std::string& path) {
    std::string text;
    // Cause 5 gives number 61861, the access-denied text. A cause without an entry, such as 0 or
    // 16, leaves `text` empty here and takes the unknown-error text of cause 1 instead.
    if (!LoadString(IDS_FILE_ERROR_BASE + cause, text)) LoadString(IDS_FILE_ERROR_BASE + 1, text);
    // One replacement and no second search: a path that itself holds %1 goes in as it is.
    const auto at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, path);
    return text;
}

}  // namespace folvex
