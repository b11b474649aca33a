#pragma once

// What every job that writes an output shares, whatever its body: the list
// of a walk, the comparison of two snapshots, the catalog page of many.

#include <ctime>
#include <functional>
#include <string>

#include "listing/ListOutput.h"
#include "listing/ListRequest.h"
#include "platform/StdioFile.h"

namespace folvex {

// How a framed job ended.
struct JobOutcome {
    enum Kind {
        // The body ran to its end and the output was closed.
        written,
        // The body was stopped: a text list keeps what was written before,
        // any other output is given up and the old file stays.
        stopped,
        // The body gave up for a reason of its own, which it keeps; the
        // output, when it was opened, is given up.
        refused,
        // The output could not be opened: `message` and `cause`. Nothing
        // was changed.
        openFailed,
        // Writing the output failed, or a folder could not be read: `cause`,
        // and `path`, the output's full path or that folder's.
        failedAfterOpen,
    };
    Kind kind = written;
    int cause = 0;
    std::string message;
    std::string path;
};

// What a body tells of its own end.
enum class JobBodyEnd { whole, stopped, refused };

// The frame of one job: opens the output, fills the header record, runs the
// body and tells the outcome. Failures of the output come to it as the
// file layer's CFileException, a folder that cannot be read as
// FolderReadError, from anywhere in the body.
//
//   JobFrame frame(request, kind, now, loadTitle);
//   const JobOutcome outcome = frame.Run([&] {
//       ... writer on frame.File(), roots from frame.Header() ...
//       return JobBodyEnd::whole;
//   });
class JobFrame {
  public:
    // `written` is what goes out: a text list is written in place (its file
    // locked, and what a stopped job wrote stays); anything else replaces
    // the old file only once it is whole, since nothing reads a snapshot or
    // a page as a stream. `now` (local time) and `loadTitle` (the program
    // title; false when it cannot be loaded) may be empty: the host's.
    JobFrame(const ListRequest& request, ListKind written, std::function<std::tm()> now,
             std::function<bool(std::string&)> loadTitle);
    JobFrame(const JobFrame&) = delete;
    JobFrame& operator=(const JobFrame&) = delete;

    // Opens the output, once: standard output, or the request's file. A
    // request whose output is still `derived` fails as an invalid path.
    // False when it cannot be opened; Run then tells openFailed.
    bool Open();
    bool IsOpen() const { return m_opened; }
    CStdioFile& File() { return m_file; }
    // "standard output", or the output's path as the request gives it.
    const std::string& OutputName() const { return m_outputName; }

    // The header record every root of the job starts from: the program
    // title ("Folvex" when it cannot be loaded), the request's rule name
    // and depth, and the job's local time. Filled when first asked for, so
    // a job that asks after the open has the time of the open. The texts
    // live as long as the frame.
    const ListRoot& Header();

    // The folder whose walk runs now (its full path), for a failure that is
    // that folder's rather than the output's; empty: none. Memory that runs
    // out while a folder is walked fails the job naming it; anywhere else
    // it goes on to the caller.
    void SetReading(std::string fullPath) { m_reading = std::move(fullPath); }

    // Opens the output unless `openFirst` is false (a body that opens it
    // itself, once it knows there is something to write), runs the body,
    // closes the output or gives it up, and tells how the job ended.
    JobOutcome Run(const std::function<JobBodyEnd()>& body, bool openFirst = true);

  private:
    const ListRequest& m_request;
    const ListKind m_written;
    std::function<std::tm()> m_now;
    std::function<bool(std::string&)> m_loadTitle;
    CStdioFile m_file;
    std::string m_outputName;
    bool m_opened = false;
    bool m_openFailed = false;
    JobOutcome m_openFailure;
    bool m_haveHeader = false;
    std::string m_title;
    std::string m_ruleName;
    ListRoot m_header;
    std::string m_reading;
};

// The message for a failed open with this cause.
std::string OpenFailureMessage(int cause);

// `path` made absolute against the current folder; as given when that
// cannot be done.
std::string FullPathText(const std::string& path);

}  // namespace folvex
