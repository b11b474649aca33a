// The dialog templates: every control with its id, kind, text, position and
// size in dialog units and the style bits that decide its behaviour, in
// template order, which is also the tab order.

#include "platform/gui/DialogTemplate.h"
#include "platform/gui/WinTypes.h"
#include "res/Resource.h"

namespace folvex {

namespace {

// WS_CHILD is 0x40000000 and WS_VISIBLE is 0x10000000, so this is 0x50000000, the base to which
// the styles below add their bits.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP starts a new group, so a text made with this also ends the group of the controls before
// it.
constexpr std::uint32_t kText = kChild | WS_GROUP | SS_LEFT;  // a left-aligned text
constexpr std::uint32_t kPushButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// There is no WS_TABSTOP, so the Tab key passes over the frame.
constexpr std::uint32_t kGroupBox = kChild | BS_GROUPBOX;
// Child, initially disabled, caption, font given: a property page.
constexpr std::uint32_t kPageStyle = 0x48C00040;
// Dialog units are measured from the dialog's font, so another face or size rescales the layout of
// all the templates here.
constexpr const char* kFace = "MS Sans Serif";

using K = ControlKind;

// Order matters beyond tabbing. UDS_AUTOBUDDY ties the spin control to the control just before it,
// so IDC_LEVELS must directly precede IDC_LEVELS_SPIN. Without UDS_SETBUDDYINT the spin control
// does not write its number into that field itself. The two radio buttons form one group because
// only the first has WS_GROUP; choosing one clears the other. The combo box's height of 53
// includes its dropped list. The empty error texts sit between a label and its field: the first
// covers 17 to 25, above the field at 27.
const DialogTemplate kMakePage = {
    IDD_PAGE_MAKE,
    "Make",
    250,
    131,
    kFace,
    8,
    kPageStyle,
    {
        {IDC_STATIC, K::Static, "Select destination folder:", 7, 7, 106, 8, kText},
        {IDC_FOLDER, K::Edit, "", 7, 27, 179, 14, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {IDC_BROWSE_FOLDER, K::PushButton, "Browse", 193, 27, 50, 14, kPushButton},
        {IDC_STATIC, K::Static, "Select list file name and path:", 7, 43, 126, 8, kText},
        {IDC_LIST_PATH, K::Edit, "", 7, 63, 179, 14,
         kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {IDC_BROWSE_LIST, K::PushButton, "Browse", 193, 63, 50, 14, kPushButton},
        {IDC_STATIC, K::GroupBox, "Options", 7, 80, 183, 44, kGroupBox},
        {IDC_ALL_LEVELS, K::RadioButton, "All levels", 13, 107, 56, 10,
         kChild | WS_GROUP | BS_AUTORADIOBUTTON},
        {IDC_LIMITED_LEVELS, K::RadioButton, "Limited levels", 79, 107, 72, 10,
         kChild | BS_AUTORADIOBUTTON},
        {IDC_LEVELS, K::Edit, "", 155, 104, 33, 14,
         kChild | WS_BORDER | WS_TABSTOP | ES_CENTER | ES_READONLY | ES_NUMBER},
        {IDC_LEVELS_SPIN, K::UpDown, "", 177, 104, 10, 14,
         kChild | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS},
        {IDC_MAKE_LIST, K::PushButton, "Make list", 193, 110, 50, 14, kPushButton},
        {IDC_USE_DEFAULT, K::CheckBox, "Use default ", 178, 44, 64, 8,
         kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE},
        {IDC_STATIC, K::Static, "Current rule:", 13, 92, 53, 8, kText},
        {IDC_EDIT_RULES, K::PushButton, "Edit rules", 193, 87, 50, 14, kPushButton},
        {IDC_RULE_COMBO, K::ComboBox, "", 69, 88, 110, 53,
         kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
        {IDC_FOLDER_ERROR, K::Static, "", 7, 17, 134, 8, kText},
        {IDC_PATH_ERROR, K::Static, "", 7, 53, 134, 8, kText},
    },
};

// The captions "Add" and "Delete" each occur twice, once for rules and once for extensions, so
// only the ids tell the buttons apart. The "*." text starts at 194 and is 9 wide, ending at 203
// where the IDC_EXT field begins, so the two read as one pattern; move them together.
const DialogTemplate kSetPage = {
    IDD_PAGE_SET,
    "Rules",
    250,
    130,
    kFace,
    8,
    kPageStyle,
    {
        {IDC_PRESET_GROUP, K::GroupBox, "Preset rules", 7, 7, 128, 115, 0x50000007},
        {IDC_RULE_NAME, K::Edit, "", 10, 18, 80, 14, 0x50810084},
        {IDC_ADD_RULE, K::PushButton, "Add", 93, 19, 39, 14, 0x50010000},
        {IDC_DELETE_RULE, K::PushButton, "Delete", 93, 38, 39, 14, 0x50010000},
        {IDC_RULE_LIST, K::ListBox, "", 10, 36, 80, 85, 0x50A10101},
        {IDC_PROPERTIES_GROUP, K::GroupBox, "Rule's properties", 138, 7, 105, 115, 0x50000007},
        {IDC_EXT, K::Edit, "", 203, 19, 34, 12, 0x508110D4},
        {IDC_ADD_EXT, K::PushButton, "Add", 193, 41, 45, 14, 0x50010000},
        {IDC_DELETE_EXT, K::PushButton, "Delete", 193, 59, 45, 14, 0x50010000},
        {IDC_EXT_LIST, K::ListBox, "", 141, 17, 46, 104, 0x50A10109},
        {IDC_STATIC, K::Static, "*.", 194, 23, 9, 8, 0x50020000},
        {IDC_EDIT_RULE, K::PushButton, "Edit", 93, 57, 39, 14, 0x50010000},
        {IDC_CLONE_RULE, K::PushButton, "Clone", 93, 76, 39, 14, 0x50010000},
        {IDC_SAVE_EDIT, K::PushButton, "Save", 193, 77, 45, 14, 0x50010000},
        {IDC_CANCEL_EDIT, K::PushButton, "Cancel", 193, 95, 45, 14, 0x50010000},
    },
};

// The icon entry alone goes on past the style, with an extended style and the icon's id.
// SS_NOPREFIX lets an ampersand in the version text show as it is instead of underlining the next
// letter. IDC_SYS_VERSION starts at 17 and is 23 high, so it ends at 40, just above the version
// line at 41; a taller text would be cut off.
const DialogTemplate kAboutPage = {
    IDD_PAGE_ABOUT,
    "About",
    250,
    130,
    kFace,
    8,
    kPageStyle,
    {
        {IDC_ABOUT_ICON, K::Static, "", 7, 7, 20, 20, kChild | SS_ICON, WS_EX_DLGMODALFRAME,
         IDI_ABOUT},
        {IDC_VERSION, K::Static, "Folvex version", 7, 41, 119, 8, kText | SS_NOPREFIX},
        {IDC_STATIC, K::Static, "Copyright (C) 2026 Folvex team", 7, 54, 119, 8, kText},
        {IDC_STATIC, K::Static, "All rights reserved.", 7, 67, 81, 8, kText},
        {IDC_STATIC, K::Static, "Written by the Folvex developers", 7, 80, 129, 8, kText},
        {IDC_FEEDBACK, K::Static, "Email: folvex@mail.test", 7, 106, 89, 8, kText},
        {IDC_STATIC, K::Static, "Your sugestions are expected.", 7, 93, 117, 8, kText},
        {IDC_DECLARATION, K::Static, "Static", 169, 7, 74, 115, kText | WS_BORDER},
        {IDC_SYS_VERSION, K::Static, "Systemversion", 39, 17, 114, 23, kText},
        {IDC_STATIC, K::Static, "Your OS version:", 39, 7, 65, 8, kText},
    },
};

// The link is a static text, not a button, and has no WS_TABSTOP, so Tab does not reach it.
// SS_CENTERIMAGE centres its single line vertically in the 15 units. The help text ends at 111,
// two units above it.
const DialogTemplate kHelpPage = {
    IDD_PAGE_HELP,
    "Help",
    250,
    130,
    kFace,
    8,
    kPageStyle,
    {
        {IDC_HELP_TEXT, K::Static, "Static", 7, 7, 236, 104, kText | WS_BORDER},
        {IDC_MANUAL_LINK, K::Static, "View User Manual", 7, 113, 236, 15,
         kChild | WS_GROUP | WS_BORDER | SS_CENTER | SS_CENTERIMAGE},
    },
};

// This one has a style of its own instead of kPageStyle. IDOK and IDCANCEL must stay as the button
// ids, because the dialog manager sends them for Enter and Esc. The name field comes last, so in
// tab order it follows both buttons.
const DialogTemplate kCloneDialog = {
    IDD_CLONE,
    "Clone a rule",
    152,
    46,
    kFace,
    8,
    0x80C800C0,
    {
        {IDOK, K::PushButton, "OK", 95, 7, 50, 14, 0x50010001},
        {IDCANCEL, K::PushButton, "Cancel", 95, 24, 50, 14, 0x50010000},
        {IDC_STATIC, K::Static, "Enter a new name:", 8, 8, 69, 8, 0x50020000},
        {IDC_NEW_NAME, K::Edit, "", 8, 24, 63, 14, 0x50810080},
    },
};

}  // namespace

// Gives the template with this id, or nullptr when there is none, which callers must check. The
// result points to a constant that lives as long as the program and must not be freed. A new
// template is found only once it is added to this list, and its id must differ from the others,
// since the first match is returned.
const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate* tmpl :
         {&kMakePage, &kSetPage, &kAboutPage, &kHelpPage, &kCloneDialog})
        if (tmpl->id == id) return tmpl;
    return nullptr;
}

}  // namespace folvex
