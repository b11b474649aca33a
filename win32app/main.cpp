// Folvex.exe: the Windows window.
#include "win32app/DialogSeam.h"
#include "win32app/MainSheet.h"
#include "win32app/WinApi.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The folder picker needs COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner block destroys the sheet before COM is closed below.
        folvex::win32::MainSheet sheet{folvex::win32::MainSheet::Options{}};
        if (sheet.Create() != nullptr) {
            // The notice comes after Create, so the window already exists behind it, and before
            // the loop, so it is answered first.
            if (!sheet.SettingsFile().WillSave())
                folvex::win32::AppMessageBox(sheet.SettingsFile().ReadOnlyMessage());
            sheet.RunMessageLoop();
        }
    }
    // S_FALSE also counts as success and needs its matching call.
    if (SUCCEEDED(com)) ::CoUninitialize();
    return 0;
}
