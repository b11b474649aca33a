#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <utility>

#include "platform/StdioFile.h"
#ifndef _WIN32
#include "support/FileFaults.h"
#endif
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

#ifndef _WIN32
using test::FaultyFileCalls;
using test::InjectedFaults;
#endif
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

#ifndef _WIN32
// Not on Windows: it writes through a symbolic link and compares POSIX modes.
// The list path is opened once and written in place: no second file, no
// rename, so what the path names stays what it was.
// Made bytes go out as they are in either mode, in order with what was
// written before and after them, also when one piece is larger than the
// buffer and goes out from where it is, and when the writes go out on a
// thread of their own (more buffers than may wait for it).
TEST(StdioFileTest, MadeBytesGoOutUntranslatedAndInOrder) {
    TempDir dir;
    std::string large;
    for (int i = 0; large.size() < 2 * CStdioFile::kBufferBytes; ++i)
        large += std::to_string(i) + "\r\n";
    std::string lines;
    for (int i = 0; lines.size() < 24 * CStdioFile::kBufferBytes; ++i)
        lines += "line " + std::to_string(i) + "\n";
    for (const bool textMode : {true, false}) {
        for (const bool behind : {false, true}) {
            const std::string path = dir / (textMode ? "text.txt" : "binary.txt");
            CStdioFile file(textMode);
            file.SetWriteBehind(behind);
            ASSERT_TRUE(file.Open(path, nullptr));
            const std::string end(file.LineEnd());
            EXPECT_EQ(end, textMode ? "\r\n" : "\n");
            file.WriteLine("first");
            file.WriteBytes("a\nb" + end);
            file.WriteBytes(large);
            std::string linesOut;
            for (std::size_t at = 0; at < lines.size();) {
                const std::size_t next = lines.find('\n', at) + 1;
                file.WriteLine(std::string_view(lines).substr(at, next - 1 - at));
                linesOut += lines.substr(at, next - 1 - at) + end;
                at = next;
            }
            file.WriteString("last\n");
            file.Close();
            EXPECT_TRUE(ReadFile(path) == "first" + end + "a\nb" + end + large + linesOut + "last" + end)
                << textMode << behind;
        }
    }
}

// Written behind, the emptying moves to the writing thread: the file is
// still emptied, also when nothing is written, and a lock of another
// opener still refuses it before anything changes.
TEST(StdioFileTest, TheListPathIsWrittenInPlace) {
    for (const bool behind : {false, true}) {
        TempDir dir;
        WriteFile(dir / "target.txt", "old contents that are longer");
        ::chmod((dir / "target.txt").c_str(), 0640);
        ASSERT_EQ(::symlink("target.txt", (dir / "link.txt").c_str()), 0);

        CStdioFile file;
        file.SetWriteBehind(behind);
        ASSERT_TRUE(file.Open(dir / "link.txt", nullptr));
        file.WriteString("new\n");
        file.Close();
        struct stat st {};
        ASSERT_EQ(::lstat((dir / "link.txt").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        EXPECT_EQ(ReadFile(dir / "target.txt"), "new\r\n") << behind;
        ASSERT_EQ(::stat((dir / "target.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its mode";
        EXPECT_EQ(test::FolderNames(dir.path()), (std::vector<std::string>{"link.txt", "target.txt"}));

        ASSERT_TRUE(file.Open(dir / "target.txt", nullptr));
        file.Abort();
        EXPECT_EQ(ReadFile(dir / "target.txt"), "") << behind << ": opened and given up, emptied";
        WriteFile(dir / "target.txt", "kept");
        {
            test::FlockHolder other(dir / "target.txt");
            ASSERT_TRUE(other.Held());
            CFileException error;
            EXPECT_FALSE(file.Open(dir / "target.txt", &error));
            EXPECT_EQ(error.m_cause, causeSharingViolation);
        }
        EXPECT_EQ(ReadFile(dir / "target.txt"), "kept") << behind;

        // A device is written and stays the device.
        ASSERT_TRUE(file.Open("/dev/null", nullptr));
        file.WriteString("into nothing\n");
        file.Close();
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}
#endif

#ifndef _WIN32
// Not on Windows: links, POSIX modes and an ordinary user's rights.
// A file opened to be replaced keeps its old bytes until the new ones are
// whole: an Abort, a failed write or an open that is refused leaves it as
// it was, a Close gives the new file its name (through a link: the
// target's) and its mode. A read-only or locked file is refused as a list
// is; a device is written in place; so is a writable file in a folder where
// no file can be made. (Snapshots were written in place, and a failure or
// a kill left a cut file instead of the old one.)
TEST(StdioFileTest, AReplacedFileKeepsItsBytesUntilTheNewOnesAreWhole) {
    TempDir dir;
    WriteFile(dir / "target.json", "old");
    ::chmod((dir / "target.json").c_str(), 0640);
    ASSERT_EQ(::symlink("target.json", (dir / "link.json").c_str()), 0);
    CStdioFile file(false);
    CFileException error;

    ASSERT_TRUE(file.OpenReplacing(dir / "link.json", &error));
    file.WriteString("half");
    EXPECT_EQ(ReadFile(dir / "target.json"), "old");
    file.Abort();
    EXPECT_EQ(ReadFile(dir / "target.json"), "old");
    EXPECT_EQ(test::FolderNames(dir.path()), (std::vector<std::string>{"link.json", "target.json"}));

    {
        FaultyFileCalls faults({.writeError = ENOSPC});
        ASSERT_TRUE(file.OpenReplacing(dir / "link.json", &error));
        file.WriteString("new");
        EXPECT_THROW(file.Close(), CFileException);
    }
    EXPECT_EQ(ReadFile(dir / "target.json"), "old");
    EXPECT_EQ(test::FolderNames(dir.path()), (std::vector<std::string>{"link.json", "target.json"}));

    ASSERT_TRUE(file.OpenReplacing(dir / "link.json", &error));
    file.WriteString("new");
    file.Close();
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadFile(dir / "target.json"), "new");
    ASSERT_EQ(::stat((dir / "target.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::FolderNames(dir.path()), (std::vector<std::string>{"link.json", "target.json"}));

    {
        test::FlockHolder other(dir / "target.json");
        ASSERT_TRUE(other.Held());
        EXPECT_FALSE(file.OpenReplacing(dir / "target.json", &error));
        EXPECT_EQ(error.m_cause, causeSharingViolation);
    }
    ASSERT_TRUE(file.OpenReplacing("/dev/null", &error));
    file.WriteString("into nothing");
    file.Close();
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // As an ordinary user: a read-only file is refused; a writable one in a
    // folder that takes no new file is written in place.
    test::MakeFolder(dir / "locked");
    WriteFile(dir / "locked/open.json", "old");
    WriteFile(dir / "locked/ro.json", "old");
    ::chmod((dir / "locked/open.json").c_str(), 0666);
    ::chmod((dir / "locked/ro.json").c_str(), 0444);
    ::chmod((dir / "locked").c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);
    const int outcome = test::RunWithoutRoot(
        [](const std::string& folder) {
            CStdioFile replaced(false);
            CFileException refused;
            if (replaced.OpenReplacing(folder + "/ro.json", &refused)) return 1;
            if (refused.m_cause != causeAccessDenied) return 2;
            if (!replaced.OpenReplacing(folder + "/open.json", &refused)) return 3;
            replaced.WriteString("new");
            replaced.Close();
            return 0;
        },
        dir / "locked");
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(ReadFile(dir / "locked/ro.json"), "old");
    EXPECT_EQ(ReadFile(dir / "locked/open.json"), "new");
    ::chmod((dir / "locked").c_str(), 0755);
}
#endif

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
    CStdioFile file;
    CFileException error;
    {
        test::FlockHolder other(path);
        ASSERT_TRUE(other.Held());
        EXPECT_FALSE(file.Open(path, &error));
        EXPECT_EQ(error.m_cause, causeSharingViolation);
        EXPECT_EQ(ReadFile(path), "precious\r\n");
    }

    ASSERT_TRUE(file.Open(path, &error));
    file.Close();
    EXPECT_EQ(ReadFile(path), "");
}

#ifndef _WIN32
// Not on Windows: it drops root's rights over POSIX mode bits.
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
#endif

#ifndef _WIN32
// Not on Windows: it writes to /dev/full.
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
#endif

#ifndef _WIN32
// Not on Windows: it replaces the POSIX calls of the file layer.
std::string ThreeBuffersOfLines() {
    std::string lines;
    for (int i = 0; lines.size() < 3 * CStdioFile::kBufferBytes; ++i)
        lines += "line " + std::to_string(i) + "\n";
    return lines;
}

// Every write error used to be told as a full disk. A failed write or close
// now gives its own cause; an existing file keeps exactly the bytes that went
// out before, and a file the open made is taken away again. The same when
// the writes go out on a thread of their own (SetWriteBehind), whose failure
// reaches the caller at a later write or at Close.
TEST(StdioFileTest, WriteAndCloseFailuresGiveTheirCause) {
    struct Case {
        const char* name;
        InjectedFaults faults;
        int cause;
        int buffersKept;  // by an existing file; -1: all that was written
    };
    constexpr int kAll = -1;
    const std::string all = ThreeBuffersOfLines();
    const Case cases[] = {
        {"no space", {.writeError = ENOSPC, .writesLeft = 1}, causeDiskFull, 1},
        {"quota", {.writeError = EDQUOT, .writesLeft = 1}, causeDiskFull, 1},
        {"size limit", {.writeError = EFBIG, .writesLeft = 1}, causeDiskFull, 1},
        {"hardware", {.writeError = EIO, .writesLeft = 1}, causeHardIO, 1},
        {"first write", {.writeError = EIO, .writesLeft = 0}, causeHardIO, 0},
        {"bad seek", {.writeError = ESPIPE, .writesLeft = 1}, causeBadSeek, 1},
        {"broken pipe", {.writeError = EPIPE, .writesLeft = 1}, causeGeneric, 1},
        {"bad handle", {.writeError = EBADF, .writesLeft = 2}, causeInvalidFile, 2},
        {"close", {.closeError = EIO}, causeHardIO, kAll},
        {"close, no space", {.closeError = ENOSPC}, causeDiskFull, kAll},
    };
    for (const Case& c : cases) {
        for (const auto& [existed, behind] : {std::pair{true, false}, std::pair{false, false},
                                             std::pair{true, true}, std::pair{false, true}}) {
            TempDir dir;
            const std::string path = dir / "list.txt";
            if (existed) WriteFile(path, "the list of yesterday");
            FaultyFileCalls faults(c.faults);
            CStdioFile file(false);
            file.SetWriteBehind(behind);
            ASSERT_TRUE(file.Open(path, nullptr)) << c.name;
            const std::string name = std::string(c.name) + (behind ? ", written behind" : "");
            int cause = causeNone;
            std::string failedPath;
            try {
                // Line by line, as the list writers write, so the buffer
                // goes out whole each time it fills.
                for (std::size_t at = 0; at < all.size();) {
                    const std::size_t end = all.find('\n', at) + 1;
                    file.WriteString(std::string_view(all).substr(at, end - at));
                    at = end;
                }
                file.Close();
            } catch (const CFileException& e) {
                cause = e.m_cause;
                failedPath = e.m_strFileName;
            }
            file.Abort();
            EXPECT_EQ(cause, c.cause) << name;
            EXPECT_EQ(failedPath, path) << name;
            if (existed) {
                const std::string kept = ReadFile(path);
                const std::size_t buffer = CStdioFile::kBufferBytes;
                if (c.buffersKept == kAll) {
                    EXPECT_EQ(kept, all) << name;
                } else {
                    const auto buffers = static_cast<std::size_t>(c.buffersKept);
                    EXPECT_LE(kept.size(), buffers * buffer) << name;
                    EXPECT_GT(kept.size() + buffer, buffers * buffer) << name;
                    EXPECT_TRUE(all.starts_with(kept)) << name;
                }
            } else {
                EXPECT_FALSE(std::filesystem::exists(path)) << name << ": a made file stays";
                EXPECT_TRUE(test::FolderNames(dir.path()).empty()) << name;
            }
        }
    }
}
#endif

#ifndef _WIN32
// Not on Windows: it replaces the POSIX calls of the file layer.
// Some network and FUSE mounts know no flock (and no list could be written
// there, leaving an empty file), some neither kind of lock. A lock that
// another program holds, by either call, keeps its file untouched.
TEST(StdioFileTest, LocksAsTheFileSystemSupportsThem) {
    struct Case {
        const char* name;
        InjectedFaults faults;
        int cause;  // causeNone: the list is written
    };
    const Case cases[] = {
        {"both locks", {}, causeNone},
        {"no flock", {.flockError = ENOLCK}, causeNone},
        {"no flock, fcntl unsupported", {.flockError = EOPNOTSUPP, .lockError = ENOLCK}, causeNone},
        {"neither lock", {.flockError = EOPNOTSUPP, .lockError = EOPNOTSUPP}, causeNone},
        {"fcntl lock held", {.lockError = EAGAIN}, causeSharingViolation},
        {"fcntl lock held, EACCES",
         {.flockError = ENOLCK, .lockError = EACCES},
         causeSharingViolation},
        {"flock held", {.flockError = EWOULDBLOCK}, causeSharingViolation},
        {"flock fails otherwise", {.flockError = EIO}, causeHardIO},
    };
    for (const Case& c : cases) {
        for (const bool existed : {true, false}) {
            TempDir dir;
            const std::string path = dir / "list.txt";
            if (existed) WriteFile(path, "keep me");
            FaultyFileCalls faults(c.faults);
            CStdioFile file(false);
            CFileException error;
            const bool opened = file.Open(path, &error);
            EXPECT_EQ(opened, c.cause == causeNone) << c.name;
            if (opened) {
                file.WriteString("new list\n");
                file.Close();
                EXPECT_EQ(ReadFile(path), "new list\n") << c.name;
            } else {
                EXPECT_EQ(error.m_cause, c.cause) << c.name;
                if (existed) {
                    EXPECT_EQ(ReadFile(path), "keep me") << c.name;
                } else {
                    EXPECT_FALSE(std::filesystem::exists(path)) << c.name << ": a made file stays";
                }
            }
        }
    }
}
#endif

#ifndef _WIN32
// Not on Windows: it replaces the POSIX calls of the file layer.
// A list file that another program holds with an fcntl lock used to be
// emptied and rewritten; flock and fcntl locks do not see each other.
TEST(StdioFileTest, AnFcntlLockOfAnotherProgramKeepsItsFile) {
    for (const int flockError : {0, ENOLCK}) {
        TempDir dir;
        const std::string path = dir / "held.txt";
        WriteFile(path, "precious\r\n");
        test::FcntlLockHolder other(path);
        ASSERT_TRUE(other.Held());
        FaultyFileCalls faults({.flockError = flockError});
        CStdioFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(path, &error)) << flockError;
        EXPECT_EQ(error.m_cause, causeSharingViolation) << flockError;
        EXPECT_EQ(ReadFile(path), "precious\r\n") << flockError;
    }
}
#endif

#ifndef _WIN32
// Not on Windows: it writes into a POSIX named pipe.
// A lock on a device or a pipe used to refuse a list into it, so two runs
// into /dev/null at once could fail. They are written as a shell writes them.
TEST(StdioFileTest, APipeOrDeviceIsWrittenWhateverLocksItHolds) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int other = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    CStdioFile file;
    CFileException error;
    ASSERT_TRUE(file.Open(fifo, &error)) << error.m_cause;
    file.WriteString("through\n");
    file.Close();
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 9);
    EXPECT_STREQ(got, "through\r\n");
    ::close(other);
    ::close(reader);
}
#endif

#ifndef _WIN32
// Not on Windows: it writes through a symbolic link.
// A link to a missing file is written through, as a shell redirection does;
// when that write fails, the target the open made goes and the link stays.
TEST(StdioFileTest, AFailedWriteThroughALinkTakesAwayTheTargetItMade) {
    TempDir dir;
    ASSERT_EQ(::symlink("target.txt", (dir / "link.txt").c_str()), 0);
    FaultyFileCalls faults({.writeError = EIO});
    CStdioFile file;
    ASSERT_TRUE(file.Open(dir / "link.txt", nullptr));
    EXPECT_TRUE(std::filesystem::exists(dir / "target.txt"));
    file.WriteString("x\n");
    EXPECT_THROW(file.Close(), CFileException);
    EXPECT_FALSE(std::filesystem::exists(dir / "target.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
}
#endif

}  // namespace
}  // namespace folvex
