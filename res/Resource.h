#pragma once

// Resource numbers: dialog templates, icons, bitmap, cursor and control ids.
// String numbers are in res/StringTable.h.

namespace folvex {

enum DialogId : int {
    IDD_PAGE_MAKE = 102,
    IDD_PAGE_SET = 105,
    IDD_PAGE_ABOUT = 106,
    IDD_PAGE_HELP = 107,
    IDD_CLONE = 131,
};

enum ImageId : int {
    IDI_ABOUT = 145,        // 32 x 32, the About page's picture
    IDI_APP = 147,          // 16 x 16, the main window's icon
    IDB_ANIMATION = 151,    // 96 x 16, six frames of 16 x 16 on pure blue
    IDC_HAND_CURSOR = 134,  // 32 x 32 pointing hand, hot spot at the fingertip
};

enum ControlId : int {
    // Main sheet.
    IDC_EXIT = 108,

    // Make page (template 102).
    IDC_FOLDER = 1000,
    IDC_BROWSE_FOLDER = 1001,
    IDC_MAKE_LIST = 1002,
    IDC_LIST_PATH = 1004,
    IDC_BROWSE_LIST = 1005,
    IDC_ALL_LEVELS = 1020,
    IDC_LIMITED_LEVELS = 1021,
    IDC_LEVELS = 1023,
    IDC_LEVELS_SPIN = 1025,
    IDC_USE_DEFAULT = 1039,
    IDC_EDIT_RULES = 1040,
    IDC_RULE_COMBO = 1044,
    IDC_FOLDER_ERROR = 1052,
    IDC_PATH_ERROR = 1053,

    // Rules page (template 105).
    IDC_RULE_NAME = 1013,
    IDC_RULE_LIST = 1014,
    IDC_ADD_RULE = 1015,
    IDC_DELETE_RULE = 1017,
    IDC_EXT_LIST = 1027,
    IDC_ADD_EXT = 1028,
    IDC_DELETE_EXT = 1029,
    IDC_EXT = 1032,
    IDC_EDIT_RULE = 1034,
    IDC_CLONE_RULE = 1035,
    IDC_PROPERTIES_GROUP = 1036,
    IDC_PRESET_GROUP = 1038,
    IDC_SAVE_EDIT = 1045,
    IDC_CANCEL_EDIT = 1046,

    // Clone dialog (template 131).
    IDC_NEW_NAME = 1037,

    // About page (template 106).
    IDC_ABOUT_ICON = 1011,
    IDC_FEEDBACK = 1047,
    IDC_DECLARATION = 1050,
    IDC_VERSION = 1051,
    IDC_SYS_VERSION = 1054,

    // Help page (template 107).
    IDC_HELP_TEXT = 1049,
    IDC_MANUAL_LINK = 1055,
};

}  // namespace folvex
