#pragma once

// Numbers shared by the dialog templates, the pages and the framework layer.
// They keep the values of the desktop API the program was designed on, so a
// template reads like its resource script and a page like its message table.

#include <cstdint>

namespace folvex {

using COLORREF = std::uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Dialog results and the standard command ids.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
    IDHELP = 9,
    ID_APPLY_NOW = 0x3021,
    IDC_STATIC = -1,
};

// Message box types: buttons in the low nibble, icon in the next one.
enum : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_TYPEMASK = 0x0F,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0xF0,
};

// Window styles.
enum : std::uint32_t {
    WS_CHILD = 0x40000000,
    WS_VISIBLE = 0x10000000,
    WS_DISABLED = 0x08000000,
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_VSCROLL = 0x00200000,
    WS_HSCROLL = 0x00100000,
    WS_SYSMENU = 0x00080000,
    WS_GROUP = 0x00020000,
    WS_TABSTOP = 0x00010000,
    WS_POPUP = 0x80000000,
    WS_EX_DLGMODALFRAME = 0x00000001,
};

// Static control styles.
enum : std::uint32_t {
    SS_LEFT = 0x0000,
    SS_CENTER = 0x0001,
    SS_RIGHT = 0x0002,
    SS_ICON = 0x0003,
    SS_TYPEMASK = 0x001F,
    SS_NOPREFIX = 0x0080,
    SS_NOTIFY = 0x0100,
    SS_CENTERIMAGE = 0x0200,
};

// Button styles.
enum : std::uint32_t {
    BS_PUSHBUTTON = 0x0000,
    BS_DEFPUSHBUTTON = 0x0001,
    BS_AUTOCHECKBOX = 0x0003,
    BS_GROUPBOX = 0x0007,
    BS_AUTORADIOBUTTON = 0x0009,
    BS_TYPEMASK = 0x000F,
    BS_MULTILINE = 0x2000,
};

// Edit control styles.
enum : std::uint32_t {
    ES_LEFT = 0x0000,
    ES_CENTER = 0x0001,
    ES_MULTILINE = 0x0004,
    ES_LOWERCASE = 0x0010,
    ES_AUTOVSCROLL = 0x0040,
    ES_AUTOHSCROLL = 0x0080,
    ES_READONLY = 0x0800,
    ES_WANTRETURN = 0x1000,
    ES_NUMBER = 0x2000,
};

// List box, combo box and up-down control styles.
enum : std::uint32_t {
    LBS_NOTIFY = 0x0001,
    LBS_MULTIPLESEL = 0x0008,
    LBS_NOINTEGRALHEIGHT = 0x0100,
    CBS_DROPDOWNLIST = 0x0003,
    UDS_ALIGNRIGHT = 0x0004,
    UDS_AUTOBUDDY = 0x0010,
    UDS_ARROWKEYS = 0x0020,
};

// Control notification codes, delivered to the parent's message table.
enum : int {
    BN_CLICKED = 0,
    LBN_SELCHANGE = 1,
    CBN_SELCHANGE = 1,
    EN_CHANGE = 0x0300,
    EN_UPDATE = 0x0400,
};

// List and combo box results.
enum : int {
    LB_ERR = -1,
    CB_ERR = -1,
};

// ShowWindow commands.
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOW = 5,
};

// Scroll codes of the vertical scroll notification.
enum : unsigned {
    SB_THUMBPOSITION = 4,
    SB_ENDSCROLL = 8,
};

// System menu commands and item flags.
enum : unsigned {
    SC_MOVE = 0xF010,
    SC_CLOSE = 0xF060,
    MF_BYCOMMAND = 0x0000,
    MF_ENABLED = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
};

// Property sheet header flags.
enum : std::uint32_t {
    PSH_HASHELP = 0x0200,
    PSH_NOAPPLYNOW = 0x0080,
};

// System colours.
enum : int {
    COLOR_WINDOWTEXT = 8,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_BTNHIGHLIGHT = 20,
};

// The help command and the context of a help request.
enum : unsigned {
    ID_HELP = 0xE146,
    HELP_CONTEXT = 0x0001,
};

}  // namespace folvex
