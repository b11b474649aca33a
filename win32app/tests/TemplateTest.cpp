// The dialog templates compiled into the program, read back from its
// resources: every control's id, class, text, place, size and style, in
// template order (which is the tab order), against the pages' tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/WinText.h"
#include "win32app/WinApi.h"
#include "win32app/resource.h"

namespace folvex::win32::test {

namespace {

// Reads the dialog templates out of the running program's own resources and compares them with
// tables written out by hand. LoadTemplate finds a resource and walks its packed bytes with a
// Reader, filling a Template with the header and one Control for each item. The reads have to
// follow the binary layout exactly, since one field skipped or read at the wrong size shifts
// everything behind it. The parameterised test runs once for each row of kTemplates, checking the
// header first and then the controls by position, so two controls in swapped order fail as well.
struct Control {
    // -1 marks a control that no code looks up, such as a plain label.
    int id;
    std::string className;
    std::string text;
    // In dialog units, which scale with the dialog's font, not in pixels.
    int x, y, cx, cy;
    std::uint32_t style;
    // Zero by default so that the tables can leave it out; only the icon on the About page gives
    // one.
    std::uint32_t exStyle = 0;

    // Compares every member, the extended style included, so a field added to the struct is
    // checked without further work.
    bool operator==(const Control&) const = default;
};

// Lets the test framework print a readable control when a comparison fails instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Control& c) {
    // Eight hex digits and a terminator take nine of the sixteen characters.
    char style[16];
    std::snprintf(style, sizeof style, "%08X", c.style);
    return out << "{" << c.id << ", " << c.className << ", \"" << c.text << "\", " << c.x << ","
               << c.y << " " << c.cx << "x" << c.cy << ", 0x" << style << ", ex " << c.exStyle
               << "}";
}

// The defaults are what a missing resource yields: zero sizes and no controls.
struct Template {
    std::uint32_t style = 0;
    int cx = 0, cy = 0;
    std::string caption;
    std::string font;
    int pointSize = 0;
    std::vector<Control> controls;
};

// A cursor over the template's bytes: each read moves it past what it returned, so the order of
// calls is the layout. It holds no length, and the caller has to read only as much as the
// template's own counts announce.
class Reader {
  public:
    explicit Reader(const std::uint8_t* at) : m_at(at) {}
    std::uint16_t Word() {
        std::uint16_t w;
        // Copied byte by byte, so the read does not depend on how the address is aligned.
        std::memcpy(&w, m_at, 2);
        m_at += 2;
        return w;
    }
    std::uint32_t Dword() {
        std::uint32_t d;
        std::memcpy(&d, m_at, 4);
        m_at += 4;
        return d;
    }
    // Signed on purpose: the stored word 0xFFFF becomes -1, the id the tables use for plain
    // labels.
    short Short() { return static_cast<short>(Word()); }
    // A string, or 0xFFFF and an ordinal, written "#n".
    std::string SzOrOrd() {
        // The first word decides: 0xFFFF announces an ordinal in the next word, 0 is an empty
        // string, anything else is already the first character.
        std::uint16_t first = Word();
        if (first == 0xFFFF) return "#" + std::to_string(Word());
        std::wstring text;
        // The loop also reads the terminator, so the cursor ends up behind it: "OK" takes three
        // words, O, K and 0.
        for (; first != 0; first = Word()) text += static_cast<wchar_t>(first);
        return WideToUtf8(text);
    }
    // Moves to the next multiple of four counted from the template's start, not from address zero:
    // offset 70 becomes 72, and 72 stays.
    void AlignDword(const std::uint8_t* base) {
        while ((m_at - base) % 4 != 0) ++m_at;
    }
    const std::uint8_t* At() const { return m_at; }
    void Skip(std::size_t n) { m_at += n; }

  private:
    const std::uint8_t* m_at;
};

// Predefined classes by their atoms; named ones without regard to case, as
// the window manager finds them.
std::string ClassName(const std::string& raw) {
    // SzOrOrd writes ordinals in decimal, so the atom 0x0080 arrives as "#128".
    if (raw == "#128") return "button";
    if (raw == "#129") return "edit";
    if (raw == "#130") return "static";
    if (raw == "#131") return "listbox";
    if (raw == "#133") return "combobox";
    // An ordinal not listed above passes through unchanged, and a name such as "Button" becomes
    // "button", so both ways of naming a class compare equal.
    std::string lower = raw;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

Template LoadTemplate(int id) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    // Type 5 is RT_DIALOG, given as a number to suit the wide call.
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));
    // An unknown id gives an empty template, and the test then fails on its comparisons instead of
    // reading through a null pointer.
    if (found == nullptr) return {};
    // The bytes belong to the loaded module and stay valid while it runs, so nothing is released
    // here.
    const auto* base =
        static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, found)));
    Reader read(base);
    Template t;
    t.style = read.Dword();
    // Not compared, but it has to be read to get to the fields behind it; the same goes for the
    // position, the menu and the class below.
    read.Dword();  // extended style
    const int count = read.Word();
    read.Short();
    read.Short();
    t.cx = read.Short();
    t.cy = read.Short();
    read.SzOrOrd();  // menu
    read.SzOrOrd();  // class
    t.caption = read.SzOrOrd();
    // Size and font name are stored only when this bit is set. Reading them without it would eat
    // into the first control.
    if (t.style & DS_SETFONT) {
        t.pointSize = read.Word();
        t.font = read.SzOrOrd();
    }
    for (int i = 0; i < count; ++i) {
        // Each control starts on a four-byte boundary, while the strings before it may end two
        // bytes short of one.
        read.AlignDword(base);
        Control c;
        c.style = read.Dword();
        c.exStyle = read.Dword();
        c.x = read.Short();
        c.y = read.Short();
        c.cx = read.Short();
        c.cy = read.Short();
        c.id = read.Short();
        c.className = ClassName(read.SzOrOrd());
        // For a static control showing an icon this is an ordinal: the About page's icon reads as
        // "#145".
        c.text = read.SzOrOrd();
        // The word with the count of extra bytes is present in every control, even when it is 0
        // and nothing is skipped.
        read.Skip(read.Word());
        t.controls.push_back(c);
    }
    return t;
}

// One table row: the resource to load and what should be found in it.
struct Expected {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    int id;
    std::uint32_t style;
    int cx, cy;
    const char* caption;
    std::vector<Control> controls;
};

constexpr std::uint32_t kPageStyle = 0x48C00040;  // child, disabled, caption, font given
constexpr std::uint32_t kButton = 0x50010000;     // push button, tab stop
constexpr std::uint32_t kLabel = 0x50020000;      // left-aligned static
constexpr std::uint32_t kGroup = 0x50000007;

// The controls stand in template order, not in their order on the page. On Make, "Use default " at
// height 44 comes after "Make list" at height 110, and sorting the rows by place would fail the
// test. Texts are exact too, down to that trailing blank.
const Expected kTemplates[] = {
    {"Make",
     IDD_PAGE_MAKE,
     kPageStyle,
     250,
     131,
     "Make",
     {
         {-1, "static", "Select destination folder:", 7, 7, 106, 8, kLabel},
         {IDC_FOLDER, "edit", "", 7, 27, 179, 14, 0x50810080},
         {IDC_BROWSE_FOLDER, "button", "Browse", 193, 27, 50, 14, kButton},
         {-1, "static", "Select list file name and path:", 7, 43, 126, 8, kLabel},
         {IDC_LIST_PATH, "edit", "", 7, 63, 179, 14, 0x50810080},
         {IDC_BROWSE_LIST, "button", "Browse", 193, 63, 50, 14, kButton},
         {-1, "button", "Options", 7, 80, 183, 44, kGroup},
         // Starts the radio group; neither radio button is a tab stop.
         {IDC_ALL_LEVELS, "button", "All levels", 13, 107, 56, 10, 0x50020009},
         {IDC_LIMITED_LEVELS, "button", "Limited levels", 79, 107, 72, 10, 0x50000009},
         // Border, tab stop, read-only, digits only, centred.
         {IDC_LEVELS, "edit", "", 155, 104, 33, 14, 0x50812801},
         // Right of its buddy, the control before it; arrow keys; it does
         // not write the buddy's text.
         {IDC_LEVELS_SPIN, "msctls_updown32", "", 177, 104, 10, 14, 0x50000034},
         {IDC_MAKE_LIST, "button", "Make list", 193, 110, 50, 14, kButton},
         {IDC_USE_DEFAULT, "button", "Use default ", 178, 44, 64, 8, 0x50012003},
         {-1, "static", "Current rule:", 13, 92, 53, 8, kLabel},
         {IDC_EDIT_RULES, "button", "Edit rules", 193, 87, 50, 14, kButton},
         {IDC_RULE_COMBO, "combobox", "", 69, 88, 110, 53, 0x50210003},
         {IDC_FOLDER_ERROR, "static", "", 7, 17, 134, 8, kLabel},
         {IDC_PATH_ERROR, "static", "", 7, 53, 134, 8, kLabel},
     }},
    {"Rules",
     IDD_PAGE_SET,
     kPageStyle,
     250,
     130,
     "Rules",
     {
         {IDC_GROUP_PRESET, "button", "Preset rules", 7, 7, 128, 115, kGroup},
         {IDC_RULE_NAME, "edit", "", 10, 18, 80, 14, 0x50810084},
         {IDC_ADD_RULE, "button", "Add", 93, 19, 39, 14, kButton},
         {IDC_DELETE_RULE, "button", "Delete", 93, 38, 39, 14, kButton},
         {IDC_RULE_LIST, "listbox", "", 10, 36, 80, 85, 0x50A10101},
         {IDC_GROUP_PROPERTIES, "button", "Rule's properties", 138, 7, 105, 115, kGroup},
         {IDC_EXT, "edit", "", 203, 19, 34, 12, 0x508110D4},
         {IDC_ADD_EXT, "button", "Add", 193, 41, 45, 14, kButton},
         {IDC_DELETE_EXT, "button", "Delete", 193, 59, 45, 14, kButton},
         {IDC_EXT_LIST, "listbox", "", 141, 17, 46, 104, 0x50A10109},
         {-1, "static", "*.", 194, 23, 9, 8, kLabel},
         {IDC_EDIT_RULE, "button", "Edit", 93, 57, 39, 14, kButton},
         {IDC_CLONE_RULE, "button", "Clone", 93, 76, 39, 14, kButton},
         {IDC_SAVE_EDIT, "button", "Save", 193, 77, 45, 14, kButton},
         {IDC_CANCEL_EDIT, "button", "Cancel", 193, 95, 45, 14, kButton},
     }},
    {"About",
     IDD_PAGE_ABOUT,
     kPageStyle,
     250,
     130,
     "About",
     {
         {IDC_ABOUT_ICON, "static", "#145", 7, 7, 20, 20, 0x50000003, WS_EX_DLGMODALFRAME},
         {IDC_VERSION, "static", "Folvex version", 7, 41, 119, 8, 0x50020080},
         {-1, "static", "Copyright (C) 2026 Folvex team", 7, 54, 119, 8, kLabel},
         {-1, "static", "All rights reserved.", 7, 67, 81, 8, kLabel},
         {-1, "static", "Written by the Folvex developers", 7, 80, 129, 8, kLabel},
         {IDC_FEEDBACK, "static", "Email: folvex@mail.test", 7, 106, 89, 8, kLabel},
         {-1, "static", "Your sugestions are expected.", 7, 93, 117, 8, kLabel},
         {IDC_DECLARATION, "static", "Static", 169, 7, 74, 115, 0x50820000},
         {IDC_SYS_VERSION, "static", "Systemversion", 39, 17, 114, 23, kLabel},
         {-1, "static", "Your OS version:", 39, 7, 65, 8, kLabel},
     }},
    {"Help",
     IDD_PAGE_HELP,
     kPageStyle,
     250,
     130,
     "Help",
     {
         {IDC_HELP_TEXT, "static", "Static", 7, 7, 236, 104, 0x50820000},
         // Centred both ways, with a border.
         {IDC_MANUAL_LINK, "static", "View User Manual", 7, 113, 236, 15, 0x50820201},
     }},
    {"Clone",
     IDD_CLONE,
     0x80C800C0,
     152,
     46,
     "Clone a rule",
     {
         {IDOK, "button", "OK", 95, 7, 50, 14, 0x50010001},
         {IDCANCEL, "button", "Cancel", 95, 24, 50, 14, kButton},
         {-1, "static", "Enter a new name:", 8, 8, 69, 8, kLabel},
         {IDC_NEW_NAME, "edit", "", 8, 24, 63, 14, 0x50810080},
     }},
};

class TemplateTest : public ::testing::TestWithParam<Expected> {};

TEST_P(TemplateTest, ControlsAsThePageTables) {
    const Expected& expected = GetParam();
    const Template loaded = LoadTemplate(expected.id);
    EXPECT_EQ(loaded.style, expected.style);
    EXPECT_EQ(loaded.cx, expected.cx);
    EXPECT_EQ(loaded.cy, expected.cy);
    EXPECT_EQ(loaded.caption, expected.caption);
    // The same font for all five dialogs, so it is not part of the rows. Each expected style
    // contains the DS_SETFONT bit, 0x40, without which the name would stay empty.
    EXPECT_EQ(loaded.font, "MS Sans Serif");
    EXPECT_EQ(loaded.pointSize, 8);
    // Asserted, because the loop below uses one index for both lists and must not run when their
    // lengths differ.
    ASSERT_EQ(loaded.controls.size(), expected.controls.size());
    for (std::size_t i = 0; i < expected.controls.size(); ++i)
        EXPECT_EQ(loaded.controls[i], expected.controls[i]) << "control " << i;
}

// Names each case after its row, as in Dialogs/TemplateTest.ControlsAsThePageTables/Make, so a
// failure tells which dialog is meant.
INSTANTIATE_TEST_SUITE_P(Dialogs, TemplateTest, ::testing::ValuesIn(kTemplates),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace

}  // namespace folvex::win32::test
