#pragma once

// Two drives for the catalog window's tests, with Chinese names, walked
// into a catalog: "备份盘" (backup) and "相机卡" (card).
//
//   backup/照片/2024-06/全家福.jpg   2,400,000 bytes   base
//   backup/文档/报告.docx              50,000          base - 400 days
//   backup/文档/新建文件夹/            (folder)
//   backup/music/歌.mp3             5 MiB           base - 10 days
//   backup/空.txt                        0          base - 3 days
//   card/DCIM/全家福.jpg             2,400,000       base - 2 days
//   card/DCIM/IMG_0001.JPG               1,200       base - 1 day
//
// Folders are dated 1000 days before the base, so that a date filter
// meets files only (see DateFolders). The drives are stored as scanned at kCatalogNow.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "catalog/Catalog.h"
#include "catalog/OpenCatalog.h"
#include "platform/HostPath.h"
#include "support/TempDir.h"

namespace folvex::test {

inline constexpr std::int64_t kCatalogDay = 86400;
// 2020-06-15 12:00:00 UTC.
inline constexpr std::int64_t kCatalogBase = 1592222400;
inline constexpr std::int64_t kCatalogNow = kCatalogBase + kCatalogDay;

inline void SetFileTime(const std::string& path, std::int64_t seconds) {
    using namespace std::chrono;
    const auto when = file_clock::from_sys(sys_seconds(seconds * 1s));
    std::filesystem::last_write_time(FsPath(path), when);
}

inline void MakeDatedFile(const std::string& path, std::size_t size, std::int64_t mtime) {
    std::filesystem::create_directories(FsPath(path).parent_path());
    WriteFile(path, std::string(size, 'x'));
    SetFileTime(path, mtime);
}

// Where the host lets a folder's time be set: the C runtime of a Windows
// build opens no folder to set it, and its folders keep the time they were
// made (no Windows test filters by date).
inline void DateFolders(const std::string& root, std::int64_t seconds) {
    using namespace std::chrono;
    const auto when = file_clock::from_sys(sys_seconds(seconds * 1s));
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FsPath(root))) {
        if (entry.is_directory()) std::filesystem::last_write_time(entry.path(), when, ignored);
    }
    std::filesystem::last_write_time(FsPath(root), when, ignored);
}

struct CatalogFixture {
    std::string backup;
    std::string card;
};

// The two drives made below `folder` and added to the catalog `db`; false
// when an add failed.
inline bool MakeCatalogFixture(const std::string& folder, const std::string& db,
                               CatalogFixture& fixture) {
    constexpr std::int64_t base = kCatalogBase;
    constexpr std::int64_t day = kCatalogDay;
    const std::string s(1, kPathSeparator);
    fixture.backup = folder + s + "backup";
    fixture.card = folder + s + "card";
    const std::string& b = fixture.backup;
    const std::string& c = fixture.card;
    MakeDatedFile(b + s + "照片" + s + "2024-06" + s + "全家福.jpg", 2400000, base);
    MakeDatedFile(b + s + "文档" + s + "报告.docx", 50000, base - 400 * day);
    MakeDatedFile(b + s + "music" + s + "歌.mp3", 5 * 1024 * 1024, base - 10 * day);
    MakeDatedFile(b + s + "空.txt", 0, base - 3 * day);
    MakeFolder(b + s + "文档" + s + "新建文件夹");
    MakeDatedFile(c + s + "DCIM" + s + "全家福.jpg", 2400000, base - 2 * day);
    MakeDatedFile(c + s + "DCIM" + s + "IMG_0001.JPG", 1200, base - day);
    DateFolders(b, base - 1000 * day);
    DateFolders(c, base - 1000 * day);
    auto store = OpenCatalog(db, OpenMode::change);
    CatalogHooks hooks;
    hooks.now = [] { return kCatalogNow; };
    return AddFolder(*store, b, std::string("备份盘"), {}, hooks).ok &&
           AddFolder(*store, c, std::string("相机卡"), {}, hooks).ok;
}

}  // namespace folvex::test
