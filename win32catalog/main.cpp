// FolvexCatalog.exe: the catalog window on Windows.
//
//   FolvexCatalog.exe [--db DB]   DB as folvex-catalog's: an SQLite file
//                                 (the default catalog when not given) or a
//                                 PostgreSQL address
#include <string>

#include "platform/win32/WinText.h"
#include "win32app/WinApi.h"
#include "win32catalog/CatalogDialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The folder picker needs COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    folvex::win32::CatalogDialog::Options options;
    int count = 0;
    if (LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i + 1 < count; ++i) {
            if (std::wstring(words[i]) == L"--db") options.db = folvex::WideToUtf8(words[i + 1]);
        }
        ::LocalFree(words);
    }
    {
        folvex::win32::CatalogDialog window(options);
        if (window.Create() != nullptr) window.RunMessageLoop();
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
}
