#pragma once

// Every modal question the program asks and every request it hands to the
// desktop passes through one seam: message boxes, the Save As dialog, the
// folder picker and the shell's "open". The desktop answers by default;
// tests install an answerer that records each request and answers at once.

#include <QMessageBox>
#include <functional>
#include <string>

class QWidget;

namespace folvex {

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    std::string text;
    std::string caption;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

struct SaveAsRequest {
    QWidget* owner = nullptr;
    std::string title;
    // The proposed file name on the way in; the chosen full path on the way out.
    std::string fileName;
    std::string defaultExt;  // without the dot; added to a name typed without one
    std::string filter;      // "Text Files (*.txt)"
};

// The open folder picker, as its owner's callbacks see it.
class FolderPicker {
  public:
    virtual ~FolderPicker() = default;
    virtual void SetSelection(const std::string& path) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
};

struct FolderRequest {
    QWidget* owner = nullptr;
    std::string title;
    // Only folders of the file system can be confirmed; the picker has a
    // status line.
    bool bFileSystemOnly = false;
    bool bStatusText = false;
    // Once, when the picker has opened.
    std::function<void(FolderPicker&)> onInitialized;
    // Each time the selection changes; the path is empty for an item that
    // has none.
    std::function<void(FolderPicker&, const std::string& path)> onSelChanged;
    // The chosen folder's path on the way out.
    std::string path;
};

class DialogSeam {
  public:
    virtual ~DialogSeam() = default;
    // The button the user pressed; a box closed without one answers Ok for
    // a box with only Ok, else Cancel (or No when there is no Cancel).
    virtual QMessageBox::StandardButton MessageBox(const MessageBoxRequest& request) = 0;
    // True when the user confirmed a file name.
    virtual bool SaveAs(SaveAsRequest& request) = 0;
    // True when the user confirmed a folder that has a path.
    virtual bool BrowseFolder(FolderRequest& request) = 0;
    // Asks the desktop to open a file or a URL ("mailto:" included);
    // false when nothing could open it.
    virtual bool ShellOpen(const std::string& target) = 0;
    // Asks the file manager to show the file, selected in its folder; where
    // no file manager takes such a request, the folder is opened. False
    // when nothing could be asked.
    virtual bool ShowInFileManager(const std::string& path);
    // As ShellOpen and ShowInFileManager, for a desktop whose opener answers
    // only once it has run: when it then finds no program for the file, or
    // cannot be run, `refused` is called on the GUI thread. These ask the
    // two above unless a seam knows better.
    virtual bool ShellOpenWatched(const std::string& target, std::function<void()> refused);
    virtual bool ShowInFileManagerWatched(const std::string& path, std::function<void()> refused);
    // Starts another program of this one's (the catalog window) on its own,
    // not waited for; false when it could not be started.
    virtual bool StartProgram(const std::string& path);
};

DialogSeam& Seam();
// Routes every later request to `seam`; nullptr restores the desktop.
void InstallSeam(DialogSeam* seam);

// The program is asked to end (a quit signal): every modal dialog open
// above `keep` closes as its close box closes it, innermost first (a message
// box answers as one closed without a button: Cancel, or OK when it has
// only OK), and the desktop's dialogs asked for from then on answer so at
// once, without showing. `keep` (the main window) ends its run itself.
void EndModalDialogs(QWidget* keep);

// The caption of the program's message boxes: the executable's file name
// without its extension.
std::string ApplicationName();

// The program's message box: caption the application name, owned by the
// window of `owner`.
QMessageBox::StandardButton ShowMessage(QWidget* owner, const std::string& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::Icon icon = QMessageBox::Warning);

}  // namespace folvex
