#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/gui/DialogSeam.h"

namespace folvex::test {

// Answers every modal question at once and records it, so no test waits on
// a window. Installed for its lifetime.
class RecordingSeam : public DialogSeam {
  public:
    struct Request {
        enum Kind { messageBox, saveAs, browseFolder, shellOpen };
        Kind kind = messageBox;
        std::string text;      // message, dialog title or shell target
        std::string caption;   // message boxes
        unsigned type = 0;     // message boxes: MB_ buttons and icon
        std::string fileName;  // Save As: the proposed name
        std::string defaultExt;
        std::string filter;
        unsigned flags = 0;
    };

    RecordingSeam();
    ~RecordingSeam() override;
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;

    // Answers for the next message boxes, in order. Without one, a box with
    // only OK answers IDOK and any other IDCANCEL or IDNO.
    void AnswerMessageBox(int answer) { m_messageAnswers.push_back(answer); }
    // The next Save As dialog confirms this path; without one it is
    // cancelled.
    void AnswerSaveAs(const std::string& path) { m_saveAnswers.push_back(path); }
    // The next folder picker confirms this folder; without one it is
    // cancelled.
    void AnswerFolder(const std::string& path) { m_folderAnswers.push_back(path); }
    // What the shell's "open" reports.
    void SetShellResult(bool opened) { m_bShellResult = opened; }

    const std::vector<Request>& Requests() const { return m_requests; }
    std::vector<Request> RequestsOf(Request::Kind kind) const;
    void Clear() { m_requests.clear(); }

    int MessageBox(const MessageBoxRequest& request) override;
    bool SaveAs(SaveAsRequest& request) override;
    bool BrowseFolder(FolderRequest& request) override;
    bool ShellOpen(const std::string& target) override;

  private:
    std::vector<Request> m_requests;
    std::deque<int> m_messageAnswers;
    std::deque<std::string> m_saveAnswers;
    std::deque<std::string> m_folderAnswers;
    bool m_bShellResult = true;
};

}  // namespace folvex::test
