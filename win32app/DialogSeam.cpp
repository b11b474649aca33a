/*
 * Turns each request into a Win32 or shell call: UTF-8 strings are widened on the way in, and a
 * chosen path is converted back into the request on the way out. Callers reach an implementation
 * through Seam(), which gives the installed object if there is one and otherwise the single
 * SystemDialogs held by SystemSeam(). The message box helpers at the end take the same route.
 */
#include "win32app/DialogSeam.h"

#include <vector>

#include "platform/win32/WinText.h"
#include "win32app/WinApi.h"

namespace folvex::win32 {

namespace {

class PickerWindow : public FolderPicker {
  public:
    explicit PickerWindow(HWND window) : m_window(window) {}
    void SetSelection(const std::string& path) override {
        // TRUE marks lParam as a path string, not an item id list. SendMessageW returns only once
        // the message is handled, so the local string lives long enough.
        const std::wstring wide = Utf8ToWide(path);
        ::SendMessageW(m_window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    void SetStatusText(const std::string& text) override {
        const std::wstring wide = Utf8ToWide(text);
        ::SendMessageW(m_window, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }

  private:
    HWND m_window;
};

// The file-system path of a picker item, however long; empty for a
// virtual item.
std::string PathOfItem(PCIDLIST_ABSOLUTE item) {
    std::vector<wchar_t> path(32768, L'\0');
    if (item == nullptr || !::SHGetPathFromIDListEx(
                               item, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT))
        return {};
    return PathFromSystem(path.data());
}

// The picker hands its lParam back as data, which is how the FolderRequest given to BrowseFolder
// is found again. The PickerWindow lives on the stack, so a callback must not keep the reference
// it gets.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM param, LPARAM data) {
    auto& request = *reinterpret_cast<FolderRequest*>(data);
    PickerWindow picker(window);
    if (message == BFFM_INITIALIZED && request.onInitialized) request.onInitialized(picker);
    if (message == BFFM_SELCHANGED && request.onSelChanged)
        request.onSelChanged(picker, PathOfItem(reinterpret_cast<PCIDLIST_ABSOLUTE>(param)));
    return 0;
}

class SystemDialogs : public DialogSeam {
  public:
    int MessageBox(const MessageBoxRequest& request) override {
        return ::MessageBoxW(request.owner, Utf8ToWide(request.text).c_str(),
                             Utf8ToWide(request.caption).c_str(), request.type);
    }

    INT_PTR ModalDialog(const ModalDialogRequest& request) override {
        return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(request.templateId),
                                 request.owner, request.proc, request.param);
    }

    bool SaveAs(SaveAsRequest& request) override {
        std::wstring filter = Utf8ToWide(request.filter);
        // The dialog wants null-separated pairs closed by an extra null: "Text|*.txt||" becomes
        // Text, null, *.txt, null, null.
        for (wchar_t& c : filter)
            if (c == L'|') c = L'\0';
        std::vector<wchar_t> file(32768, L'\0');
        const std::wstring proposed = Utf8ToWide(request.fileName);
        // At most 32767 characters are copied, so the last of the 32768 zeroes stays as
        // terminator.
        proposed.copy(file.data(), std::min(proposed.size(), file.size() - 1));
        const std::wstring title = Utf8ToWide(request.title);
        const std::wstring defaultExt = Utf8ToWide(request.defaultExt);
        OPENFILENAMEW ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = request.owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrTitle = title.c_str();
        ofn.lpstrDefExt = defaultExt.c_str();
        ofn.Flags = request.flags | OFN_EXPLORER;
        if (!::GetSaveFileNameW(&ofn)) return false;
        request.fileName = WideToUtf8(file.data());
        return true;
    }

    bool BrowseFolder(FolderRequest& request) override {
        const std::wstring title = Utf8ToWide(request.title);
        wchar_t displayName[MAX_PATH] = {};
        BROWSEINFOW info = {};
        info.hwndOwner = request.owner;
        info.pszDisplayName = displayName;
        info.lpszTitle = title.c_str();
        info.ulFlags = request.flags;
        info.lpfn = BrowseCallback;
        info.lParam = reinterpret_cast<LPARAM>(&request);
        PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&info);
        if (item == nullptr) return false;
        // The path has to be read before the item is freed. A virtual folder yields an empty path,
        // so confirming one still returns false.
        request.path = PathOfItem(item);
        ::CoTaskMemFree(item);
        return !request.path.empty();
    }

    bool ShellOpen(const std::string& target) override {
        const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
            nullptr, L"open", Utf8ToWide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // The returned handle is really a number: above 32 means success, while 2, for example,
        // means the file was not found.
        return result > 32;
    }
    bool ShowInFileManager(const std::string& path) override {
        PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(Utf8ToWide(path).c_str());
        if (item == nullptr) return false;
        // The shell's folder windows are COM objects: this thread may not
        // have entered COM yet.
        const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const HRESULT shown = ::SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        // S_FALSE, from a thread already in COM, counts as success and needs its CoUninitialize
        // too; after RPC_E_CHANGED_MODE there is nothing to balance.
        if (SUCCEEDED(com)) ::CoUninitialize();
        ::ILFree(item);
        return SUCCEEDED(shown);
    }
};

// Not owned: an installed object must stay alive until another, or nullptr, replaces it.
DialogSeam* g_seam = nullptr;

}  // namespace

// SystemDialogs inherits this body, and so does an installed seam that does not override it: that
// one really starts the program.
bool DialogSeam::StartProgram(const std::string& path) {
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", Utf8ToWide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

DialogSeam& SystemSeam() {
    static SystemDialogs dialogs;
    return dialogs;
}

DialogSeam& Seam() { return g_seam != nullptr ? *g_seam : SystemSeam(); }

void InstallSeam(DialogSeam* seam) { g_seam = seam; }

std::string ApplicationName() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, length);
    const std::size_t slash = name.find_last_of(L"\\/");
    // The folder goes first, so that a dot in it is not taken for the extension's:
    // C:\Tools.v2\App.exe becomes App.exe, then App.
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.erase(dot);
    return WideToUtf8(name);
}

int AppMessageBox(const std::string& text, UINT type) {
    // MB_YESNO (0x04) has no icon bits and becomes 0x34; MB_YESNO with MB_ICONQUESTION (0x24)
    // stays as it is.
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    return Seam().MessageBox({::GetActiveWindow(), text, ApplicationName(), type});
}

int PageMessageBox(HWND page, const std::string& text) {
    return Seam().MessageBox({page, text, ApplicationName(), MB_OK});
}

}  // namespace folvex::win32
