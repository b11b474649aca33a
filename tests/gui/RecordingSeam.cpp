#include "gui/RecordingSeam.h"

#include "platform/gui/WinTypes.h"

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

RecordingSeam::~RecordingSeam() { InstallSeam(nullptr); }

std::vector<RecordingSeam::Request> RecordingSeam::RequestsOf(Request::Kind kind) const {
    std::vector<Request> found;
    for (const Request& request : m_requests)
        if (request.kind == kind) found.push_back(request);
    return found;
}

int RecordingSeam::MessageBox(const MessageBoxRequest& request) {
    Request recorded;
    recorded.kind = Request::messageBox;
    recorded.text = request.text;
    recorded.caption = request.caption;
    recorded.type = request.type;
    m_requests.push_back(recorded);
    if (!m_messageAnswers.empty()) {
        const int answer = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        return answer;
    }
    switch (request.type & MB_TYPEMASK) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

bool RecordingSeam::SaveAs(SaveAsRequest& request) {
    Request recorded;
    recorded.kind = Request::saveAs;
    recorded.text = request.title;
    recorded.fileName = request.fileName;
    recorded.defaultExt = request.defaultExt;
    recorded.filter = request.filter;
    recorded.flags = request.flags;
    m_requests.push_back(recorded);
    if (m_saveAnswers.empty()) return false;
    request.fileName = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    return true;
}

bool RecordingSeam::BrowseFolder(FolderRequest& request) {
    Request recorded;
    recorded.kind = Request::browseFolder;
    recorded.text = request.title;
    recorded.flags = request.flags;
    RecordedPicker picker;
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

}  // namespace folvex::test
