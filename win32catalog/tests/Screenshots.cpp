// A screenshot of the catalog window on Windows, for looking at the layout:
//
//   catalog_window_screenshots DIR   makes the catalog of two sample drives
//                                    with Chinese names in DIR, takes the
//                                    camera card away, searches 全家福 and
//                                    writes DIR/win-catalog-window.bmp,
//                                    then the backup drive's map as
//                                    DIR/win-catalog-map.bmp
//
// Run it under Wine on an X server; screenshots.sh beside this file does
// that and turns the bitmap into a PNG file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "RecordingSeam.h"
#include "ScreenCapture.h"
#include "platform/win32/WinText.h"
#include "support/CatalogFixture.h"
#include "win32catalog/CatalogDialog.h"
#include "win32catalog/MapWindow.h"
#include "win32catalog/resource.h"

namespace {

void Settle(int rounds, folvex::win32::CatalogDialog& window) {
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (window.TranslateKeys(msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(20);
    }
}

using folvex::test::Capture;

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: catalog_window_screenshots DIR\n");
        return 2;
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::string folder = folvex::WideToUtf8(argv[1]);
    const std::string media = folder + "\\media";
    std::filesystem::create_directories(folvex::Utf8ToWide(media));
    // More on the backup drive, for a map with something to show.
    const std::string backup = media + "\\backup";
    const char* folders[] = {"照片\\2023-春节", "照片\\2024-06", "视频\\婚礼", "视频\\旅行",
                             "文档\\工作",      "音乐\\专辑",    "软件",       "备份\\压缩包"};
    const char* kinds[] = {".jpg", ".jpg", ".mp4", ".mkv", ".docx", ".flac", ".exe", ".zip"};
    for (int f = 0; f < 8; ++f) {
        for (int i = 0; i < 3 + f % 4; ++i) {
            const std::size_t size = static_cast<std::size_t>((f + 2) * (i + 1)) * 97 * 1024;
            folvex::test::MakeDatedFile(
                backup + "\\" + folders[f] + "\\文件" + std::to_string(i) + kinds[f], size,
                folvex::test::kCatalogBase);
        }
    }
    folvex::test::CatalogFixture fixture;
    if (!folvex::test::MakeCatalogFixture(media, folder + "\\catalog.db", fixture)) return 1;
    std::filesystem::rename(folvex::Utf8ToWide(fixture.card),
                            folvex::Utf8ToWide(media + "\\card-away"));
    folvex::win32::test::RecordingSeam seam;
    folvex::win32::CatalogDialog::Options options;
    options.db = folder + "\\catalog.db";
    folvex::win32::CatalogDialog window(options);
    if (window.Create() == nullptr) return 1;
    ::SetWindowPos(window.Window(), nullptr, 0, 0, 900, 520, SWP_NOZORDER);
    Settle(20, window);
    ::SetWindowTextW(window.Item(IDC_SEARCH), L"全家福");
    Settle(30, window);
    window.Model().SortBy(folvex::CatalogColumn::drive, true);
    ::SetFocus(window.Item(IDC_HITS));
    Settle(20, window);
    const std::wstring path = argv[1] + std::wstring(L"\\win-catalog-window.bmp");
    if (!Capture(window.Window(), path)) return 1;
    // The backup drive's map in its window.
    ::SendMessageW(window.Window(), WM_COMMAND, MAKEWPARAM(IDC_SHOW_MAP, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window.Item(IDC_SHOW_MAP)));
    Settle(40, window);
    HWND map = window.Map() ? window.Map()->Window() : nullptr;
    if (map == nullptr) return 1;
    ::SetWindowPos(map, HWND_TOP, 0, 0, 720, 460, 0);
    Settle(20, window);
    return Capture(map, argv[1] + std::wstring(L"\\win-catalog-map.bmp")) ? 0 : 1;
}
