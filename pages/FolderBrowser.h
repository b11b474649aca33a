#pragma once

// The folder picker of the Make page's folder "Browse": a directories-only
// picker run modally through the dialog seam, whose callbacks become two
// virtual hooks of the object that runs it.

#include <optional>
#include <string>

class QWidget;

namespace folvex {

class FolderPicker;

// Flags of the picker.
enum : unsigned {
    BIF_RETURNONLYFSDIRS = 0x0001,  // only folders of the file system can be confirmed
    BIF_STATUSTEXT = 0x0004,        // the picker has a status line
};

class CFolderBrowserBase {
  public:
    CFolderBrowserBase(const CFolderBrowserBase&) = delete;
    CFolderBrowserBase& operator=(const CFolderBrowserBase&) = delete;
    virtual ~CFolderBrowserBase() = 0;

    // Each setter is ignored while the picker is open.
    void SetOwner(QWidget* pOwner);
    void SetFlags(unsigned nFlags);
    void SetTitle(const std::string& title);
    // False, with the title unchanged, when nIDTitle is not above 0 or names
    // no string.
    bool SetTitle(int nIDTitle);

    // Runs the picker modally; true when a folder path was obtained.
    bool Browse();
    // The chosen folder's path; meaningful after Browse returned true.
    std::string GetPath() const { return m_strPath; }

    // While the picker is open: selects a folder, or sets the status line.
    // Otherwise they do nothing.
    void SetSelection(const std::string& path);
    void SetStatusText(const std::string& text);

    unsigned GetFlags() const { return m_nFlags; }
    const std::optional<std::string>& GetTitle() const { return m_title; }
    bool IsOpen() const { return m_pPicker != nullptr; }

  protected:
    // The title from string nIDTitle when that exists, else none.
    CFolderBrowserBase(QWidget* pOwner, int nIDTitle);

    // The picker has opened.
    virtual void OnInitialized() {}
    // The selection moved to `path`, empty for an item that has none (a
    // virtual item such as the computer itself).
    virtual void OnSelChanged(const std::string& /*path*/) {}

  private:
    QWidget* m_pOwner = nullptr;
    std::optional<std::string> m_title;
    unsigned m_nFlags = 0;
    std::string m_strPath;
    // The open picker; nullptr while none is open.
    FolderPicker* m_pPicker = nullptr;
};

// Preselects a given folder when the picker opens and shows the path of the
// selected folder in the picker's status line.
class CFolderBrowser : public CFolderBrowserBase {
  public:
    CFolderBrowser(QWidget* pOwner, int nIDTitle);
    ~CFolderBrowser() override;

    void SetInitialFolder(const std::string& path) { m_strInitialFolder = path; }

  protected:
    void OnInitialized() override;
    void OnSelChanged(const std::string& path) override;

  private:
    std::string m_strInitialFolder;
};

}  // namespace folvex
