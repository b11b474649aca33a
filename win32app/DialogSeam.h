#pragma once

// Every modal window the Windows window opens and every request it hands to
// the shell passes through one seam: message boxes, the clone dialog, the
// Save As dialog, the folder picker and the shell's "open". The system
// answers by default; the tests install an answerer that records each
// request and answers it without a window that waits for a user.

#include <functional>
#include <string>

#include "win32app/WinApi.h"

namespace folvex::win32 {

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = MB_OK;  // buttons and icon, as MessageBox takes them
};

// A dialog of the program's own resources, run modally.
struct ModalDialogRequest {
    HWND owner = nullptr;
    int templateId = 0;
    DLGPROC proc = nullptr;
    LPARAM param = 0;
};

struct SaveAsRequest {
    HWND owner = nullptr;
    std::string title;
    // The proposed file name on the way in; the chosen full path on the way out.
    std::string fileName;
    std::string defaultExt;  // without the dot
    std::string filter;      // "Text Files (*.txt)|*.txt||"
    DWORD flags = 0;         // OFN_ flags
};

// The open folder picker, as the owner's callbacks see it.
class FolderPicker {
  public:
    virtual ~FolderPicker() = default;
    virtual void SetSelection(const std::string& path) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
};

struct FolderRequest {
    HWND owner = nullptr;
    std::string title;
    UINT flags = 0;  // BIF_ flags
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
    // The id of the button pressed (IDOK, IDYES, ...).
    virtual int MessageBox(const MessageBoxRequest& request) = 0;
    // What the dialog procedure ended the dialog with.
    virtual INT_PTR ModalDialog(const ModalDialogRequest& request) = 0;
    // True when the user confirmed a file name.
    virtual bool SaveAs(SaveAsRequest& request) = 0;
    // True when the user confirmed a folder that has a path.
    virtual bool BrowseFolder(FolderRequest& request) = 0;
    // The shell's "open" of a file or a URL; false when nothing opened it.
    virtual bool ShellOpen(const std::string& target) = 0;
    // The file's folder in the file manager, the file selected; false when
    // that could not be done.
    virtual bool ShowInFileManager(const std::string& path) = 0;
    // Starts another program of this one's (the catalog window) on its own;
    // false when it could not be started.
    virtual bool StartProgram(const std::string& path);
};

// The system's dialogs and shell.
DialogSeam& SystemSeam();
DialogSeam& Seam();
// Routes every later request to `seam`; nullptr restores the system's.
void InstallSeam(DialogSeam* seam);

// The caption of the program's message boxes: the executable's file name
// without its extension.
std::string ApplicationName();

// The application's message box: owner the active window of the program,
// caption the application name, the exclamation icon unless `type` names
// another.
int AppMessageBox(const std::string& text, UINT type = MB_OK);
// A page's own message box: owner the page, no icon.
int PageMessageBox(HWND page, const std::string& text);

}  // namespace folvex::win32
