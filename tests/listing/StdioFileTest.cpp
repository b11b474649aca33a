#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/StdioFile.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::Hex;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(StdioFileTest, TextModeWritesCrLfAndReadsLinesBack) {
    TempDir dir;
    const std::string path = dir / "list.txt";
    CStdioFile file;
    CFileException error;
    ASSERT_TRUE(file.Open(path, &error));
    file.WriteString("ab\n");
    EXPECT_EQ(file.GetPosition(), 4u);
    file.WriteString("\nc\nlast");
    EXPECT_EQ(file.Seek(0, CStdioFile::end), 13u);

    std::string line;
    file.Seek(0, CStdioFile::begin);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "ab\n");
    EXPECT_EQ(file.GetPosition(), 4u);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "\n");
    file.Seek(-1, CStdioFile::current);  // inside the CR LF of line 2: reads just the LF
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "\n");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "c\n");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(file.ReadString(line));
    file.Close();
    EXPECT_EQ(ReadFile(path), std::string("ab\r\n\r\nc\r\nlast"));
}

TEST(StdioFileTest, SeekBeforeTheStartThrowsBadSeek) {
    TempDir dir;
    CStdioFile file;
    ASSERT_TRUE(file.Open(dir / "f", nullptr));
    file.WriteString("abc");
    try {
        file.Seek(-4, CStdioFile::end);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, causeBadSeek);
        EXPECT_EQ(e.m_strFileName, dir / "f");
    }
}

// Guards the window and block layer: whatever the buffer sizes, the bytes
// that reach the file and every read are those of a plain byte model.
TEST(StdioFileTest, BufferedOverwritesAndReadsMatchAPlainModel) {
    struct Sizes {
        std::size_t window, block;
    };
    for (const Sizes sizes :
         {Sizes{16, 1}, Sizes{16, 7}, Sizes{40, 16}, Sizes{1000, 64},
          Sizes{CStdioFile::kDefaultWindowBytes, CStdioFile::kDefaultBlockBytes}}) {
        SCOPED_TRACE("window " + std::to_string(sizes.window) + " block " +
                     std::to_string(sizes.block));
        TempDir dir;
        CStdioFile file(sizes.window, sizes.block);
        ASSERT_TRUE(file.Open(dir / "f", nullptr));
        std::string model;
        std::mt19937 rng(7);
        for (int step = 0; step < 3000; ++step) {
            const int op = static_cast<int>(rng() % 10);
            if (op < 5 || model.empty()) {
                std::string text(rng() % 9, 'a');
                for (char& c : text) c = static_cast<char>('a' + rng() % 26);
                if (rng() % 3 == 0) text += '\n';
                file.Seek(0, CStdioFile::end);
                file.WriteString(text);
                for (char c : text) model += c == '\n' ? std::string("\r\n") : std::string(1, c);
            } else if (op < 8) {
                // Overwrite two bytes anywhere, as the glyph fixes do.
                const std::size_t at = rng() % model.size();
                const std::string two = rng() % 2 ? "\xA9\xB8" : "  ";
                file.Seek(static_cast<std::int64_t>(at), CStdioFile::begin);
                file.WriteString(two);
                model.replace(at, std::min<std::size_t>(2, model.size() - at), two);
                if (at + 2 > model.size()) model.resize(at + 2);
            } else {
                const std::size_t at = rng() % model.size();
                file.Seek(static_cast<std::int64_t>(at), CStdioFile::begin);
                std::string line;
                ASSERT_TRUE(file.ReadString(line));
                const auto lf = model.find('\n', at);
                std::string expected =
                    model.substr(at, lf == std::string::npos ? std::string::npos : lf - at + 1);
                if (expected.size() >= 2 && expected.ends_with("\r\n"))
                    expected.erase(expected.size() - 2, 1);
                ASSERT_EQ(line, expected) << "at " << at;
                EXPECT_EQ(file.GetPosition(),
                          at + (lf == std::string::npos ? model.size() - at : lf - at + 1));
            }
        }
        file.Close();
        const std::string bytes = ReadFile(dir / "f");
        ASSERT_EQ(bytes.size(), model.size());
        EXPECT_TRUE(bytes == model);
    }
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
    CStdioFile file(16, 8);
    CFileException error;
    ASSERT_TRUE(file.Open("/dev/full", &error)) << error.m_cause;
    try {
        for (int i = 0; i < 10; ++i) file.WriteString("0123456789\n");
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
