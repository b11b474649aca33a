// The Make page as a user meets it before a list is made: the checks of
// "Make list" with their messages and focus, the error labels, the derived
// list-file path, both Browse buttons, the level options, the typing filter
// of the path fields, and the settings the page keeps.

#include <QComboBox>
#include <QFileInfo>
#include <QRadioButton>
#include <string>
#include <vector>

#include "gui/MakePageFixture.h"
#include "platform/gui/ControlWidgets.h"
#include "platform/gui/WinTypes.h"

namespace folvex::test {
namespace {

std::string Expand(const std::string& text, const std::string& dir) {
    std::string out = text;
    for (auto at = out.find('$'); at != std::string::npos; at = out.find('$', at + dir.size()))
        out.replace(at, 1, dir);
    return out;
}

// ---------------------------------------------------------------------------
// "Make list": each check in its order, its message and where the focus goes.

struct CheckCase {
    const char* name;
    const char* folder;    // "$" is the test's folder
    const char* listPath;  // typed with "Use default " off
    int rule;              // -1: none chosen
    const char* message;
    int focus;
    bool selectsAll;  // the focused edit has all its text selected
};

// Each row also fails a later check, so the row's message shows that the
// checks run in their order and stop at the first failure.
const CheckCase kChecks[] = {
    {"BothEmptyReportsFolderFirst", "", "", 0, "Please select a folder first.", IDC_BROWSE_FOLDER,
     false},
    {"ListPathEmpty", "$/missing", "", -1, "Please specify the list file path and name.",
     IDC_BROWSE_LIST, false},
    {"FolderRefused", "rel/tree", "rel.txt", -1, "Invalid path!", IDC_FOLDER, true},
    {"FolderWithDoubleSlash", "$//tree", "$/out.txt", 0, "Invalid path!", IDC_FOLDER, true},
    {"ListPathRefused", "$/missing", "out.txt", -1, "Invalid file path!", IDC_LIST_PATH, true},
    {"ListPathOnReadOnlyDrive", "$/tree", "$/ro/out.txt", 0, "Invalid file path!", IDC_LIST_PATH,
     true},
    {"NoRule", "$/missing", "$/out.txt", -1, "Please select a rule first.", IDC_RULE_COMBO, false},
    {"FolderMissing", "$/missing", "$/tree", 0, "The folder does not exists.", IDC_FOLDER, true},
    {"FolderIsAFile", "$/tree/a.txt", "$/out.txt", 1, "The folder does not exists.", IDC_FOLDER,
     true},
};

class MakeListCheckTest : public MakePageFixture,
                          public ::testing::WithParamInterface<CheckCase> {};

TEST_P(MakeListCheckTest, ShowsItsMessageAndFocusesItsControl) {
    const CheckCase& row = GetParam();
    MakeFolder(m_dir / "tree");
    WriteFile(m_dir / "tree/a.txt", "a");
    UseFakeDrives();
    Show();
    SetUseDefault(false);
    Type(IDC_FOLDER, Expand(row.folder, m_dir.path()));
    Type(IDC_LIST_PATH, Expand(row.listPath, m_dir.path()));
    if (row.rule >= 0) ChooseRule(row.rule);
    m_seam.Clear();

    Click(IDC_MAKE_LIST);

    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, row.message);
    EXPECT_EQ(messages[0].caption, AfxGetAppName());
    EXPECT_EQ(messages[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(Focused(), Control(row.focus));
    if (row.selectsAll) {
        QLineEdit* edit = Edit(row.focus);
        EXPECT_FALSE(edit->text().isEmpty());
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
    // Nothing was started.
    EXPECT_EQ(Page().GetAnimationTimer(), 0u);
    EXPECT_TRUE(Enabled(IDC_MAKE_LIST));
    EXPECT_TRUE(ExitEnabled());
    EXPECT_TRUE(CloseEnabled());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_dir / "out.txt")));
}

INSTANTIATE_TEST_SUITE_P(Checks, MakeListCheckTest, ::testing::ValuesIn(kChecks),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Error labels.

using MakePageTest = MakePageFixture;

TEST_F(MakePageTest, ErrorLabelsFollowTheTyping) {
    UseFakeDrives();
    Show();
    EXPECT_EQ(Text(IDC_FOLDER_ERROR), "");

    Type(IDC_FOLDER, "r");
    EXPECT_EQ(Text(IDC_FOLDER_ERROR), "Illegal path name!");
    Clear(IDC_FOLDER);
    EXPECT_EQ(Text(IDC_FOLDER_ERROR), "") << "an empty folder is no error for the label";
    Type(IDC_FOLDER, m_dir / "ro/disc");
    EXPECT_EQ(Text(IDC_FOLDER_ERROR), "") << "a folder may be on a read-only drive";

    SetUseDefault(false);
    Retype(IDC_LIST_PATH, "x");
    EXPECT_EQ(Text(IDC_PATH_ERROR), "Illegal path name!");
    Retype(IDC_LIST_PATH, m_dir / "ro/list.txt");
    EXPECT_EQ(Text(IDC_PATH_ERROR), "Un-writable path!");
    Retype(IDC_LIST_PATH, m_dir / "list.txt");
    EXPECT_EQ(Text(IDC_PATH_ERROR), "");
    Retype(IDC_LIST_PATH, m_dir / "a//list.txt");
    EXPECT_EQ(Text(IDC_PATH_ERROR), "Illegal path name!");
    Clear(IDC_LIST_PATH);
    EXPECT_EQ(Text(IDC_PATH_ERROR), "");
}

// The exchange that shows a browsed path sends no change notification, so
// the labels keep what they showed until the next typing or switch.
TEST_F(MakePageTest, ErrorLabelsDoNotFollowABrowse) {
    Show();
    SetUseDefault(false);
    Type(IDC_FOLDER, "rel");
    Type(IDC_LIST_PATH, "rel");
    ASSERT_EQ(Text(IDC_FOLDER_ERROR), "Illegal path name!");
    ASSERT_EQ(Text(IDC_PATH_ERROR), "Illegal path name!");

    m_seam.AnswerFolder(m_dir / "data");
    Click(IDC_BROWSE_FOLDER);
    m_seam.AnswerSaveAs(m_dir / "list.txt");
    Click(IDC_BROWSE_LIST);
    EXPECT_EQ(Text(IDC_FOLDER), m_dir / "data");
    EXPECT_EQ(Text(IDC_LIST_PATH), m_dir / "list.txt");
    EXPECT_EQ(Text(IDC_FOLDER_ERROR), "Illegal path name!");
    EXPECT_EQ(Text(IDC_PATH_ERROR), "Illegal path name!");

    Type(IDC_FOLDER, "2");
    EXPECT_EQ(Text(IDC_FOLDER_ERROR), "");
    EXPECT_EQ(Text(IDC_PATH_ERROR), "Illegal path name!");
    Click(IDC_USE_DEFAULT);
    EXPECT_EQ(Text(IDC_PATH_ERROR), "");
}

// ---------------------------------------------------------------------------
// "Use default ".

TEST_F(MakePageTest, UseDefaultDerivesThePathWhileTypingAndOnRuleChange) {
    AddUserRule("Web [html]", {"html"});
    UseFakeDrives();
    Show();
    ASSERT_TRUE(UseDefaultChecked());
    EXPECT_TRUE(Edit(IDC_LIST_PATH)->isReadOnly());
    EXPECT_FALSE(Enabled(IDC_BROWSE_LIST));
    ChooseRule(0);

    // A folder the path check refuses leaves the list path as it is.
    Type(IDC_FOLDER, "x");
    EXPECT_EQ(Text(IDC_LIST_PATH), "");
    Clear(IDC_FOLDER);
    EXPECT_EQ(Text(IDC_LIST_PATH), "");

    // Every character that leaves an accepted path rewrites it.
    const std::string folder = m_dir / "data/";
    std::string typed;
    for (const char c : folder) {
        Type(IDC_FOLDER, std::string(1, c));
        typed += c;
        std::string base = typed;
        while (!base.empty() && base.back() == '/') base.pop_back();
        if (base.empty()) base = "/root";
        ASSERT_EQ(Text(IDC_LIST_PATH), ListName(base, "All Dirs and Files")) << "after " << typed;
    }

    ChooseRule(1);
    EXPECT_EQ(Text(IDC_LIST_PATH), ListName(m_dir / "data", "Dirs Only"));
    ChooseRule(2);
    EXPECT_EQ(Text(IDC_LIST_PATH), ListName(m_dir / "data", "Web [html]"));

    // A folder on a read-only drive lists onto the desktop, named after the
    // volume and the folder's path below it.
    Retype(IDC_FOLDER, m_dir / "ro/Photos/2002");
    EXPECT_EQ(Text(IDC_LIST_PATH),
              m_desktop + "/" + ListName("[HOLIDAY]_Photos_2002", "Web [html]"));
    EXPECT_EQ(Page().GetDesktop(), m_desktop);

    // Switched off, the derived path stays in the field, now editable; the
    // folder no longer rewrites it.
    SetUseDefault(false);
    EXPECT_FALSE(Edit(IDC_LIST_PATH)->isReadOnly());
    EXPECT_TRUE(Enabled(IDC_BROWSE_LIST));
    Retype(IDC_FOLDER, m_dir / "other");
    EXPECT_EQ(Text(IDC_LIST_PATH),
              m_desktop + "/" + ListName("[HOLIDAY]_Photos_2002", "Web [html]"));
    // Switched on again, it is derived at once.
    SetUseDefault(true);
    EXPECT_EQ(Text(IDC_LIST_PATH), ListName(m_dir / "other", "Web [html]"));
    EXPECT_TRUE(Edit(IDC_LIST_PATH)->isReadOnly());
}

TEST_F(MakePageTest, RuleNameAbsentWithoutAChosenRule) {
    Show();
    Type(IDC_FOLDER, m_dir / "data");
    EXPECT_EQ(Text(IDC_LIST_PATH), ListName(m_dir / "data", "Rule name absent"));
}

// ---------------------------------------------------------------------------
// The folder "Browse".

TEST_F(MakePageTest, BrowseFolderOpensAtTheFolderAndTakesTheChoice) {
    Show();
    ChooseRule(1);
    Type(IDC_FOLDER, m_dir / "old");

    m_seam.AnswerFolder(m_dir / "data");
    Click(IDC_BROWSE_FOLDER);
    const auto requests = m_seam.RequestsOf(RecordingSeam::Request::browseFolder);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Select the destination folder");
    EXPECT_EQ(requests[0].flags, 5u);
    EXPECT_EQ(requests[0].fileName, m_dir / "old") << "the picker opens at the folder";
    EXPECT_EQ(Text(IDC_FOLDER), m_dir / "data");
    EXPECT_EQ(Text(IDC_LIST_PATH), ListName(m_dir / "data", "Dirs Only"));

    // Cancel changes nothing.
    Click(IDC_BROWSE_FOLDER);
    EXPECT_EQ(m_seam.RequestsOf(RecordingSeam::Request::browseFolder).size(), 2u);
    EXPECT_EQ(Text(IDC_FOLDER), m_dir / "data");
    EXPECT_EQ(Text(IDC_LIST_PATH), ListName(m_dir / "data", "Dirs Only"));

    // Without "Use default " the list path is left alone.
    SetUseDefault(false);
    m_seam.AnswerFolder(m_dir / "new");
    Click(IDC_BROWSE_FOLDER);
    EXPECT_EQ(Text(IDC_FOLDER), m_dir / "new");
    EXPECT_EQ(Text(IDC_LIST_PATH), ListName(m_dir / "data", "Dirs Only"));
}

// ---------------------------------------------------------------------------
// The list-file "Browse": the proposed name and the chosen one end in ".txt"
// exactly, case counting.

TEST_F(MakePageTest, BrowseListFileKeepsTheTxtRules) {
    struct Row {
        const char* current;
        const char* proposed;
        std::optional<std::string> chosen;  // nothing: cancelled
        const char* result;
    };
    const Row rows[] = {
        {"", ".txt", "$/LIST.TXT", "$/LIST.TXT.txt"},
        {"$/a", "$/a.txt", "$/notes.doc", "$/notes.doc.txt"},
        {"$/a.txt", "$/a.txt", "$/b.txt", "$/b.txt"},
        {"$/a.TXT", "$/a.TXT.txt", "$/x.d/notes", "$/x.d/notes.txt"},
        {"$/a.txt.", "$/a.txt..txt", "$/c.txt.", "$/c.txt..txt"},
        {"$/keep.doc", "$/keep.doc.txt", std::nullopt, "$/keep.doc"},
    };
    Show();
    SetUseDefault(false);
    for (const Row& row : rows) {
        const std::string dir = m_dir.path();
        SCOPED_TRACE(std::string("current: ") + row.current);
        Retype(IDC_LIST_PATH, Expand(row.current, dir));
        if (row.chosen) m_seam.AnswerSaveAs(Expand(*row.chosen, dir));
        m_seam.Clear();
        Click(IDC_BROWSE_LIST);
        const auto requests = m_seam.RequestsOf(RecordingSeam::Request::saveAs);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].fileName, Expand(row.proposed, dir));
        EXPECT_EQ(requests[0].text, "Chose the path and name that the list file should be saved.");
        EXPECT_EQ(requests[0].defaultExt, "txt");
        EXPECT_EQ(requests[0].filter, "Text Files (*.txt)|*.txt||");
        EXPECT_EQ(requests[0].flags, 0x24004u);
        EXPECT_EQ(Text(IDC_LIST_PATH), Expand(row.result, dir));
    }
}

// ---------------------------------------------------------------------------
// Levels.

TEST_F(MakePageTest, LevelOptionsAndTheUpDownControl) {
    Show();
    auto* allLevels = Control<QRadioButton>(IDC_ALL_LEVELS);
    EXPECT_TRUE(allLevels->isChecked());
    EXPECT_FALSE(Enabled(IDC_LEVELS));
    EXPECT_FALSE(Enabled(IDC_LEVELS_SPIN));
    EXPECT_EQ(Text(IDC_LEVELS), "1");

    Click(IDC_LIMITED_LEVELS);
    EXPECT_TRUE(Control<QRadioButton>(IDC_LIMITED_LEVELS)->isChecked());
    EXPECT_TRUE(Enabled(IDC_LEVELS));
    EXPECT_TRUE(Enabled(IDC_LEVELS_SPIN));
    for (int i = 0; i < 3; ++i) StepLevels(+1);
    EXPECT_EQ(Text(IDC_LEVELS), "4");
    EXPECT_EQ(Page().m_nLevels, 4);
    for (int i = 0; i < 12; ++i) StepLevels(+1);
    EXPECT_EQ(Text(IDC_LEVELS), "10");
    StepLevels(-1);
    EXPECT_EQ(Text(IDC_LEVELS), "9");
    // The arrow keys in the field step it too; typing does nothing.
    QTest::keyClick(Edit(IDC_LEVELS), Qt::Key_Down);
    EXPECT_EQ(Text(IDC_LEVELS), "8");
    Type(IDC_LEVELS, "5");
    EXPECT_EQ(Text(IDC_LEVELS), "8");
    EXPECT_EQ(Page().m_nLevelMode, 1);

    // The limit keeps its value while it is not in use.
    Click(IDC_ALL_LEVELS);
    EXPECT_FALSE(Enabled(IDC_LEVELS));
    EXPECT_FALSE(Enabled(IDC_LEVELS_SPIN));
    EXPECT_EQ(Page().m_nLevelMode, 0);
    EXPECT_EQ(Text(IDC_LEVELS), "8");
    Click(IDC_LIMITED_LEVELS);
    EXPECT_EQ(Page().m_nLevels, 8);
    StepLevels(-1);
    EXPECT_EQ(Text(IDC_LEVELS), "7");
}

// ---------------------------------------------------------------------------
// The path fields refuse the characters a name may not hold, but not the
// host's folder separator.

TEST_F(MakePageTest, PathFieldsDropForbiddenTypedCharacters) {
    Show();
    SetUseDefault(false);
    for (const int id : {IDC_FOLDER, IDC_LIST_PATH}) {
        Type(id, "/a*b?c\"d<e>f|g/h");
        EXPECT_EQ(Text(id), "/abcdefg/h") << "control " << id;
    }
}

// ---------------------------------------------------------------------------
// Settings: the six persisted members go to the settings file with the
// sheet and come back into the controls, with the invariants they imply.

TEST_F(MakePageTest, SettingsComeBackIntoTheControls) {
    AddUserRule("Code", {"h"});
    Show();
    Type(IDC_FOLDER, m_dir / "data");
    SetUseDefault(false);
    Retype(IDC_LIST_PATH, m_dir / "mine.txt");
    Click(IDC_LIMITED_LEVELS);
    StepLevels(+1);
    StepLevels(+1);
    ChooseRule(2);
    m_sheet.reset();  // writes the settings file

    m_sheet = std::make_unique<CMyPropertySheet>(nullptr, m_dir / "Folvex.cfg");
    EXPECT_EQ(Page().m_strFolder, m_dir / "data");
    EXPECT_EQ(Page().m_strListPath, m_dir / "mine.txt");
    EXPECT_FALSE(Page().m_bUseDefault);
    EXPECT_EQ(Page().m_nLevelMode, 1);
    EXPECT_EQ(Page().m_nLevels, 3);
    EXPECT_EQ(Page().m_nRule, 2);

    Show();
    EXPECT_EQ(Text(IDC_FOLDER), m_dir / "data");
    EXPECT_EQ(Text(IDC_LIST_PATH), m_dir / "mine.txt");
    EXPECT_FALSE(UseDefaultChecked());
    EXPECT_FALSE(Edit(IDC_LIST_PATH)->isReadOnly());
    EXPECT_TRUE(Enabled(IDC_BROWSE_LIST));
    EXPECT_TRUE(Control<QRadioButton>(IDC_LIMITED_LEVELS)->isChecked());
    EXPECT_TRUE(Enabled(IDC_LEVELS));
    EXPECT_EQ(Text(IDC_LEVELS), "3");
    EXPECT_EQ(Control<QComboBox>(IDC_RULE_COMBO)->currentText().toStdString(), "Code");
    EXPECT_EQ(Sheet().GetCurRuleIndex(), 2);
    // The arrows start from the restored limit.
    StepLevels(+1);
    EXPECT_EQ(Text(IDC_LEVELS), "4");
}

TEST_F(MakePageTest, EditRulesShowsTheRulesPage) {
    Show();
    Click(IDC_EDIT_RULES);
    EXPECT_EQ(Sheet().GetActiveIndex(), 1);
}

}  // namespace
}  // namespace folvex::test
