#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "win32app/DialogSeam.h"
#include "win32app/WinApi.h"

namespace folvex::win32::test {

// Answers every modal window at once and records it, so no test waits on a
// user. Installed for its lifetime.
//
// A dialog of the program's own (the clone dialog) is run for real: once it
// has initialised, the next queued driver gets its window and plays the
// user with window messages; a dialog without a driver is cancelled.
class RecordingSeam : public DialogSeam {
  public:
    struct Request {
        enum Kind {
            messageBox,
            modalDialog,
            saveAs,
            browseFolder,
            shellOpen,
            showInFileManager,
            startProgram
        };
        Kind kind = messageBox;
        HWND owner = nullptr;
        std::string text;        // message, dialog title or shell target
        std::string caption;     // message boxes
        UINT type = 0;           // message boxes: buttons and icon; folder picker, Save As: flags
        int templateId = 0;      // dialogs
        std::string fileName;    // Save As: the proposed name; folder picker: its selection
        std::string statusText;  // folder picker: the status line after it opened
        std::string defaultExt;
        std::string filter;
    };
    using DialogDriver = std::function<void(HWND dialog)>;

    RecordingSeam();
    ~RecordingSeam() override;
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;

    // Answers for the next message boxes, in order. Without one, a box with
    // only OK answers IDOK and any other IDNO (or IDCANCEL).
    void AnswerMessageBox(int answer) { m_messageAnswers.push_back(answer); }
    void DriveDialog(DialogDriver driver) { m_dialogDrivers.push_back(std::move(driver)); }
    // The next Save As dialog confirms this path; without one it is cancelled.
    void AnswerSaveAs(const std::string& path) { m_saveAnswers.push_back(path); }
    // The next folder picker confirms this folder; without one it is cancelled.
    void AnswerFolder(const std::string& path) { m_folderAnswers.push_back(path); }
    void SetShellResult(bool opened) { m_bShellResult = opened; }

    const std::vector<Request>& Requests() const { return m_requests; }
    std::vector<Request> RequestsOf(Request::Kind kind) const;
    void Clear() { m_requests.clear(); }

    int MessageBox(const MessageBoxRequest& request) override;
    INT_PTR ModalDialog(const ModalDialogRequest& request) override;
    bool SaveAs(SaveAsRequest& request) override;
    bool BrowseFolder(FolderRequest& request) override;
    bool ShellOpen(const std::string& target) override;
    bool ShowInFileManager(const std::string& path) override;
    bool StartProgram(const std::string& path) override;

  private:
    static INT_PTR CALLBACK DriverProc(HWND, UINT, WPARAM, LPARAM);
    // The shell's calls: recorded, answered with m_bShellResult.
    bool RecordShell(Request::Kind kind, const std::string& target);

    std::vector<Request> m_requests;
    std::deque<int> m_messageAnswers;
    std::deque<DialogDriver> m_dialogDrivers;
    std::deque<std::string> m_saveAnswers;
    std::deque<std::string> m_folderAnswers;
    bool m_bShellResult = true;
    // The dialog being run: its own procedure and parameter.
    DLGPROC m_runningProc = nullptr;
    LPARAM m_runningParam = 0;
    DialogDriver m_runningDriver;
};

}  // namespace folvex::win32::test
