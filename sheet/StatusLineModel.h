#pragma once

#include <cstdint>
#include <string>

#include "job/ListJob.h"
#include "listing/ListCharset.h"

namespace folvex {

// The status line under the window's pages, without a toolkit: what it says
// during a list job and after it, and which of its buttons show.
//
// For a view writer: JobStarted when "Make list" has started a job,
// Progress with each progress report, StopPressed when the user presses
// "Stop", JobEnded with the outcome; after each, show State(): the text
// (one or two lines), "Stop" shown and enabled as the flags say, and the
// two buttons of a written list ("Open list" hands listPath to the desktop
// to open, "Show in folder" shows it in the file manager).
struct StatusLineState {
    std::string text;
    bool bStopShown = false;
    bool bStopEnabled = false;
    bool bListButtonsShown = false;
    std::string listPath;  // the list the two buttons open or show
};

class StatusLineModel {
  public:
    void JobStarted(const std::string& listPath, const ListFormat& format);
    void Progress(const WalkProgress& progress);
    // The walk stops at its next folder; "Stop" is not offered twice.
    void StopPressed();
    void JobEnded(const ListJobResult& result);

    const StatusLineState& State() const { return m_state; }
    bool IsRunning() const { return m_bRunning; }

    // "GB18030 with CR LF", "UTF-8 with LF", ...
    static std::string EncodingText(const ListFormat& format);
    // "1 folder, 2 files"
    static std::string CountText(std::uint64_t folders, std::uint64_t files);
    // "2 folders could not be read: /x/locked, /y/z"; with more than the
    // result names, ", ..." follows; then, on a line of its own, "the size
    // and time of 1 entry could not be read: /x/f". Empty when every folder
    // and every status asked for was read.
    static std::string UnreadableText(const ListJobResult& result);

  private:
    void ShowRunning();

    StatusLineState m_state;
    ListFormat m_format;
    WalkProgress m_progress;
    bool m_bRunning = false;
    bool m_bStopping = false;
};

}  // namespace folvex
