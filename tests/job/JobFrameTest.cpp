// The frame that the list, the comparison and the catalog run in: how each
// end of a body leaves the output, what an output that cannot be opened
// leaves, and the header record. The paths hold Chinese names, as users on
// Windows have them.

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "job/JobFrame.h"
#include "platform/FileException.h"
#include "platform/FileFind.h"
#include "platform/HostPath.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::FolderNames;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::tm NewYear2027() {
    std::tm t{};
    t.tm_year = 2027 - 1900;
    t.tm_mday = 1;
    t.tm_hour = 8;
    t.tm_min = 30;
    return t;
}

ListRequest RequestTo(const std::string& path, ListKind kind) {
    ListRequest request;
    request.output = ListDestination::File(path);
    request.kind = kind;
    request.format.crlf = false;
    return request;
}

// How a body ends after it has written "new bytes\n".
enum class Ending { whole, stopped, refused, writeFails, folderUnreadable };

// Guards against an output left half replaced, or a failure told as
// success: each end of a body, for a list (written in place) and a snapshot
// (replaced once whole), over an old file.
TEST(JobFrameTest, EachEndOfTheBodyLeavesTheOutputAsItShould) {
    struct Case {
        const char* name;
        ListKind kind;
        Ending ending;
        JobOutcome::Kind outcome;
        const char* fileAfter;
    };
    const Case cases[] = {
        {"list written", ListKind::list, Ending::whole, JobOutcome::written, "new bytes\n"},
        {"list stopped keeps its prefix", ListKind::list, Ending::stopped, JobOutcome::stopped,
         "new bytes\n"},
        {"list whose write fails", ListKind::list, Ending::writeFails,
         JobOutcome::failedAfterOpen, "new bytes\n"},
        {"list of an unreadable folder", ListKind::list, Ending::folderUnreadable,
         JobOutcome::failedAfterOpen, "new bytes\n"},
        {"snapshot written", ListKind::json, Ending::whole, JobOutcome::written, "new bytes\n"},
        {"snapshot stopped", ListKind::json, Ending::stopped, JobOutcome::stopped, "old bytes"},
        {"snapshot refused", ListKind::json, Ending::refused, JobOutcome::refused, "old bytes"},
        {"snapshot whose write fails", ListKind::json, Ending::writeFails,
         JobOutcome::failedAfterOpen, "old bytes"},
        {"page of an unreadable folder", ListKind::html, Ending::folderUnreadable,
         JobOutcome::failedAfterOpen, "old bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string output = dir / "目录清单.txt";
        const std::string folder = dir / "照片";
        WriteFile(output, "old bytes");
        const ListRequest request = RequestTo(output, c.kind);
        JobFrame frame(request, c.kind, NewYear2027, nullptr);
        const JobOutcome outcome = frame.Run([&] {
            frame.File().WriteString("new bytes\n");
            switch (c.ending) {
                case Ending::whole:
                    break;
                case Ending::stopped:
                    return JobBodyEnd::stopped;
                case Ending::refused:
                    return JobBodyEnd::refused;
                case Ending::writeFails:
                    // What the file layer throws when a write of the output
                    // fails.
                    throw CFileException(causeDiskFull, 28, output);
                case Ending::folderUnreadable:
                    throw FolderReadError{causeHardIO, 5, folder};
            }
            return JobBodyEnd::whole;
        });
        EXPECT_EQ(outcome.kind, c.outcome);
        EXPECT_EQ(ReadFile(output), c.fileAfter);
        // Nothing is left beside the output: no file it was written into.
        EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"目录清单.txt"});
        if (c.ending == Ending::writeFails) {
            EXPECT_EQ(outcome.cause, causeDiskFull);
            EXPECT_EQ(outcome.path, output);
        }
        if (c.ending == Ending::folderUnreadable) {
            EXPECT_EQ(outcome.cause, causeHardIO);
            EXPECT_EQ(outcome.path, folder) << "names the folder, not the output";
        }
    }
}

// Guards against a body that runs, or a header taken, for an output that
// never opened, and against a file made or emptied by a failed open.
TEST(JobFrameTest, AnOutputThatCannotBeOpenedIsNeitherMadeNorChanged) {
    struct Case {
        const char* name;
        ListKind kind;
        bool derived;
        bool openFirst;
    };
    const Case cases[] = {
        {"list in a missing folder", ListKind::list, false, true},
        {"snapshot in a missing folder", ListKind::json, false, true},
        {"page opened by its body", ListKind::html, false, false},
        {"list still to be derived", ListKind::list, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ListRequest request =
            RequestTo(dir / "不在" + std::string(1, kPathSeparator) + "清单.txt", c.kind);
        if (c.derived) request.output = ListDestination::Derived();
        int clockReads = 0;
        JobFrame frame(request, c.kind, [&clockReads] {
            ++clockReads;
            return NewYear2027();
        }, nullptr);
        bool bodyWrote = false;
        const JobOutcome outcome = frame.Run(
            [&] {
                // A body that opens the output itself gives up when it
                // cannot.
                if (!frame.Open()) return JobBodyEnd::refused;
                bodyWrote = true;
                return JobBodyEnd::whole;
            },
            c.openFirst);
        EXPECT_EQ(outcome.kind, JobOutcome::openFailed);
        EXPECT_EQ(outcome.cause, causeBadPath);
        EXPECT_EQ(outcome.message, "Invalid file path.\n");
        EXPECT_FALSE(bodyWrote);
        EXPECT_FALSE(frame.IsOpen());
        EXPECT_EQ(clockReads, 0);
        EXPECT_TRUE(FolderNames(dir.path()).empty());
    }
}

// Guards against a header whose time is not the job's one time, or whose
// title is lost when the resource cannot be loaded.
TEST(JobFrameTest, TheHeaderRecordIsFilledOnceFromTheRequest) {
    TempDir dir;
    const std::string output = dir / "清单.txt";
    ListRequest request = RequestTo(output, ListKind::list);
    request.rule = FoldersOnlyRule{};
    request.levels = 3;
    int clockReads = 0;
    bool openAtTheTime = false;
    JobFrame frame(
        request, ListKind::list,
        [&] {
            ++clockReads;
            openAtTheTime = frame.IsOpen();
            return NewYear2027();
        },
        [](std::string&) { return false; });
    const JobOutcome outcome = frame.Run([&] {
        const ListRoot& first = frame.Header();
        const ListRoot& again = frame.Header();
        EXPECT_EQ(&first, &again);
        EXPECT_EQ(first.title, "Folvex");
        EXPECT_EQ(first.ruleName, "Dirs only");
        EXPECT_EQ(first.levels, std::optional<int>(3));
        EXPECT_FALSE(first.unknownLevelMode);
        EXPECT_EQ(first.created.tm_year, 2027 - 1900);
        EXPECT_EQ(first.created.tm_min, 30);
        return JobBodyEnd::whole;
    });
    EXPECT_EQ(outcome.kind, JobOutcome::written);
    EXPECT_EQ(clockReads, 1);
    EXPECT_TRUE(openAtTheTime) << "the time is taken after the open";

    JobFrame titled(request, ListKind::list, NewYear2027, [](std::string& title) {
        title = "Folvex1.0 beta3";
        return true;
    });
    EXPECT_EQ(titled.Header().title, "Folvex1.0 beta3");
}

// Guards against memory running out mid-walk told as a failure of nothing
// in particular, and against a snapshot half written when it runs out
// anywhere else.
TEST(JobFrameTest, MemoryRunningOutInAWalkNamesItsFolderAndElsewhereGoesOn) {
    TempDir dir;
    const std::string output = dir / "快照.json";
    const std::string folder = dir / "文件夹";
    WriteFile(output, "old bytes");
    const ListRequest request = RequestTo(output, ListKind::json);
    {
        JobFrame frame(request, ListKind::json, NewYear2027, nullptr);
        const JobOutcome outcome = frame.Run([&]() -> JobBodyEnd {
            frame.File().WriteString("new bytes\n");
            frame.SetReading(folder);
            throw std::bad_alloc();
        });
        EXPECT_EQ(outcome.kind, JobOutcome::failedAfterOpen);
        EXPECT_EQ(outcome.cause, causeOutOfMemory);
        EXPECT_EQ(outcome.path, folder);
    }
    {
        JobFrame frame(request, ListKind::json, NewYear2027, nullptr);
        const auto runsOut = [&]() -> JobBodyEnd {
            frame.File().WriteString("new bytes\n");
            throw std::bad_alloc();
        };
        EXPECT_THROW(frame.Run(runsOut), std::bad_alloc);
    }
    EXPECT_EQ(ReadFile(output), "old bytes");
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"快照.json"});
}

}  // namespace
}  // namespace folvex
