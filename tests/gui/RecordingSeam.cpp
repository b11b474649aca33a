/*
 * Answers a GUI test's dialog and desktop requests without opening anything: each request is first
 * stored in one shared list, then answered from a queue or a flag the test set beforehand. Queued
 * answers are used up front first, one per request, so a test must queue them before it triggers
 * the dialog. The watched requests record through their plain counterparts, and so leave one entry
 * of the same kind; their callbacks may be kept until the test releases them.
 */
#include "gui/RecordingSeam.h"

namespace folvex::test {

namespace {

// The picker as the recording seam holds it: it remembers what its owner
// asked of it.
class RecordedPicker : public FolderPicker {
  public:
    void SetSelection(const std::string& path) override { selection = path; }
    void SetStatusText(const std::string& text) override { status = text; }
    std::string selection;
    std::string status;
};

}  // namespace

RecordingSeam::RecordingSeam() { InstallSeam(this); }

// Passes null, not the seam installed before this one, so the lifetimes of two seams must not
// overlap.
RecordingSeam::~RecordingSeam() { InstallSeam(nullptr); }

// Hands out copies, which stay valid after Clear() or further requests.
std::vector<RecordingSeam::Request> RecordingSeam::RequestsOf(Request::Kind kind) const {
    std::vector<Request> found;
    for (const Request& request : m_requests)
        if (request.kind == kind) found.push_back(request);
    return found;
}

QMessageBox::StandardButton RecordingSeam::MessageBox(const MessageBoxRequest& request) {
    Request recorded;
    recorded.kind = Request::messageBox;
    recorded.text = request.text;
    recorded.caption = request.caption;
    recorded.icon = request.icon;
    recorded.buttons = request.buttons;
    m_requests.push_back(recorded);
    if (!m_messageAnswers.empty()) {
        const QMessageBox::StandardButton answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    // Compares the whole button set: Ok alone gives Ok, Ok with Cancel gives Cancel, Yes with No
    // gives No.
    if (request.buttons == QMessageBox::Ok) return QMessageBox::Ok;
    return request.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
}

bool RecordingSeam::SaveAs(SaveAsRequest& request) {
    Request recorded;
    recorded.kind = Request::saveAs;
    recorded.text = request.title;
    recorded.fileName = request.fileName;
    recorded.defaultExt = request.defaultExt;
    recorded.filter = request.filter;
    m_requests.push_back(recorded);
    if (m_saveAnswers.empty()) return false;
    // The record was stored above, so it keeps the proposed name.
    request.fileName = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    return true;
}

bool RecordingSeam::BrowseFolder(FolderRequest& request) {
    Request recorded;
    recorded.kind = Request::browseFolder;
    recorded.text = request.title;
    recorded.bFileSystemOnly = request.bFileSystemOnly;
    recorded.bStatusText = request.bStatusText;
    RecordedPicker picker;
    // Runs before the record is stored, so that a selection the owner makes here ends up in it;
    // one made in onSelChanged does not.
    if (request.onInitialized) request.onInitialized(picker);
    recorded.fileName = picker.selection;
    m_requests.push_back(recorded);
    if (m_folderAnswers.empty()) return false;
    request.path = m_folderAnswers.front();
    m_folderAnswers.pop_front();
    if (request.onSelChanged) request.onSelChanged(picker, request.path);
    return true;
}

bool RecordingSeam::ShellOpen(const std::string& target) {
    Request recorded;
    recorded.kind = Request::shellOpen;
    recorded.text = target;
    m_requests.push_back(recorded);
    return m_bShellResult;
}

bool RecordingSeam::ShellOpenWatched(const std::string& target, std::function<void()> refused) {
    if (!m_bRefuseLater) return ShellOpen(target);
    // Called for its record only; the shell result is ignored, as the refusal comes later.
    ShellOpen(target);
    m_refusals.push_back(std::move(refused));
    return true;
}

bool RecordingSeam::ShowInFileManagerWatched(const std::string& path,
                                             std::function<void()> refused) {
    if (!m_bRefuseLater) return ShowInFileManager(path);
    ShowInFileManager(path);
    m_refusals.push_back(std::move(refused));
    return true;
}

std::size_t RecordingSeam::RefuseNow() {
    std::vector<std::function<void()>> refusals;
    // Emptied before the calls, so a refusal that makes another watched request adds to the member
    // and not to the vector being walked.
    refusals.swap(m_refusals);
    for (const auto& refused : refusals)
        if (refused) refused();
    return refusals.size();
}

bool RecordingSeam::ShowInFileManager(const std::string& path) {
    Request recorded;
    recorded.kind = Request::showInFileManager;
    recorded.text = path;
    m_requests.push_back(recorded);
    return m_bShellResult;
}

bool RecordingSeam::StartProgram(const std::string& path) {
    Request recorded;
    recorded.kind = Request::startProgram;
    recorded.text = path;
    m_requests.push_back(recorded);
    return m_bShellResult;
}

}  // namespace folvex::test
