// Resource numbers of the Windows window: dialog templates, controls,
// pictures. Read by the resource compiler and by the C++ code.
#pragma once

// Dialog templates.
#define IDD_PAGE_MAKE 102
#define IDD_PAGE_SET 105
#define IDD_PAGE_ABOUT 106
#define IDD_PAGE_HELP 107
#define IDD_CLONE 131

// Pictures.
#define IDC_HAND_CURSOR 134
#define IDI_ABOUT 145
#define IDI_APP 147
#define IDB_ANIMATION 151

// Make page.
#define IDC_FOLDER 1000
#define IDC_BROWSE_FOLDER 1001
#define IDC_MAKE_LIST 1002
#define IDC_LIST_PATH 1004
#define IDC_BROWSE_LIST 1005
#define IDC_ALL_LEVELS 1020
#define IDC_LIMITED_LEVELS 1021
#define IDC_LEVELS 1023
#define IDC_LEVELS_SPIN 1025
#define IDC_USE_DEFAULT 1039
#define IDC_EDIT_RULES 1040
#define IDC_RULE_COMBO 1044
#define IDC_FOLDER_ERROR 1052
#define IDC_PATH_ERROR 1053

// Rules page.
#define IDC_RULE_NAME 1013
#define IDC_RULE_LIST 1014
#define IDC_ADD_RULE 1015
#define IDC_DELETE_RULE 1017
#define IDC_EXT_LIST 1027
#define IDC_ADD_EXT 1028
#define IDC_DELETE_EXT 1029
#define IDC_EXT 1032
#define IDC_EDIT_RULE 1034
#define IDC_CLONE_RULE 1035
#define IDC_GROUP_PROPERTIES 1036
#define IDC_GROUP_PRESET 1038
#define IDC_SAVE_EDIT 1045
#define IDC_CANCEL_EDIT 1046

// Clone dialog.
#define IDC_NEW_NAME 1037

// About page.
#define IDC_ABOUT_ICON 1011
#define IDC_FEEDBACK 1047
#define IDC_DECLARATION 1050
#define IDC_VERSION 1051
#define IDC_SYS_VERSION 1054

// Help page.
#define IDC_HELP_TEXT 1049
#define IDC_MANUAL_LINK 1055

// The sheet's Exit button, and the catalog window's button before it.
#define IDC_EXIT 108
#define IDC_CATALOG 109

// The sheet's status line under the pages.
#define IDC_STATUS_TEXT 1060
#define IDC_STATUS_TEXT2 1064
#define IDC_STATUS_STOP 1061
#define IDC_STATUS_OPEN 1062
#define IDC_STATUS_SHOW 1063
