// The Make page as a user meets it before a list is made: the checks of
// "Make list" with their messages and focus, the error labels, the derived
// list-file path, both Browse buttons, the level options, the typing filter
// of the path fields, and the settings the page keeps.

#include <QComboBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <string>
#include <vector>

#include "gui/MakePageFixture.h"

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
    const char* focus;
    bool selectsAll;  // the focused edit has all its text selected
};

// Each row also fails a later check, so the row's message shows that the
// checks run in their order and stop at the first failure.
const CheckCase kChecks[] = {
    {"BothEmptyReportsFolderFirst", "", "", 0, "Please select a folder first.", "browseFolder",
     false},
    {"ListPathEmpty", "$/missing", "", -1, "Please specify the list file path and name.",
     "browseList", false},
    {"FolderRefused", "rel/tree", "rel.txt", -1, "Invalid path!", "folder", true},
    {"FolderWithDoubleSlash", "$//tree", "$/out.txt", 0, "Invalid path!", "folder", true},
    {"ListPathRefused", "$/missing", "out.txt", -1, "Invalid file path!", "listPath", true},
    {"ListPathOnReadOnlyDrive", "$/tree", "$/ro/out.txt", 0, "Invalid file path!", "listPath",
     true},
    {"NoRule", "$/missing", "$/out.txt", -1, "Please select a rule first.", "ruleCombo", false},
    {"FolderMissing", "$/missing", "$/tree", 0, "The folder does not exists.", "folder", true},
    {"FolderIsAFile", "$/tree/a.txt", "$/out.txt", 1, "The folder does not exists.", "folder",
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
    Type("folder", Expand(row.folder, m_dir.path()));
    Type("listPath", Expand(row.listPath, m_dir.path()));
    if (row.rule >= 0) ChooseRule(row.rule);
    m_seam.Clear();

    Click("makeList");

    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, row.message);
    EXPECT_EQ(messages[0].caption, ApplicationName());
    EXPECT_EQ(KindOf(messages[0]), BoxKind(QMessageBox::Ok, QMessageBox::Warning));
    EXPECT_EQ(Focused(), Control(row.focus));
    if (row.selectsAll) {
        QLineEdit* edit = Edit(row.focus);
        EXPECT_FALSE(edit->text().isEmpty());
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
    // Nothing was started.
    EXPECT_EQ(Page().GetAnimIcon().GetStartCount(), 0);
    EXPECT_TRUE(Enabled("makeList"));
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
    EXPECT_EQ(Text("folderError"), "");

    Type("folder", "r");
    EXPECT_EQ(Text("folderError"), "Illegal path name!");
    Clear("folder");
    EXPECT_EQ(Text("folderError"), "") << "an empty folder is no error for the label";
    Type("folder", m_dir / "ro/disc");
    EXPECT_EQ(Text("folderError"), "") << "a folder may be on a read-only drive";

    SetUseDefault(false);
    Retype("listPath", "x");
    EXPECT_EQ(Text("pathError"), "Illegal path name!");
    Retype("listPath", m_dir / "ro/list.txt");
    EXPECT_EQ(Text("pathError"), "Un-writable path!");
    Retype("listPath", m_dir / "list.txt");
    EXPECT_EQ(Text("pathError"), "");
    Retype("listPath", m_dir / "a//list.txt");
    EXPECT_EQ(Text("pathError"), "Illegal path name!");
    Clear("listPath");
    EXPECT_EQ(Text("pathError"), "");
}

// The exchange that shows a browsed path sends no change notification, so
// the labels keep what they showed until the next typing or switch.
TEST_F(MakePageTest, ErrorLabelsDoNotFollowABrowse) {
    Show();
    SetUseDefault(false);
    Type("folder", "rel");
    Type("listPath", "rel");
    ASSERT_EQ(Text("folderError"), "Illegal path name!");
    ASSERT_EQ(Text("pathError"), "Illegal path name!");

    m_seam.AnswerFolder(m_dir / "data");
    Click("browseFolder");
    m_seam.AnswerSaveAs(m_dir / "list.txt");
    Click("browseList");
    EXPECT_EQ(Text("folder"), m_dir / "data");
    EXPECT_EQ(Text("listPath"), m_dir / "list.txt");
    EXPECT_EQ(Text("folderError"), "Illegal path name!");
    EXPECT_EQ(Text("pathError"), "Illegal path name!");

    Type("folder", "2");
    EXPECT_EQ(Text("folderError"), "");
    EXPECT_EQ(Text("pathError"), "Illegal path name!");
    Click("useDefault");
    EXPECT_EQ(Text("pathError"), "");
}

// ---------------------------------------------------------------------------
// "Use default ".

TEST_F(MakePageTest, UseDefaultDerivesThePathWhileTypingAndOnRuleChange) {
    AddUserRule("Web [html]", {"html"});
    UseFakeDrives();
    Show();
    ASSERT_TRUE(UseDefaultChecked());
    EXPECT_TRUE(Edit("listPath")->isReadOnly());
    EXPECT_FALSE(Enabled("browseList"));
    ChooseRule(0);

    // A folder the path check refuses leaves the list path as it is.
    Type("folder", "x");
    EXPECT_EQ(Text("listPath"), "");
    Clear("folder");
    EXPECT_EQ(Text("listPath"), "");

    // Every character that leaves an accepted path rewrites it.
    const std::string folder = m_dir / "data/";
    std::string typed;
    for (const char c : folder) {
        Type("folder", std::string(1, c));
        typed += c;
        std::string base = typed;
        while (!base.empty() && base.back() == '/') base.pop_back();
        if (base.empty()) base = "/root";
        ASSERT_EQ(Text("listPath"), ListName(base, "All Dirs and Files")) << "after " << typed;
    }

    ChooseRule(1);
    EXPECT_EQ(Text("listPath"), ListName(m_dir / "data", "Dirs Only"));
    ChooseRule(2);
    EXPECT_EQ(Text("listPath"), ListName(m_dir / "data", "Web [html]"));

    // A folder on a read-only drive lists onto the desktop, named after the
    // volume and the folder's path below it.
    Retype("folder", m_dir / "ro/Photos/2002");
    EXPECT_EQ(Text("listPath"), m_desktop + "/" + ListName("[HOLIDAY]_Photos_2002", "Web [html]"));
    EXPECT_EQ(Page().GetDesktop(), m_desktop);

    // Switched off, the derived path stays in the field, now editable; the
    // folder no longer rewrites it.
    SetUseDefault(false);
    EXPECT_FALSE(Edit("listPath")->isReadOnly());
    EXPECT_TRUE(Enabled("browseList"));
    Retype("folder", m_dir / "other");
    EXPECT_EQ(Text("listPath"), m_desktop + "/" + ListName("[HOLIDAY]_Photos_2002", "Web [html]"));
    // Switched on again, it is derived at once.
    SetUseDefault(true);
    EXPECT_EQ(Text("listPath"), ListName(m_dir / "other", "Web [html]"));
    EXPECT_TRUE(Edit("listPath")->isReadOnly());
}

TEST_F(MakePageTest, RuleNameAbsentWithoutAChosenRule) {
    Show();
    Type("folder", m_dir / "data");
    EXPECT_EQ(Text("listPath"), ListName(m_dir / "data", "Rule name absent"));
}

// ---------------------------------------------------------------------------
// The folder "Browse".

TEST_F(MakePageTest, BrowseFolderOpensAtTheFolderAndTakesTheChoice) {
    Show();
    ChooseRule(1);
    Type("folder", m_dir / "old");

    m_seam.AnswerFolder(m_dir / "data");
    Click("browseFolder");
    const auto requests = m_seam.RequestsOf(RecordingSeam::Request::browseFolder);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Select the destination folder");
    EXPECT_TRUE(requests[0].bFileSystemOnly);
    EXPECT_TRUE(requests[0].bStatusText);
    EXPECT_EQ(requests[0].fileName, m_dir / "old") << "the picker opens at the folder";
    EXPECT_EQ(Text("folder"), m_dir / "data");
    EXPECT_EQ(Text("listPath"), ListName(m_dir / "data", "Dirs Only"));

    // Cancel changes nothing.
    Click("browseFolder");
    EXPECT_EQ(m_seam.RequestsOf(RecordingSeam::Request::browseFolder).size(), 2u);
    EXPECT_EQ(Text("folder"), m_dir / "data");
    EXPECT_EQ(Text("listPath"), ListName(m_dir / "data", "Dirs Only"));

    // Without "Use default " the list path is left alone.
    SetUseDefault(false);
    m_seam.AnswerFolder(m_dir / "new");
    Click("browseFolder");
    EXPECT_EQ(Text("folder"), m_dir / "new");
    EXPECT_EQ(Text("listPath"), ListName(m_dir / "data", "Dirs Only"));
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
        Retype("listPath", Expand(row.current, dir));
        if (row.chosen) m_seam.AnswerSaveAs(Expand(*row.chosen, dir));
        m_seam.Clear();
        Click("browseList");
        const auto requests = m_seam.RequestsOf(RecordingSeam::Request::saveAs);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].fileName, Expand(row.proposed, dir));
        EXPECT_EQ(requests[0].text, "Chose the path and name that the list file should be saved.");
        EXPECT_EQ(requests[0].defaultExt, "txt");
        EXPECT_EQ(requests[0].filter, "Text Files (*.txt)");
        EXPECT_EQ(Text("listPath"), Expand(row.result, dir));
    }
}

// ---------------------------------------------------------------------------
// Levels.

TEST_F(MakePageTest, LevelOptionsAndTheLevelBox) {
    Show();
    auto* allLevels = Control<QRadioButton>("allLevels");
    EXPECT_TRUE(allLevels->isChecked());
    EXPECT_FALSE(Enabled("levels"));
    EXPECT_EQ(Text("levels"), "1");

    Click("limitedLevels");
    EXPECT_TRUE(Control<QRadioButton>("limitedLevels")->isChecked());
    EXPECT_TRUE(Enabled("levels"));
    for (int i = 0; i < 3; ++i) StepLevels(+1);
    EXPECT_EQ(Text("levels"), "4");
    EXPECT_EQ(Page().Data().m_nLevels, 4);
    for (int i = 0; i < 12; ++i) StepLevels(+1);
    EXPECT_EQ(Text("levels"), "10");
    StepLevels(-1);
    EXPECT_EQ(Text("levels"), "9");
    // The arrow keys in the field step it too; typing does nothing.
    QTest::keyClick(Control("levels"), Qt::Key_Down);
    EXPECT_EQ(Text("levels"), "8");
    Type("levels", "5");
    EXPECT_EQ(Text("levels"), "8");
    EXPECT_EQ(Page().Data().m_nLevelMode, 1);

    // The limit keeps its value while it is not in use.
    Click("allLevels");
    EXPECT_FALSE(Enabled("levels"));
    EXPECT_EQ(Page().Data().m_nLevelMode, 0);
    EXPECT_EQ(Text("levels"), "8");
    Click("limitedLevels");
    EXPECT_EQ(Page().Data().m_nLevels, 8);
    StepLevels(-1);
    EXPECT_EQ(Text("levels"), "7");
}

// ---------------------------------------------------------------------------
// The path fields refuse the characters a name may not hold, but not the
// host's folder separator.

TEST_F(MakePageTest, PathFieldsDropForbiddenTypedCharacters) {
    Show();
    SetUseDefault(false);
    for (const char* id : {"folder", "listPath"}) {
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
    Type("folder", m_dir / "data");
    SetUseDefault(false);
    Retype("listPath", m_dir / "mine.txt");
    Click("limitedLevels");
    StepLevels(+1);
    StepLevels(+1);
    ChooseRule(2);
    m_sheet->done(QDialog::Rejected);  // writes the settings file
    m_sheet.reset();

    m_sheet = std::make_unique<CMyPropertySheet>(m_dir / "Folvex.cfg");
    EXPECT_EQ(Page().Data().m_strFolder, m_dir / "data");
    EXPECT_EQ(Page().Data().m_strListPath, m_dir / "mine.txt");
    EXPECT_FALSE(Page().Data().m_bUseDefault);
    EXPECT_EQ(Page().Data().m_nLevelMode, 1);
    EXPECT_EQ(Page().Data().m_nLevels, 3);
    EXPECT_EQ(Page().Data().m_nRule, 2);

    Show();
    EXPECT_EQ(Text("folder"), m_dir / "data");
    EXPECT_EQ(Text("listPath"), m_dir / "mine.txt");
    EXPECT_FALSE(UseDefaultChecked());
    EXPECT_FALSE(Edit("listPath")->isReadOnly());
    EXPECT_TRUE(Enabled("browseList"));
    EXPECT_TRUE(Control<QRadioButton>("limitedLevels")->isChecked());
    EXPECT_TRUE(Enabled("levels"));
    EXPECT_EQ(Text("levels"), "3");
    EXPECT_EQ(Control<QComboBox>("ruleCombo")->currentText().toStdString(), "Code");
    EXPECT_EQ(Sheet().GetData().GetCurRuleIndex(), 2);
    // The arrows start from the restored limit.
    StepLevels(+1);
    EXPECT_EQ(Text("levels"), "4");
}

// ---------------------------------------------------------------------------
// Page changes and the exchange.

// Guards the refused change: a level outside 1 to 10 keeps the page, says
// why, focuses the level box with its text selected and leaves the members
// after it in the exchange alone.
TEST_F(MakePageTest, ALevelOutsideItsRangeKeepsThePage) {
    for (const int level : {42, 0}) {
        SCOPED_TRACE(level);
        m_sheet = std::make_unique<CMyPropertySheet>(m_dir / "none.cfg");
        Page().Data().m_nLevels = level;
        Page().Data().m_nLevelMode = 0;
        Page().Data().m_nRule = 1;
        Show();
        Type("folder", m_dir / "kept");
        Click("limitedLevels");
        m_seam.Clear();
        Page().Data().m_nLevelMode = 0;

        QTabBar* tabs = Sheet().GetTabControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());

        EXPECT_EQ(Sheet().GetActiveIndex(), 0);
        EXPECT_EQ(Sheet().GetTabControl()->currentIndex(), 0);
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "Please enter an integer between 1 and 10.");
        EXPECT_EQ(KindOf(messages[0]), BoxKind(QMessageBox::Ok, QMessageBox::Warning));
        EXPECT_EQ(messages[0].caption, ApplicationName());
        auto* levels = Control<QSpinBox>("levels");
        EXPECT_EQ(Focused(), levels);
        auto* levelText = levels->findChild<QLineEdit*>();
        ASSERT_NE(levelText, nullptr);
        EXPECT_EQ(levelText->selectedText(), levels->text());
        EXPECT_EQ(Page().Data().m_strFolder, m_dir / "kept");  // taken before the level
        EXPECT_EQ(Page().Data().m_nLevelMode, 0);              // after it: untouched
    }
}

// A page shows its members each time it is shown and takes its controls
// each time it is left.
TEST_F(MakePageTest, PagesShowTheirMembersWhenShownAndTakeTheirControlsWhenLeft) {
    Show();
    SetUseDefault(false);
    Type("listPath", m_dir / "a.txt");
    ASSERT_TRUE(Sheet().SetActivePage(2));
    EXPECT_EQ(Page().Data().m_strListPath, m_dir / "a.txt");
    EXPECT_FALSE(Page().Data().m_bUseDefault);
    Page().Data().m_strListPath = m_dir / "b.txt";
    Page().Data().m_nLevels = 5;
    ASSERT_TRUE(Sheet().SetActivePage(0));
    EXPECT_EQ(Text("listPath"), m_dir / "b.txt");
    EXPECT_EQ(Text("levels"), "5");
}

TEST_F(MakePageTest, ShowingTheSameTextKeepsTheCaret) {
    Show();
    SetUseDefault(false);
    QLineEdit* edit = Edit("listPath");
    Type("listPath", "/abcd");
    edit->setCursorPosition(2);
    Page().ShowMembers();
    EXPECT_EQ(edit->cursorPosition(), 2);
}

// Tab steps through the controls that have a tab stop, in their order; the
// radio buttons and the labels have none.
TEST_F(MakePageTest, TabOrderFollowsTheTabStops) {
    Show();
    std::vector<std::string> order;
    QWidget* first = Control("folder");
    QWidget* widget = first;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && Page().isAncestorOf(widget) &&
            !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_"))
            order.push_back(widget->objectName().toStdString());
        widget = widget->nextInFocusChain();
    } while (widget != first);
    EXPECT_EQ(order, (std::vector<std::string>{"folder", "browseFolder", "listPath", "browseList",
                                               "levels", "makeList", "useDefault", "editRules",
                                               "ruleCombo", "encoding"}));
}

TEST_F(MakePageTest, EditRulesShowsTheRulesPage) {
    Show();
    Click("editRules");
    EXPECT_EQ(Sheet().GetActiveIndex(), 1);
}

}  // namespace
}  // namespace folvex::test
