#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "job/ListJob.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"

namespace folvex {
namespace {

using test::FakeFolderSource;
using test::Node;
using test::ReadFile;
using test::TempDir;

void AddTwoUserRules(CRuleList& rules) {
    auto web = std::make_unique<CRule>("Web");
    web->AddExtension("htm");
    web->AddExtension("css");
    rules.AddTail(std::move(web));
    rules.AddTail(std::make_unique<CRule>("dirs only"));
}

// What a rule is, in one line: its kind, name and extensions.
std::string Describe(const std::optional<ListRule>& rule) {
    if (!rule) return "none";
    struct Text {
        std::string operator()(const AllEntriesRule&) const { return "all"; }
        std::string operator()(const FoldersOnlyRule&) const { return "folders"; }
        std::string operator()(const ExtensionRule& r) const {
            std::string text = "ext " + r.name + ":";
            for (const std::string& e : r.extensions) text += " " + e;
            return text;
        }
        std::string operator()(const GlobRule& r) const {
            return "glob " + r.name + ": " + r.globs;
        }
    };
    return std::visit(Text{}, *rule);
}

TEST(ListRequest, RuleOfEveryIndex) {
    CRuleList rules;
    AddTwoUserRules(rules);
    const struct {
        int index;
        const char* rule;
    } cases[] = {
        {INT_MIN, "none"},       {-1, "none"},          {0, "all"},  {1, "folders"},
        {2, "ext Web: htm css"}, {3, "ext dirs only:"}, {4, "none"}, {INT_MAX, "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(RuleFromIndex(rules, c.index)), c.rule) << c.index;
    }
}

// The job runs on what the request holds: edits to the rule list after the
// request was made do not reach it.
TEST(ListRequest, UserRuleIsCopied) {
    CRuleList rules;
    AddTwoUserRules(rules);
    const std::optional<ListRule> rule = RuleFromIndex(rules, 2);
    rules.GetAt(0)->SetName("Renamed");
    rules.GetAt(0)->AddExtension("js");
    rules.RemoveAll();
    EXPECT_EQ(Describe(rule), "ext Web: htm css");
}

TEST(ListRequest, RuleOfName) {
    CRuleList rules;
    AddTwoUserRules(rules);
    const struct {
        const char* name;
        const char* rule;
    } cases[] = {
        {"All Dirs and Files", "all"},
        {"ALL DIRS AND FILES", "all"},
        // The built-in name wins over a user rule of the same name.
        {"Dirs Only", "folders"},
        {"web", "ext Web: htm css"},
        {"Web ", "none"},
        {"", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(RuleFromName(rules, c.name)), c.rule) << c.name;
}

TEST(ListRequest, RuleNamesInHeaderAndDerivedPath) {
    const struct {
        ListRule rule;
        const char* header;
        const char* path;
    } cases[] = {
        {AllEntriesRule{}, "All Dirs and Files", "All Dirs and Files"},
        // The header has always read "Dirs only"; the rule box, and so the
        // derived name, "Dirs Only".
        {FoldersOnlyRule{}, "Dirs only", "Dirs Only"},
        {ExtensionRule{"Web", {"htm"}}, "Web", "Web"},
        {GlobRule{"*.c|*.h", "*.c|*.h", false}, "*.c|*.h", "*.c|*.h"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeaderRuleName(c.rule), c.header);
        EXPECT_EQ(ListPathRuleName(&c.rule), c.path);
    }
    EXPECT_EQ(ListPathRuleName(nullptr), "Rule name absent");
}

// One request through the job: a glob rule with ignore globs and a level
// limit, and a level mode the settings file may hold that is neither choice.
TEST(ListRequest, JobFollowsRuleIgnoresAndDepth) {
    const Node tree =
        Node::Folder("Demo", {Node::Folder("a", {Node::Folder("deep", {Node::File("x.c")}),
                                                 Node::File("y.C"), Node::File("z.h")}),
                              Node::Folder("build", {Node::File("w.c")}), Node::File("main.c"),
                              Node::File("notes.txt")});
    const auto list = [&tree](ListRequest request) {
        TempDir dir;
        FakeFolderSource source(test::HostPath("/d/Demo"), tree);
        ListJobHooks hooks;
        hooks.source = &source;
        request.folders = {{test::HostPath("/d/Demo"), {}}};
        request.output = ListDestination::File(dir / "l");
        request.format = {ListCharset::ascii, false, true};
        EXPECT_TRUE(WriteTreeList(request, hooks).Succeeded());
        const std::string bytes = ReadFile(dir / "l");
        // From the rule line on: line 2 of the header.
        return bytes.substr(bytes.find('\n') + 1);
    };

    ListRequest globs;
    globs.rule = GlobRule{"C sources", "*.c", true};
    globs.levels = 2;
    globs.walk.ignoreGlobs = "build";
    EXPECT_EQ(list(globs),
              "by Folvex1.0 beta3, using the rule [C sources].\n"
              "Directory depth: 2 level(s).\n\n"
              "Demo\n|-<a>\n| \t|-<deep>\n| \t`-y.C\n`-main.c\n");

    ListRequest unknownDepth;
    unknownDepth.rule = FoldersOnlyRule{};
    SetLevelsFromMode(unknownDepth, 7, 2);
    EXPECT_EQ(list(unknownDepth),
              "by Folvex1.0 beta3, using the rule [Dirs only].\n"
              "Directory depth: unknown error.\n\n"
              "Demo\n|-<a>\n| \t`-<deep>\n`-<build>\n");
}

// A front that forgets to derive its path gets an open failure, not a file
// named by chance.
TEST(ListRequest, UnderivedOutputIsAnOpenFailure) {
    const Node tree = Node::Folder("Demo", {Node::File("f")});
    FakeFolderSource source(test::HostPath("/d/Demo"), tree);
    ListJobHooks hooks;
    hooks.source = &source;
    ListRequest request;
    request.folders = {{test::HostPath("/d/Demo"), {}}};
    request.output = ListDestination::Derived();
    const ListJobResult result = WriteTreeList(request, hooks);
    EXPECT_EQ(result.outcome, ListJobResult::openFailed);
    EXPECT_EQ(result.message, "Invalid file path.\n");
}

}  // namespace
}  // namespace folvex
