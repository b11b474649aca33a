#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/DialogSeam.h"

namespace folvex::test {

// Answers every modal question at once and records it, so no test waits on
// a window. Installed for its lifetime.
class RecordingSeam : public DialogSeam {
  public:
    struct Request {
        enum Kind { messageBox, saveAs, browseFolder, shellOpen, showInFileManager, startProgram };
        Kind kind = messageBox;
        std::string text;     // message, dialog title, shell target or file shown
        std::string caption;  // message boxes
        // Message boxes.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
        std::string fileName;  // Save As: the proposed name; folder picker: its selection
        std::string defaultExt;
        std::string filter;
        // Folder picker.
        bool bFileSystemOnly = false;
        bool bStatusText = false;
    };

    RecordingSeam();
    ~RecordingSeam() override;
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;

    // Answers for the next message boxes, in order. Without one, a box with
    // only OK answers Ok and any other Cancel or No.
    void AnswerMessageBox(QMessageBox::StandardButton answer) {
        m_messageAnswers.push_back(answer);
    }
    // The next Save As dialog confirms this path; without one it is
    // cancelled.
    void AnswerSaveAs(const std::string& path) { m_saveAnswers.push_back(path); }
    // The next folder picker confirms this folder; without one it is
    // cancelled.
    void AnswerFolder(const std::string& path) { m_folderAnswers.push_back(path); }
    // What the shell's "open" (and the start of a program) reports.
    void SetShellResult(bool opened) { m_bShellResult = opened; }
    // The watched requests are answered yes, and refused later, when the
    // test calls RefuseNow(): as a desktop whose opener found no program.
    void RefuseLater(bool bRefuse) { m_bRefuseLater = bRefuse; }
    // Calls the refusals kept so far; how many there were.
    std::size_t RefuseNow();

    const std::vector<Request>& Requests() const { return m_requests; }
    std::vector<Request> RequestsOf(Request::Kind kind) const;
    void Clear() { m_requests.clear(); }

    QMessageBox::StandardButton MessageBox(const MessageBoxRequest& request) override;
    bool SaveAs(SaveAsRequest& request) override;
    bool BrowseFolder(FolderRequest& request) override;
    bool ShellOpen(const std::string& target) override;
    bool ShowInFileManager(const std::string& path) override;
    bool ShellOpenWatched(const std::string& target, std::function<void()> refused) override;
    bool ShowInFileManagerWatched(const std::string& path, std::function<void()> refused) override;
    bool StartProgram(const std::string& path) override;

  private:
    std::vector<Request> m_requests;
    std::deque<QMessageBox::StandardButton> m_messageAnswers;
    std::deque<std::string> m_saveAnswers;
    std::deque<std::string> m_folderAnswers;
    bool m_bShellResult = true;
    bool m_bRefuseLater = false;
    std::vector<std::function<void()>> m_refusals;
};

// The buttons and the icon of a message box, to compare in one go.
using BoxKind = std::pair<QMessageBox::StandardButtons, QMessageBox::Icon>;
inline BoxKind KindOf(const RecordingSeam::Request& request) {
    return {request.buttons, request.icon};
}

}  // namespace folvex::test
