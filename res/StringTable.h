#pragma once

#include <string>

namespace folvex {

// String resources by number. Numbers 61856 and up are the file-error texts,
// 61856 plus the file layer's cause, with %1 standing for the file's path.
enum StringId : int {
    IDS_PROGRAM_NAME = 102,
    IDS_SHEET_CAPTION = 103,
    IDS_TITLE = 111,
    IDS_ILLEGAL_PATH = 112,
    IDS_UNWRITABLE_PATH = 113,
    IDS_FEEDBACK_LINK = 114,
    IDS_HELP_TEXT = 115,
    IDS_PARSE_INT = 61712,
    IDS_PARSE_INT_RANGE = 61713,
    IDS_FILE_ERROR_BASE = 61856,
};

// False, with `text` unchanged, when the table holds no such string.
bool LoadString(int id, std::string& text);

// The file-error text for `cause` with `path` in place of %1.
std::string FileErrorText(int cause, const std::string& path);

}  // namespace folvex
