#include "pages/FolderBrowser.h"

#include <QWidget>

#include "platform/gui/DialogSeam.h"
#include "res/StringTable.h"

namespace folvex {

CFolderBrowserBase::CFolderBrowserBase(QWidget* pOwner, int nIDTitle) : m_pOwner(pOwner) {
    SetTitle(nIDTitle);
}

// Pure, so that only a derived browser can be made, but with a body, which
// runs when a derived one goes.
CFolderBrowserBase::~CFolderBrowserBase() = default;

void CFolderBrowserBase::SetOwner(QWidget* pOwner) {
    if (!IsOpen()) m_pOwner = pOwner;
}

void CFolderBrowserBase::SetFlags(unsigned nFlags) {
    if (!IsOpen()) m_nFlags = nFlags;
}

void CFolderBrowserBase::SetTitle(const std::string& title) {
    if (!IsOpen()) m_title = title;
}

bool CFolderBrowserBase::SetTitle(int nIDTitle) {
    std::string title;
    if (nIDTitle <= 0 || !LoadString(nIDTitle, title)) return false;
    SetTitle(title);
    return true;
}

bool CFolderBrowserBase::Browse() {
    FolderRequest request;
    request.owner = m_pOwner != nullptr ? m_pOwner->window() : nullptr;
    request.title = m_title.value_or(std::string());
    request.bFileSystemOnly = (m_nFlags & BIF_RETURNONLYFSDIRS) != 0;
    request.bStatusText = (m_nFlags & BIF_STATUSTEXT) != 0;
    // The picker is known from its first notification on.
    request.onInitialized = [this](FolderPicker& picker) {
        m_pPicker = &picker;
        OnInitialized();
    };
    request.onSelChanged = [this](FolderPicker& picker, const std::string& path) {
        m_pPicker = &picker;
        OnSelChanged(path);
    };
    const bool confirmed = Seam().BrowseFolder(request);
    m_pPicker = nullptr;
    // A confirmed item without a file-system path is no result.
    if (!confirmed || request.path.empty()) return false;
    m_strPath = request.path;
    return true;
}

void CFolderBrowserBase::SetSelection(const std::string& path) {
    if (m_pPicker != nullptr) m_pPicker->SetSelection(path);
}

void CFolderBrowserBase::SetStatusText(const std::string& text) {
    if (m_pPicker != nullptr) m_pPicker->SetStatusText(text);
}

CFolderBrowser::CFolderBrowser(QWidget* pOwner, int nIDTitle)
    : CFolderBrowserBase(pOwner, nIDTitle) {}

CFolderBrowser::~CFolderBrowser() = default;

void CFolderBrowser::OnInitialized() {
    // A folder that does not exist is asked for all the same; the status
    // line shows its text first either way.
    SetSelection(m_strInitialFolder);
    SetStatusText(m_strInitialFolder);
}

void CFolderBrowser::OnSelChanged(const std::string& path) { SetStatusText(path); }

}  // namespace folvex
