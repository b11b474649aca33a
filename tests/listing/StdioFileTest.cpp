#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/StdioFile.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::Hex;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(StdioFileTest, TextModeWritesCrLfBinaryModeWritesAsGiven) {
    TempDir dir;
    for (const bool textMode : {true, false}) {
        const std::string path = dir / (textMode ? "text.txt" : "binary.txt");
        CStdioFile file(textMode);
        ASSERT_TRUE(file.Open(path, nullptr));
        file.WriteString("ab\n");
        file.WriteString("\nc\nlast");
        // More than one buffer's worth, so the order across flushes shows.
        std::string big;
        for (int i = 0; big.size() < 3 * CStdioFile::kBufferBytes; ++i)
            big += std::to_string(i) + "\n";
        file.WriteString(big);
        file.Close();
        std::string expected = "ab\n\nc\nlast" + big;
        if (textMode) {
            std::string crlf;
            for (const char c : expected)
                crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            expected = crlf;
        }
        const std::string got = ReadFile(path);
        ASSERT_EQ(got.size(), expected.size()) << textMode;
        EXPECT_TRUE(got == expected) << textMode;
    }
}

// The list path is opened once and written in place: no second file, no
// rename, so what the path names stays what it was.
TEST(StdioFileTest, TheListPathIsWrittenInPlace) {
    TempDir dir;
    WriteFile(dir / "target.txt", "old contents that are longer");
    ::chmod((dir / "target.txt").c_str(), 0640);
    ASSERT_EQ(::symlink("target.txt", (dir / "link.txt").c_str()), 0);

    CStdioFile file;
    ASSERT_TRUE(file.Open(dir / "link.txt", nullptr));
    file.WriteString("new\n");
    file.Close();
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadFile(dir / "target.txt"), "new\r\n");
    ASSERT_EQ(::stat((dir / "target.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its mode";
    EXPECT_EQ(test::FolderNames(dir.path()), (std::vector<std::string>{"link.txt", "target.txt"}));

    // A device is written and stays the device.
    ASSERT_TRUE(file.Open("/dev/null", nullptr));
    file.WriteString("into nothing\n");
    file.Close();
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

struct OpenFailureCase {
    const char* name;
    int expectedCause;
};

TEST(StdioFileTest, OpenFailuresLeaveEverythingAsItWas) {
    TempDir dir;
    CFileException error;
    CStdioFile file;

    EXPECT_FALSE(file.Open(dir / "missing/list.txt", &error));
    EXPECT_EQ(error.m_cause, causeBadPath);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    test::MakeFolder(dir / "folder");
    EXPECT_FALSE(file.Open(dir / "folder", &error));
    EXPECT_EQ(error.m_cause, causeAccessDenied);

    WriteFile(dir / "plain", "x");
    EXPECT_FALSE(file.Open(dir / "plain/list.txt", &error));
    EXPECT_EQ(error.m_cause, causeBadPath);

    EXPECT_FALSE(file.Open(std::string("a\0b", 3), &error));
    EXPECT_FALSE(file.IsOpen());
}

TEST(StdioFileTest, AFileLockedByAnotherOpenerIsNeitherEmptiedNorChanged) {
    TempDir dir;
    const std::string path = dir / "locked.txt";
    WriteFile(path, "precious\r\n");
    const int other = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    CStdioFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path, &error));
    EXPECT_EQ(error.m_cause, causeSharingViolation);
    EXPECT_EQ(ReadFile(path), "precious\r\n");
    ::close(other);

    ASSERT_TRUE(file.Open(path, &error));
    file.Close();
    EXPECT_EQ(ReadFile(path), "");
}

TEST(StdioFileTest, AReadOnlyFileIsAccessDenied) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = dir / "ro.txt";
    WriteFile(path, "keep");
    ::chmod(path.c_str(), 0444);
    // Root writes read-only files, so the open is tried by an ordinary user.
    const int cause = test::RunWithoutRoot(
        [](const std::string& file) {
            CStdioFile list;
            CFileException error;
            return list.Open(file, &error) ? 0 : error.m_cause;
        },
        path);
    EXPECT_EQ(cause, causeAccessDenied);
    EXPECT_EQ(ReadFile(path), "keep");
}

TEST(StdioFileTest, AWriteThatCannotReachTheDiskThrowsDiskFull) {
    CStdioFile file;
    CFileException error;
    ASSERT_TRUE(file.Open("/dev/full", &error)) << error.m_cause;
    try {
        for (int i = 0; i < 10000; ++i) file.WriteString("0123456789\n");
        file.Close();
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, causeDiskFull);
        EXPECT_EQ(e.m_strFileName, "/dev/full");
    }
    file.Abort();
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace folvex
