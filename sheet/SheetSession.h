#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "job/ListJob.h"
#include "job/ListJobRunner.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "sheet/ListEncodingChoice.h"
#include "sheet/MakePageModel.h"
#include "sheet/StatusLineModel.h"

namespace folvex {

class FolderSource;

// What a window does for the sheet session. Every call comes on the
// window's GUI thread, but Wake.
class SheetView {
  public:
    virtual ~SheetView() = default;
    // From the list job's worker thread: the session has news. The window
    // has its GUI thread call TakeJobReports() soon (a queued call, a
    // posted message), and reads nothing of the session here.
    virtual void Wake() = 0;
    // The busy state: while true, Exit and the Close command do nothing,
    // the window's icon turns and the pointer says so.
    virtual void ShowBusy(bool bBusy) = 0;
    virtual void ShowStatus(const StatusLineState& state) = 0;
    // The Make page shows its model's state, then gives the focus the reply
    // names (after a job has started or ended).
    virtual void ShowMakePage(const MakeReply& reply) = 0;
    // The sheet's own message box, captioned with the application name,
    // over the window.
    virtual void ShowMessage(const std::string& text) = 0;
    // The desktop opens a file (its program for the kind of file), or shows
    // it selected in the file manager. False when nothing could be asked.
    // A desktop that refuses only later (its opener ran and found no
    // program) calls `refused` on the GUI thread then; a window whose
    // desktop answers at once never calls it.
    virtual bool OpenFile(const std::string& path, std::function<void()> refused) = 0;
    virtual bool ShowInFolder(const std::string& path, std::function<void()> refused) = 0;
};

// One run of the main window, the same for both windows: the sheet data and
// the settings file it is read from and saved to, the list job that "Make
// list" starts on a worker thread, its progress and outcome on the status
// line, the busy state while it runs, the status line's buttons and the user
// manual. The window is a view: it forwards the user's intents here and
// shows what the session hands it through SheetView.
//
// For a window writer:
//  - Build the session with the settings path; Data() for the pages. When
//    the Make page's model exists, AttachMakePage(model): it takes the list
//    encoding the session read; DetachMakePage() before the model goes.
//  - "Make list": show MakeList()'s reply on the page.
//  - Wake() from the job's thread: call TakeJobReports() on the GUI thread.
//  - "Stop": Stop(). "Open list", "Show in folder": OpenList(),
//    ShowListInFolder(). F1: OpenManual().
//  - The status line: FitStatusLine (sheet/StatusLineFit.h) on Status()
//    with the window's width function; the whole text is the tool tip.
//  - Exit, the close box and Esc: when IsBusy(), nothing; else End() once
//    while the window still exists, then the window goes.
class SheetSession {
  public:
    explicit SheetSession(std::string settingsPath, SheetView& view);
    // A job still running is stopped and waited for.
    ~SheetSession();
    SheetSession(const SheetSession&) = delete;
    SheetSession& operator=(const SheetSession&) = delete;

    CSheetData& Data() { return m_data; }
    const CSettingsFile& SettingsFile() const { return m_settingsFile; }

    void AttachMakePage(MakePageModel& page);
    void DetachMakePage();

    // The checks of "Make list" on the attached page, then, when they pass,
    // the job on its worker thread with a copy of the page's request; the
    // page, the status line and the busy state show that it runs.
    MakeReply MakeList();
    // The walk stops at the next folder it enters; the list file keeps what
    // was written. Nothing when no job runs.
    void Stop();
    // On the GUI thread after Wake: the latest counts, or the outcome.
    void TakeJobReports();
    bool IsBusy() const { return m_status.IsRunning(); }
    const StatusLineState& Status() const { return m_status.State(); }

    // The status line's buttons and the manual: a desktop that cannot open
    // the file is told, naming the file.
    void OpenList();
    void ShowListInFolder();
    void OpenManual();

    // Where the next jobs read folders from; null: the disk.
    void SetFolderSource(FolderSource* source) { m_pFolderSource = source; }

    // The end of the run: a job still running is stopped and waited for,
    // then the settings and the list encoding are saved, once; a failed
    // save is told, with the file and the cause. False when the run had
    // ended already.
    bool End();
    bool HasEnded() const { return m_bEnded; }

    // The message for a desktop that could not open `path` (the list file)
    // or show it in its folder.
    static std::string ListNotOpenedMessage(const std::string& path);
    static std::string ListNotShownMessage(const std::string& path);

  private:
    void JobEnded(const ListJobResult& result);
    // Calls `ask` with a report of a later refusal that shows `message`; a
    // refusal at once shows it now.
    void AskDesktop(const std::function<bool(std::function<void()>)>& ask,
                    const std::string& message);

    SheetView& m_view;
    CSettingsFile m_settingsFile;
    CSheetData m_data;
    // ListEncoding.cfg beside the settings, as it was read; written only
    // when the choice differs.
    std::string m_strEncodingPath;
    ListEncodingChoice m_loadedEncoding = ListEncodingChoice::gb18030Crlf;
    ListEncodingChoice m_encoding = ListEncodingChoice::gb18030Crlf;
    MakePageModel* m_pMakePage = nullptr;
    StatusLineModel m_status;
    FolderSource* m_pFolderSource = nullptr;
    bool m_bEnded = false;

    // What the worker thread leaves for the GUI thread: the latest counts
    // and, last, the outcome.
    std::mutex m_mailboxMutex;
    std::optional<WalkProgress> m_postedProgress;
    std::optional<ListJobResult> m_postedResult;
    // Last: the worker is stopped and joined before anything it reports to
    // goes.
    ListJobRunner m_runner;
};

}  // namespace folvex
