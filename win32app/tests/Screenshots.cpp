// Screenshots of the Windows window, for looking at the layout:
//
//   window_screenshots DIR    builds the main sheet as Folvex.exe does, with
//                             sample settings from a scratch file, shows
//                             each page in turn and writes
//                             DIR/win-page-<n>-<caption>.bmp, then the
//                             clone dialog as DIR/win-clone.bmp, then the
//                             window after a list was made as
//                             DIR/win-job-done.bmp
//
// Run it under Wine on an X server (xvfb-run); screenshots.sh beside this
// file does that and turns the bitmaps into PNG files.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "RecordingSeam.h"
#include "ScreenCapture.h"
#include "platform/win32/WinText.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "win32app/MainSheet.h"
#include "win32app/WinApi.h"
#include "win32app/resource.h"

namespace {

using folvex::win32::MainSheet;

void Settle(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(20);
    }
}

using folvex::test::Capture;

// Settings as a user might have them: a folder with a Chinese name, a limit
// of three levels and a rule of their own, chosen on both pages.
void WriteSampleSettings(const std::string& path, const std::string& folder) {
    folvex::CSheetData data;
    folvex::CMakePageData& make = data.GetMakeData();
    make.m_strFolder = folder;
    make.m_nLevelMode = 1;
    make.m_nLevels = 3;
    make.m_nRule = 2;
    data.GetSetData().m_nRuleSel = 2;
    data.SetCurRule(2);
    auto pictures = std::make_unique<folvex::CRule>("照片 Pictures");
    for (const char* ext : {"jpg", "png", "gif", "tif"}) pictures->AddExtension(ext);
    data.GetRuleList()->AddTail(std::move(pictures));
    auto code = std::make_unique<folvex::CRule>("Code");
    for (const char* ext : {"c", "h", "cpp"}) code->AddExtension(ext);
    data.GetRuleList()->AddTail(std::move(code));
    folvex::CSettingsFile(path).Save(data);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputs("usage: window_screenshots DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / L"folvex-window-screenshots";
    std::filesystem::create_directories(scratch / L"文档" / L"照片 2002");
    const std::string folder = folvex::WideToUtf8((scratch / L"文档" / L"照片 2002").wstring());
    const std::string settings = folvex::WideToUtf8((scratch / L"Folvex.cfg").wstring());
    WriteSampleSettings(settings, folder);

    folvex::win32::test::RecordingSeam seam;
    int failures = 0;
    {
        MainSheet::Options options;
        options.settingsPath = settings;
        MainSheet sheet(options);
        HWND window = sheet.Create();
        ::SetWindowPos(window, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        const wchar_t* names[] = {L"make", L"rules", L"about", L"help"};
        for (int page = 0; page < MainSheet::pageCount; ++page) {
            sheet.SetActivePage(page);
            Settle();
            const std::wstring name =
                L"win-page-" + std::to_wstring(page + 1) + L"-" + names[page] + L".bmp";
            if (!Capture(window, (out / name).wstring())) ++failures;
        }
        // The clone dialog over the Rules page, as "Clone" opens it.
        sheet.SetActivePage(MainSheet::pageSet);
        Settle();
        seam.DriveDialog([&](HWND dialog) {
            // The dialog shows itself once its loop is idle; this runs before.
            ::ShowWindow(dialog, SW_SHOW);
            ::UpdateWindow(dialog);
            Settle();
            if (!Capture(dialog, (out / L"win-clone.bmp").wstring())) ++failures;
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        ::SendMessageW(::GetDlgItem(sheet.GetPage(MainSheet::pageSet), IDC_CLONE_RULE), BM_CLICK, 0,
                       0);
        Settle(5);
        // A list made: the status line under the pages tells the outcome.
        sheet.SetActivePage(MainSheet::pageMake);
        Settle();
        ::SendMessageW(::GetDlgItem(sheet.GetPage(MainSheet::pageMake), IDC_MAKE_LIST), BM_CLICK,
                       0, 0);
        for (int i = 0; i < 500 && !sheet.IsExitEnabled(); ++i) Settle(1);
        Settle();
        if (!Capture(window, (out / L"win-job-done.bmp").wstring())) ++failures;
        sheet.End();
    }
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
    return failures == 0 ? 0 : 1;
}
