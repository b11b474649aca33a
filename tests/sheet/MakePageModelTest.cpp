// The Make page's logic without a window: the checks of "Make list" with
// their messages and focus, the overwrite question, the error labels, the
// derived list path, the levels, the Browse results, the outcome of a job
// and the rule indices it leaves in the sheet.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/ListJob.h"
#include "platform/HostPath.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"
#include "sheet/MakePageModel.h"
#include "support/FakeDriveSource.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using Strings = std::vector<std::string>;

// A path of the fixtures in POSIX form ("/d/a.txt") in the host's form.
std::string HostForm(const std::string& posixPath) {
    return posixPath.empty() || posixPath[0] != '/' ? posixPath : test::HostPath(posixPath);
}

std::string ListName(const std::string& base, const std::string& rule) {
    return base + "_List[" + rule + "].txt";
}

class MakePageModelTest : public testing::Test {
  protected:
    // The drive of the test's folder, writable, and a read-only drive
    // labelled HOLIDAY (on POSIX a mount below the test's folder, on Windows
    // a drive letter of its own); a folder "tree" with a file. The host's
    // path rules, as the checks also look at the disk.
    MakePageModelTest() {
        const bool posix = kHostPathRules == PathRules::posix;
        m_readOnly = posix ? m_dir / "ro" : "R:";
        m_model.SetDriveSource(
            std::make_shared<test::FakeDriveSource>(
                std::vector<test::FakeDrive>{
                    {posix ? "/" : m_dir.path().substr(0, 3), driveFixed},
                    {posix ? m_readOnly : "R:\\", driveCdRom, std::string("HOLIDAY")}},
                kHostPathRules),
            kHostPathRules);
        test::MakeFolder(m_dir / "tree");
        test::WriteFile(Expand("$/tree/a.txt"), "a");
    }

    // A path of the fixtures in the host's form: "$" is the test's folder,
    // "%" the root of the read-only drive, "/" the separator.
    std::string Expand(const std::string& text) const {
        std::string out;
        for (const char c : text) {
            if (c == '$') {
                out += m_dir.path();
            } else if (c == '%') {
                out += m_readOnly;
            } else {
                out += c == '/' ? kPathSeparator : c;
            }
        }
        return out;
    }

    void AddUserRule(const std::string& name) {
        m_sheet.GetRuleList()->AddTail(std::make_unique<CRule>(name));
    }
    CMakePageData& Data() { return m_sheet.GetMakeData(); }
    MakePageState State() const { return m_model.State(); }

    test::TempDir m_dir;
    std::string m_readOnly;
    CSheetData m_sheet;
    test::ScriptedPrompter m_prompter;
    MakePageModel m_model{m_sheet, m_prompter};
};

// ---------------------------------------------------------------------------
// "Make list": each check in its order, its message and the focus.

struct CheckCase {
    const char* name;
    const char* folder;  // in the form of Expand
    const char* listPath;
    int rule;
    const char* message;
    MakeControl focus;
    bool selectsAll;
};

// Each row also fails a later check: the checks stop at the first failure.
const CheckCase kChecks[] = {
    {"BothEmptyReportsFolderFirst", "", "", 0, "Please select a folder first.",
     MakeControl::browseFolder, false},
    {"ListPathEmpty", "$/missing", "", -1, "Please specify the list file path and name.",
     MakeControl::browseList, false},
    {"FolderRefused", "rel/tree", "rel.txt", -1, "Invalid path!", MakeControl::folder, true},
    {"FolderWithDoubleSlash", "$//tree", "$/out.txt", 0, "Invalid path!", MakeControl::folder,
     true},
    {"ListPathRefused", "$/missing", "out.txt", -1, "Invalid file path!", MakeControl::listPath,
     true},
    {"ListPathOnReadOnlyDrive", "$/tree", "%/out.txt", 0, "Invalid file path!",
     MakeControl::listPath, true},
    {"NoRule", "$/missing", "$/out.txt", -1, "Please select a rule first.", MakeControl::ruleCombo,
     false},
    {"FolderMissing", "$/missing", "$/tree", 0, "The folder does not exists.", MakeControl::folder,
     true},
    {"FolderIsAFile", "$/tree/a.txt", "$/out.txt", 1, "The folder does not exists.",
     MakeControl::folder, true},
};

class MakeListCheckModelTest : public MakePageModelTest,
                               public testing::WithParamInterface<CheckCase> {};

TEST_P(MakeListCheckModelTest, ShowsItsMessageAndNamesItsControl) {
    const CheckCase& row = GetParam();
    m_model.Enter();
    m_model.SetUseDefault(false);
    m_model.SetFolder(Expand(row.folder));
    m_model.SetListPath(Expand(row.listPath));
    m_model.ChooseRule(row.rule);
    m_prompter.Clear();

    const MakeReply reply = m_model.MakeList();

    ASSERT_EQ(m_prompter.Texts(), Strings{row.message});
    EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::warning);
    EXPECT_FALSE(reply.bGoOn);
    EXPECT_EQ(reply.focus, row.focus);
    EXPECT_EQ(reply.bSelectAll, row.selectsAll);
    EXPECT_TRUE(State().bMakeListEnabled);
}

INSTANTIATE_TEST_SUITE_P(Checks, MakeListCheckModelTest, testing::ValuesIn(kChecks),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MakePageModelTest, AnExistingListFileIsOverwrittenOnlyAfterYes) {
    m_model.Enter();
    m_model.ChooseRule(1);
    m_model.SetFolder(m_dir / "tree");
    m_model.SetUseDefault(false);
    m_model.SetListPath(m_dir / "list.txt");
    m_prompter.Clear();

    // Not there yet: no question.
    EXPECT_TRUE(m_model.MakeList().bGoOn);
    EXPECT_TRUE(m_prompter.Messages().empty());

    test::WriteFile(m_dir / "list.txt", "old");
    const MakeReply no = m_model.MakeList();
    EXPECT_FALSE(no.bGoOn);
    EXPECT_EQ(no.focus, MakeControl::none);
    ASSERT_EQ(m_prompter.Texts(),
              Strings{"The file " + m_dir / "list.txt" + " already exists.\n\nOverwrite it?"});
    EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::question);

    m_prompter.AnswerQuestion(true);
    EXPECT_TRUE(m_model.MakeList().bGoOn);

    // A folder of that name is asked about too.
    m_model.SetListPath(m_dir / "tree");
    m_prompter.Clear();
    EXPECT_FALSE(m_model.MakeList().bGoOn);
    EXPECT_EQ(m_prompter.Messages().size(), 1u);
}

// ---------------------------------------------------------------------------
// Error labels.

TEST_F(MakePageModelTest, ErrorLabelsFollowTheTyping) {
    m_model.Enter();
    m_model.SetUseDefault(false);
    const struct {
        bool folder;  // else the list path
        const char* text;
        const char* label;
    } cases[] = {
        {true, "r", "Illegal path name!"},
        {true, "", ""},        // an empty folder is no error for the label
        {true, "%/disc", ""},  // a folder may be on a read-only drive
        {false, "x", "Illegal path name!"},
        {false, "%/list.txt", "Un-writable path!"},
        {false, "$/list.txt", ""},
        {false, "$/a//list.txt", "Illegal path name!"},
        {false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = Expand(c.text);
        if (c.folder) {
            m_model.SetFolder(text);
            EXPECT_EQ(State().folderError, c.label);
        } else {
            m_model.SetListPath(text);
            EXPECT_EQ(State().pathError, c.label);
        }
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(MakePageModelTest, BrowsedPathsLeaveTheLabels) {
    m_model.Enter();
    m_model.SetUseDefault(false);
    m_model.SetFolder("rel");
    m_model.SetListPath("rel");
    m_model.SetBrowsedFolder(m_dir / "data");
    m_model.SetBrowsedListFile(m_dir / "list.txt");
    EXPECT_EQ(State().folder, m_dir / "data");
    EXPECT_EQ(State().listPath, m_dir / "list.txt");
    EXPECT_EQ(State().folderError, "Illegal path name!");
    EXPECT_EQ(State().pathError, "Illegal path name!");
    // Shown again, the page checks both.
    m_model.Enter();
    EXPECT_EQ(State().folderError, "");
    EXPECT_EQ(State().pathError, "");
}

// ---------------------------------------------------------------------------
// "Use default ".

TEST_F(MakePageModelTest, UseDefaultDerivesThePathFromFolderAndRule) {
    AddUserRule("Web [html]");
    m_model.Enter();
    ASSERT_TRUE(State().bUseDefault);
    EXPECT_TRUE(State().bListPathReadOnly);
    EXPECT_FALSE(State().bBrowseListEnabled);

    // No rule chosen yet.
    m_model.SetFolder(m_dir / "data");
    EXPECT_EQ(State().listPath, ListName(m_dir / "data", "Rule name absent"));
    m_model.SetFolder("x");  // refused: the path stays
    EXPECT_EQ(State().listPath, ListName(m_dir / "data", "Rule name absent"));

    const struct {
        int rule;
        const char* name;
    } rules[] = {{0, "All Dirs and Files"}, {1, "Dirs Only"}, {2, "Web [html]"}};
    m_model.SetFolder(Expand("$/data/"));
    for (const auto& r : rules) {
        m_model.ChooseRule(r.rule);
        EXPECT_EQ(State().listPath, ListName(m_dir / "data", r.name));
    }
    m_model.SetFolder(Expand("%/Photos/2002"));
    EXPECT_EQ(State().listPath, m_model.GetDesktop() + kPathSeparator +
                                    ListName("[HOLIDAY]_Photos_2002", "Web [html]"));

    // Off: the derived path stays and is the user's; on again: derived at
    // once.
    m_model.SetUseDefault(false);
    EXPECT_FALSE(State().bListPathReadOnly);
    EXPECT_TRUE(State().bBrowseListEnabled);
    m_model.SetFolder(m_dir / "other");
    EXPECT_NE(State().listPath.find("[HOLIDAY]"), std::string::npos);
    m_model.SetUseDefault(true);
    EXPECT_EQ(State().listPath, ListName(m_dir / "other", "Web [html]"));
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(MakePageModelTest, BrowseResultsKeepTheTxtRules) {
    const struct {
        const char* current;
        const char* proposed;
        const char* chosen;
        const char* result;
    } rows[] = {
        {"", ".txt", "/d/LIST.TXT", "/d/LIST.TXT.txt"},
        {"/d/a", "/d/a.txt", "/d/notes.doc", "/d/notes.doc.txt"},
        {"/d/a.txt", "/d/a.txt", "/d/b.txt", "/d/b.txt"},
        {"/d/a.TXT", "/d/a.TXT.txt", "/d/x.d/notes", "/d/x.d/notes.txt"},
        {"/d/a.txt.", "/d/a.txt..txt", "/d/c.txt.", "/d/c.txt..txt"},
    };
    m_model.SetUseDefault(false);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.current);
        m_model.SetListPath(HostForm(row.current));
        EXPECT_EQ(m_model.ListFileProposal(), HostForm(row.proposed));
        m_model.SetBrowsedListFile(HostForm(row.chosen));
        EXPECT_EQ(State().listPath, HostForm(row.result));
    }

    m_model.SetUseDefault(true);
    m_model.ChooseRule(1);
    m_model.SetBrowsedFolder(m_dir / "data");
    EXPECT_EQ(State().listPath, ListName(m_dir / "data", "Dirs Only"));
}

// The host's folder separator stays typeable; the rest of what a name may
// not hold does not.
TEST(PathFieldForbiddenCharsTest, AllButTheSeparator) {
    const std::string forbidden = PathFieldForbiddenChars();
    EXPECT_EQ(forbidden.find(kPathSeparator), std::string::npos);
    for (const char c : std::string("*?\"<>|"))
        EXPECT_NE(forbidden.find(c), std::string::npos) << c;
}

// ---------------------------------------------------------------------------
// Levels.

TEST_F(MakePageModelTest, LevelModeEnablesTheLevelField) {
    m_model.Enter();
    EXPECT_FALSE(State().bLevelsEnabled);
    m_model.SetLevelMode(1);
    m_model.SetLevels(4);
    EXPECT_TRUE(State().bLevelsEnabled);
    EXPECT_EQ(Data().m_nLevelMode, 1);
    m_model.SetLevelMode(0);
    EXPECT_FALSE(State().bLevelsEnabled);
    EXPECT_EQ(State().nLevels, 4) << "the limit keeps its value while not in use";

    // A stored limited mode enables the field when the page is shown.
    Data().m_nLevelMode = 1;
    m_model.Enter();
    EXPECT_TRUE(State().bLevelsEnabled);
}

// Guards the refused exchange: a level outside 1 to 10 (only a settings
// file brings one) keeps the page and the list until it is put right.
TEST_F(MakePageModelTest, ALevelOutsideItsRangeIsRefusedUntilPutRight) {
    for (const int level : {0, 11, -5}) {
        SCOPED_TRACE(level);
        Data().m_nLevels = level;
        Data().m_nRule = 0;
        Data().m_bUseDefault = false;
        Data().m_strFolder = m_dir / "tree";
        Data().m_strListPath = m_dir / "out.txt";
        m_prompter.Clear();

        const MakeReply enter = m_model.Enter();
        EXPECT_EQ(enter.focus, MakeControl::levels);
        for (const MakeReply& reply : {m_model.Leave(), m_model.MakeList()}) {
            EXPECT_FALSE(reply.bGoOn);
            EXPECT_EQ(reply.focus, MakeControl::levels);
            EXPECT_TRUE(reply.bSelectAll);
        }
        EXPECT_EQ(m_prompter.Texts(), Strings(3, "Please enter an integer between 1 and 10."));

        m_model.SetLevels(9);
        m_prompter.Clear();
        EXPECT_TRUE(m_model.Leave().bGoOn);
        EXPECT_TRUE(m_model.MakeList().bGoOn);
        EXPECT_TRUE(m_prompter.Messages().empty());
    }
}

// ---------------------------------------------------------------------------
// After the job.

TEST_F(MakePageModelTest, JobOutcomes) {
    m_model.Enter();
    m_model.ChooseRule(0);
    m_model.SetFolder(m_dir / "tree");
    const std::string derived = State().listPath;
    ASSERT_FALSE(derived.empty());

    m_model.SetBusy(true);
    EXPECT_FALSE(State().bMakeListEnabled);
    ListJobResult success;
    EXPECT_EQ(m_model.JobEnded(success).focus, MakeControl::none);
    EXPECT_TRUE(State().bMakeListEnabled);
    EXPECT_TRUE(m_prompter.Messages().empty());

    ListJobResult stopped;
    stopped.outcome = ListJobResult::stopped;
    m_model.JobEnded(stopped);
    EXPECT_TRUE(m_prompter.Messages().empty()) << "a stopped job says nothing";

    ListJobResult afterOpen;
    afterOpen.outcome = ListJobResult::failedAfterOpen;
    afterOpen.cause = 13;
    afterOpen.filePath = "/dev/full";
    m_model.SetBusy(true);
    EXPECT_EQ(m_model.JobEnded(afterOpen).focus, MakeControl::none);
    ASSERT_EQ(m_prompter.Texts(), Strings{"Disk full while accessing /dev/full."});
    EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::failure);
    EXPECT_TRUE(State().bUseDefault) << "fields and options stay";
    EXPECT_TRUE(State().bMakeListEnabled);

    // A failed open hands the path back: "Use default " cleared, the field
    // writable with its text selected.
    m_prompter.Clear();
    ListJobResult openFailed;
    openFailed.outcome = ListJobResult::openFailed;
    openFailed.message = "Access denied.\n";
    m_model.SetBusy(true);
    const MakeReply reply = m_model.JobEnded(openFailed);
    ASSERT_EQ(m_prompter.Texts(), Strings{"Access denied.\n"});
    EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::warning);
    EXPECT_EQ(reply.focus, MakeControl::listPath);
    EXPECT_TRUE(reply.bSelectAll);
    const MakePageState state = State();
    EXPECT_FALSE(state.bUseDefault);
    EXPECT_FALSE(state.bListPathReadOnly);
    EXPECT_TRUE(state.bBrowseListEnabled);
    EXPECT_EQ(state.listPath, derived);
    // The folder no longer rewrites it.
    m_model.SetFolder(m_dir / "elsewhere");
    EXPECT_EQ(State().listPath, derived);
}

// The job takes the page's members and the current rule as they are when
// it starts; an index past the user rules stops it with a message.
TEST_F(MakePageModelTest, TheJobTakesTheCurrentRule) {
    AddUserRule("Code");
    m_sheet.GetRuleList()->GetAt(0)->AddExtension("h");
    m_sheet.GetRuleList()->GetAt(0)->AddExtension("c");
    Data().m_strFolder = m_dir / "tree";
    Data().m_strListPath = m_dir / "list.txt";
    Data().m_nLevelMode = 1;
    Data().m_nLevels = 3;
    const struct {
        int nCurRule;
        std::optional<int> mode;  // none: refused
        const char* ruleName;
        Strings extensions;
    } rows[] = {
        {0, 0, "", {}},
        {1, 1, "", {}},
        {2, 2, "Code", {"h", "c"}},
        {3, std::nullopt, "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nCurRule);
        m_prompter.Clear();
        m_sheet.SetCurRule(row.nCurRule);
        const std::optional<ListRequest> job = m_model.TakeJob();
        ASSERT_EQ(job.has_value(), row.mode.has_value());
        if (!job) {
            EXPECT_EQ(m_prompter.Texts(), Strings{"An error occurs, the operation failed."});
            EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::warning);
            continue;
        }
        EXPECT_TRUE(m_prompter.Messages().empty());
        // The alternatives stand in the order of the list modes.
        EXPECT_EQ(job->rule.index(), static_cast<std::size_t>(*row.mode));
        const auto* byExtension = std::get_if<ExtensionRule>(&job->rule);
        EXPECT_EQ(byExtension != nullptr ? byExtension->name : "", row.ruleName);
        EXPECT_EQ(byExtension != nullptr ? byExtension->extensions : Strings{}, row.extensions);
        ASSERT_EQ(job->folders.size(), 1u);
        EXPECT_EQ(job->folders[0].path, m_dir / "tree");
        EXPECT_EQ(job->output.path, m_dir / "list.txt");
        EXPECT_EQ(job->levels, 3);
        EXPECT_FALSE(job->unknownLevelMode);
    }
}

// ---------------------------------------------------------------------------
// Rules and rule indices.

TEST_F(MakePageModelTest, TheRuleBoxAndTheIndicesItLeaves) {
    AddUserRule("Web");
    AddUserRule("Docs");
    Data().m_nRule = 3;
    m_sheet.SelectRuleSel(2);  // the Rules page was shown last
    m_model.Enter();
    EXPECT_EQ(State().rules, (Strings{"All Dirs and Files", "Dirs Only", "Web", "Docs"}));
    EXPECT_EQ(State().rule, 3);
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), 3) << "shown, the page's rule is the current one";
    EXPECT_EQ(m_sheet.GetRuleSel(), 2);

    m_model.ChooseRule(1);
    EXPECT_EQ(Data().m_nRule, 1);
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), 1);
    EXPECT_EQ(m_sheet.GetRuleSel(), 1) << "pushed to the Rules page";

    // The chosen rule went: the index names no entry and selects nothing.
    m_model.ChooseRule(3);
    m_sheet.GetRuleList()->RemoveAt(1);
    EXPECT_EQ(State().rule, -1);
    EXPECT_EQ(Data().m_nRule, 3);

    // Leaving takes the page's rule as the current one.
    m_sheet.SelectRuleSel(0);
    EXPECT_TRUE(m_model.Leave().bGoOn);
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), 3);
}

}  // namespace
}  // namespace folvex
