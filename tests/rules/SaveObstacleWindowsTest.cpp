// The cause named when the settings cannot be saved, on Windows: the share
// modes of other programs, attributes and missing folders, with Chinese
// names in every path.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/WinText.h"
#include "rules/SaveFailure.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::MakeFolder;
using test::ReadFile;
using test::WriteFile;

// What the window does at exit: save, and on failure name the cause.
std::string SaveAndDescribe(const std::string& path) {
    CSheetData sheet;
    CSettingsFile file(path);
    if (file.Save(sheet) == CSettingsFile::saved) return "saved";
    return SaveFailureCause(path);
}

TEST(SaveObstacleWindows, AMissingFolderIsNamed) {
    test::TempDir dir;
    const std::string folder = dir / "设置\\缺少的文件夹";
    const std::string path = folder + "\\Folvex.cfg";
    EXPECT_EQ(SaveAndDescribe(path), "the folder " + folder + ": No such file or directory");
}

TEST(SaveObstacleWindows, AFolderInThePlaceOfTheFile) {
    test::TempDir dir;
    MakeFolder(dir / "规则.cfg");
    EXPECT_EQ(SaveAndDescribe(dir / "规则.cfg"), "Is a directory");
}

TEST(SaveObstacleWindows, AFileAnotherProgramHoldsUnsharedIsNamedAndKept) {
    test::TempDir dir;
    const std::string path = dir / "文档 设置.cfg";
    WriteFile(path, "theirs");
    const HANDLE other = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SaveAndDescribe(path), "another program is using the file");
    ::CloseHandle(other);
    EXPECT_EQ(ReadFile(path), "theirs");
}

// A save may replace a read-only file where the host lets it (Wine does);
// asked after a failed one, the attribute is named.
TEST(SaveObstacleWindows, AReadOnlyFileIsNamed) {
    test::TempDir dir;
    const std::string path = dir / "只读.cfg";
    WriteFile(path, "theirs");
    ASSERT_TRUE(::SetFileAttributesW(LongPath(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(SaveFailureCause(path), "Permission denied");
    ::SetFileAttributesW(LongPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(SaveObstacleWindows, NothingInTheWayIsNoObstacle) {
    test::TempDir dir;
    const std::string path = dir / "新设置.cfg";
    EXPECT_EQ(SaveAndDescribe(path), "saved");
    // Asked after a save that went well, nothing is found, and the check
    // leaves nothing behind in the folder.
    EXPECT_EQ(SaveFailureCause(path), kSaveFailureUnknown);
    EXPECT_EQ(test::FolderNames(dir.path()), (std::vector<std::string>{"新设置.cfg"}));
}

}  // namespace
}  // namespace folvex
