/*
 * Answers the program's message boxes, dialogs and shell calls in tests, and keeps a record of
 * each request. A test queues its answers first, acts on the window, then reads the requests back
 * by kind. Answers are used up in the order queued, one for each request, and an empty queue gives
 * the reply of a user who declines. Modal dialogs are the exception: the real dialog is shown,
 * with DriverProc placed in front of its own procedure to act as the user.
 */
#include "RecordingSeam.h"

#include "win32app/resource.h"

namespace folvex::win32::test {

namespace {

// Lets DriverProc, a plain callback without an object, find the seam. Set only while ModalDialog
// is inside DialogBoxParamW.
RecordingSeam* g_running = nullptr;
// In the range Windows leaves to applications. DriverProc handles it itself, so the dialog's own
// procedure does not see it.
constexpr UINT kDrive = WM_APP + 7;

// The folder picker as the owner's callbacks see it: it keeps what they set.
class FakePicker : public FolderPicker {
  public:
    void SetSelection(const std::string& path) override { selection = path; }
    void SetStatusText(const std::string& text) override { status = text; }
    std::string selection;
    std::string status;
};

}  // namespace

RecordingSeam::RecordingSeam() { InstallSeam(this); }

// Takes the pointer back, so that none to a destroyed object stays installed.
RecordingSeam::~RecordingSeam() { InstallSeam(nullptr); }

// Returns copies in the order recorded, so a test may keep them while it clears the seam and goes
// on.
std::vector<RecordingSeam::Request> RecordingSeam::RequestsOf(Request::Kind kind) const {
    std::vector<Request> found;
    for (const Request& request : m_requests)
        if (request.kind == kind) found.push_back(request);
    return found;
}

int RecordingSeam::MessageBox(const MessageBoxRequest& request) {
    Request recorded;
    recorded.kind = Request::messageBox;
    recorded.owner = request.owner;
    recorded.text = request.text;
    recorded.caption = request.caption;
    recorded.type = request.type;
    m_requests.push_back(recorded);
    if (!m_messageAnswers.empty()) {
        const int answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    // The mask drops the icon bits: MB_YESNO | MB_ICONEXCLAMATION is 0x34, which leaves 4,
    // MB_YESNO. An overwrite question without a queued answer is thus answered No.
    switch (request.type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

INT_PTR CALLBACK RecordingSeam::DriverProc(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    RecordingSeam& seam = *g_running;
    if (message == WM_INITDIALOG) {
        // The dialog was created with parameter 0, so the one from the request is put in here. The
        // result is handed back unchanged, as it decides who sets the focus.
        const INT_PTR result = seam.m_runningProc(dialog, message, wParam, seam.m_runningParam);
        // The user acts once the dialog runs its loop.
        ::PostMessageW(dialog, kDrive, 0, 0);
        return result;
    }
    if (message == kDrive) {
        // Without a driver the dialog is cancelled; otherwise its loop would wait for a user and
        // the test would hang.
        if (seam.m_runningDriver)
            seam.m_runningDriver(dialog);
        else
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return seam.m_runningProc(dialog, message, wParam, lParam);
}

INT_PTR RecordingSeam::ModalDialog(const ModalDialogRequest& request) {
    Request recorded;
    recorded.kind = Request::modalDialog;
    recorded.owner = request.owner;
    recorded.templateId = request.templateId;
    m_requests.push_back(recorded);
    m_runningProc = request.proc;
    m_runningParam = request.param;
    // Cleared first, so that a driver from an earlier dialog is not run again when the queue is
    // empty.
    m_runningDriver = nullptr;
    if (!m_dialogDrivers.empty()) {
        m_runningDriver = std::move(m_dialogDrivers.front());
        m_dialogDrivers.pop_front();
    }
    // This and the running fields must be set before the call below, since WM_INITDIALOG arrives
    // inside it. The call returns only when the dialog has ended.
    g_running = this;
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(request.templateId),
                          request.owner, DriverProc, 0);
    g_running = nullptr;
    return result;
}

bool RecordingSeam::SaveAs(SaveAsRequest& request) {
    Request recorded;
    recorded.kind = Request::saveAs;
    recorded.owner = request.owner;
    recorded.text = request.title;
    recorded.fileName = request.fileName;
    recorded.defaultExt = request.defaultExt;
    recorded.filter = request.filter;
    recorded.type = request.flags;
    m_requests.push_back(recorded);
    // False means cancelled and leaves the request's file name as it was. The record above holds
    // the name proposed by the caller, not the answer.
    if (m_saveAnswers.empty()) return false;
    request.fileName = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    return true;
}

bool RecordingSeam::BrowseFolder(FolderRequest& request) {
    FakePicker picker;
    // Runs before the recording, so that the selection and status text the owner sets at the start
    // end up in the record.
    if (request.onInitialized) request.onInitialized(picker);
    Request recorded;
    recorded.kind = Request::browseFolder;
    recorded.owner = request.owner;
    recorded.text = request.title;
    recorded.type = request.flags;
    recorded.fileName = picker.selection;
    recorded.statusText = picker.status;
    m_requests.push_back(recorded);
    if (m_folderAnswers.empty()) return false;
    request.path = m_folderAnswers.front();
    m_folderAnswers.pop_front();
    // Comes after the recording: a status text set in this callback does not show in the recorded
    // request.
    if (request.onSelChanged) request.onSelChanged(picker, request.path);
    return true;
}

// Nothing is started. The result is the same for all three shell calls, and a test sets it to
// false to play a shell that refuses.
bool RecordingSeam::RecordShell(Request::Kind kind, const std::string& target) {
    Request recorded;
    recorded.kind = kind;
    recorded.text = target;
    m_requests.push_back(recorded);
    return m_bShellResult;
}

bool RecordingSeam::ShellOpen(const std::string& target) {
    return RecordShell(Request::shellOpen, target);
}

bool RecordingSeam::ShowInFileManager(const std::string& path) {
    return RecordShell(Request::showInFileManager, path);
}

bool RecordingSeam::StartProgram(const std::string& path) {
    return RecordShell(Request::startProgram, path);
}

}  // namespace folvex::win32::test
