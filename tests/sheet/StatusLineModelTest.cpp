// The status line's texts and buttons: during a job, after a success, a
// stop and each kind of failure, with folders that could not be read.

#include <gtest/gtest.h>

#include "platform/FileException.h"
#include "sheet/StatusLineModel.h"

namespace folvex {
namespace {

// Feeds a StatusLineModel the events of a list job (JobStarted, then progress reports and a stop,
// then JobEnded) and compares the text and button flags that State() gives. Results are built by
// hand with Ended, which sets the outcome and two counts and leaves the other fields as
// ListJobResult starts them, so a test adds just what its case needs. The last two tests call
// UnreadableText on such results, and the folder one also looks for its line below the outcome's
// text.
ListJobResult Ended(ListJobResult::Outcome outcome, std::uint64_t folders, std::uint64_t files) {
    ListJobResult result;
    result.outcome = outcome;
    result.progress.folders = folders;
    result.progress.files = files;
    return result;
}

TEST(StatusLineModelTest, DuringAJobCountsAndOffersStopOnce) {
    StatusLineModel status;
    EXPECT_EQ(status.State().text, "");
    EXPECT_FALSE(status.State().bStopShown);

    status.JobStarted("/home/u/list.txt", {});
    EXPECT_TRUE(status.IsRunning());
    EXPECT_EQ(status.State().text, "Writing the list: 0 folders, 0 files so far");
    EXPECT_TRUE(status.State().bStopShown);
    EXPECT_TRUE(status.State().bStopEnabled);
    EXPECT_FALSE(status.State().bListButtonsShown);

    status.Progress({1, 1, 0});
    EXPECT_EQ(status.State().text, "Writing the list: 1 folder, 1 file so far");
    // A report carries totals, not increments: after {1, 1, 0} this one must read 1200 folders,
    // not 1201.
    status.Progress({1200, 34567, 0});
    EXPECT_EQ(status.State().text, "Writing the list: 1200 folders, 34567 files so far");

    // The stop changes the wording at once, with the counts of the last report, before another
    // report comes in.
    status.StopPressed();
    EXPECT_EQ(status.State().text, "Stopping: 1200 folders, 34567 files so far");
    EXPECT_TRUE(status.State().bStopShown);
    EXPECT_FALSE(status.State().bStopEnabled) << "Stop is pressed once";
    // The job may still report between the stop and its end, so the counts go on rising while the
    // text stays at "Stopping".
    status.Progress({1201, 34567, 0});
    EXPECT_EQ(status.State().text, "Stopping: 1201 folders, 34567 files so far");
}

TEST(StatusLineModelTest, TheOutcomeInWords) {
    ListJobResult openFailed = Ended(ListJobResult::openFailed, 0, 0);
    // The message ends in a line feed that the expected text lacks. It has to be dropped, since a
    // line feed in the status text begins the line about unreadable folders.
    openFailed.message = "Access denied.\n";
    ListJobResult diskFull = Ended(ListJobResult::failedAfterOpen, 3, 10);
    // No message is set here: the words come from the cause and from filePath, which differs from
    // the path given to JobStarted so that a mix-up would show.
    diskFull.cause = causeDiskFull;
    diskFull.filePath = "/mnt/full/list.txt";
    ListFormat utf8;
    utf8.charset = ListCharset::utf8;
    utf8.crlf = false;
    struct Row {
        const char* name;
        ListJobResult result;
        ListFormat format;
        const char* text;
        // True where a list is there to use, whole or cut short by a stop; false after both kinds
        // of failure.
        bool listButtons;
    };
    const Row rows[] = {
        {"written",
         Ended(ListJobResult::success, 12, 345),
         {},
         "List written: /data/list.txt (12 folders, 345 files) in GB18030 with CR LF",
         true},
        {"written in UTF-8", Ended(ListJobResult::success, 1, 0), utf8,
         "List written: /data/list.txt (1 folder, 0 files) in UTF-8 with LF", true},
        {"stopped",
         Ended(ListJobResult::stopped, 7, 8),
         {},
         "Stopped: /data/list.txt holds only what was written before the stop (7 folders, 8 files)",
         true},
        {"not opened", openFailed, {}, "No list written: Access denied.", false},
        {"failed after the open",
         diskFull,
         {},
         "The list is incomplete: Disk full while accessing /mnt/full/list.txt.",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StatusLineModel status;
        status.JobStarted("/data/list.txt", row.format);
        // Stop is pressed in every row, even those that end in success or failure, so the final
        // text must follow the result's outcome and not the earlier press.
        status.StopPressed();
        status.JobEnded(row.result);
        EXPECT_FALSE(status.IsRunning());
        EXPECT_EQ(status.State().text, row.text);
        EXPECT_FALSE(status.State().bStopShown);
        EXPECT_EQ(status.State().bListButtonsShown, row.listButtons);
        // The path is the one JobStarted was given, and it is kept even when the file could not be
        // opened.
        EXPECT_EQ(status.State().listPath, "/data/list.txt");
        // A late progress report changes nothing.
        status.Progress({99, 99, 0});
        EXPECT_EQ(status.State().text, row.text);
    }
}

TEST(StatusLineModelTest, FoldersThatCouldNotBeReadAreNamed) {
    struct Row {
        // The full count, while the names are at most three of them: 3 with three names ends
        // plainly, 40 with the same three ends in ", ...".
        std::uint64_t count;
        std::vector<std::string> named;
        const char* line;  // "" when no second line
    };
    const Row rows[] = {
        {0, {}, ""},
        {1, {"/x/locked"}, "1 folder could not be read: /x/locked"},
        {2, {"/x/locked", "/y"}, "2 folders could not be read: /x/locked, /y"},
        {3, {"/a", "/b", "/c"}, "3 folders could not be read: /a, /b, /c"},
        {40, {"/a", "/b", "/c"}, "40 folders could not be read: /a, /b, /c, ..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        for (const auto outcome : {ListJobResult::success, ListJobResult::stopped}) {
            ListJobResult result = Ended(outcome, 5, 5);
            result.progress.unreadable = row.count;
            result.unreadableFolders = row.named;
            EXPECT_EQ(StatusLineModel::UnreadableText(result), row.line);
            StatusLineModel status;
            status.JobStarted("/l.txt", {});
            status.JobEnded(result);
            const std::string& text = status.State().text;
            const auto lineFeed = text.find('\n');
            if (row.count == 0) {
                EXPECT_EQ(lineFeed, std::string::npos) << text;
            } else {
                // This must stop the test: npos + 1 wraps to 0, and the substr below would then
                // compare the whole text.
                ASSERT_NE(lineFeed, std::string::npos) << text;
                EXPECT_EQ(text.substr(lineFeed + 1), row.line);
            }
        }
    }
}

// Sizes and times that could not be read (an I/O error) are named on a line
// of their own after the folders.
TEST(StatusLineModelTest, StatusesThatCouldNotBeReadAreNamed) {
    struct Row {
        std::uint64_t folders;
        std::uint64_t statuses;
        std::vector<std::string> named;
        const char* text;
    };
    const Row rows[] = {
        {0, 1, {"/x/f"}, "the size and time of 1 entry could not be read: /x/f"},
        {0, 5, {"/a", "/b", "/c"}, "the size and time of 5 entries could not be read: /a, /b, /c, ..."},
        {1, 2, {"/a", "/b"},
         "1 folder could not be read: /x/locked\nthe size and time of 2 entries could not be read: "
         "/a, /b"},
    };
    for (const Row& row : rows) {
        ListJobResult result = Ended(ListJobResult::success, 5, 5);
        result.progress.unreadable = row.folders;
        // The name is listed only when the count is not 0, so count and names agree; in the row
        // with both kinds the folder line comes first.
        if (row.folders != 0) result.unreadableFolders = {"/x/locked"};
        result.unreadableStatuses = row.statuses;
        result.unreadableStatusPaths = row.named;
        EXPECT_EQ(StatusLineModel::UnreadableText(result), row.text);
    }
}

}  // namespace
}  // namespace folvex
