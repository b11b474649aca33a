// The list job over real folders: the host's enumeration order, links,
// unreadable folders, odd names and very deep trees.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>

#include "job/ListJob.h"
#include "platform/Encoding.h"
#include "platform/FileFind.h"
#include "platform/HostPath.h"
#include "platform/NameOrder.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"

namespace folvex {
namespace {

using test::Hex;
using test::MakeFolder;
using test::Node;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The tree lines of a finished list file: everything after the root line.
std::string TreeLines(const std::string& list) {
    std::size_t at = 0;
    for (int line = 0; line < 5; ++line) at = list.find('\n', at) + 1;
    return list.substr(at);
}

std::string ListTree(const std::string& folder, const std::string& listPath, int mode = 0,
                     std::vector<std::string> extensions = {},
                     const DiskFolderSource::Options& options = {}) {
    DiskFolderSource source(options);
    ListJobHooks environment;
    environment.source = &source;
    const auto result =
        WriteTreeList(folder, listPath, mode, "rule", extensions, 0, 0, environment);
    EXPECT_TRUE(result.Succeeded()) << result.message << result.cause;
    return TreeLines(ReadFile(listPath));
}

TEST(DiskListTest, EntriesComeInNameOrderWithoutRegardToLetterCase) {
    const std::vector<std::string> names = {"b", "B",   "_x", "a.txt", "A.TXT",
                                            "Z", "[1]", "10", "9",     "\xC3\xA9"};
    const std::vector<std::string> expected = {"10", "9", "A.TXT", "a.txt", "B",
                                               "b",  "Z", "[1]",   "_x",    "\xC3\xA9"};
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), NameOrderLess);
    EXPECT_EQ(sorted, expected);
    // The same order from the folder itself, through the list. A Windows
    // folder holds one name of those that differ only in case: the upper-case
    // one of each pair stays out there.
    const bool caseBlind = kPathSeparator == '\\';
    auto onDisk = [caseBlind](const std::string& name) {
        return !caseBlind || (name != "A.TXT" && name != "B");
    };
    TempDir dir;
    MakeFolder(dir / "root");
    for (const auto& name : names) {
        if (onDisk(name)) WriteFile(dir / ("root/" + name), "");
    }
    std::string listed;
    for (const auto& name : expected) {
        if (!onDisk(name)) continue;
        listed += (name == expected.back() ? "\xA9\xB8" : "\xA9\xC0") + ToListText(name) + "\r\n";
    }
    EXPECT_EQ(ListTree(dir / "root", dir / "list.txt"), listed);
}

// Folders are sorted on folded eight-byte keys first: a key must never
// put two names the other way round from NameOrderLess, also where names
// share their first eight bytes, differ in case there, or are shorter.
TEST(DiskListTest, SortKeysAgreeWithTheNameOrder) {
    const std::vector<std::string> names = {
        "",          "a",         "A",         "ab",         "aB",        "abcdefgh",
        "ABCDEFGH",  "abcdefgh1", "abcdefgH0", "abcdefghij", "abcdefg",   "file000_b",
        "FILE000_a", "file0001",  "_x",        "[1]",        "\xC3\xA9", "\xFF\xFE",
        "Z",         "z~",        "10",        "9",          "a\x7F",     "a b"};
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            const std::uint64_t ka = FoldedNameKey(a);
            const std::uint64_t kb = FoldedNameKey(b);
            if (ka < kb) {
                EXPECT_TRUE(NameOrderLess(a, b)) << Hex(a) << " " << Hex(b);
            }
            if (NameOrderLess(a, b)) {
                EXPECT_LE(ka, kb) << Hex(a) << " " << Hex(b);
            }
        }
    }
}

TEST(DiskListTest, GeneratedTreesOnDiskListAsTheGlyphRulesSay) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        TempDir dir;
        Node tree = test::GenerateTree(seed, {5, 7, 0.35, {"txt", "h", "TXT", ""}});
        test::SortLikeDisk(tree);
        MakeFolder(dir / "root");
        test::WriteTree(tree, dir / "root");
        for (int mode = 0; mode <= 2; ++mode) {
            const std::vector<std::string> extensions = {"txt"};
            const std::string got = ListTree(dir / "root", dir / "list.txt", mode, extensions);
            ASSERT_EQ(got, test::ExpectedTreeLines(tree, mode, extensions, 0, 0))
                << "seed " << seed;
        }
    }
}

#ifndef _WIN32
// Not on Windows: its links are made by POSIX calls, and Windows makes them only with a privilege.
TEST(DiskListTest, LinksToFoldersAreFoldersEnteredOnlyWhenFollowed) {
    TempDir dir;
    MakeFolder(dir / "root/a/b");
    WriteFile(dir / "root/a/b/f", "");
    ::symlink("..", (dir / "root/a/b/up").c_str());            // back to a: on the path
    ::symlink("a", (dir / "root/link-to-a").c_str());          // a folder elsewhere
    ::symlink("nowhere", (dir / "root/broken").c_str());       // broken: a file
    ::symlink("link-self", (dir / "root/link-self").c_str());  // a link loop: a file
    const std::string head =
        "\xA9\xC0<a>\r\n"
        "\xA9\xA6\t\xA9\xB8<b>\r\n"
        "\xA9\xA6\t  \t\xA9\xC0"
        "f\r\n"
        "\xA9\xA6\t  \t\xA9\xB8<up>\r\n"
        "\xA9\xC0"
        "broken\r\n"
        "\xA9\xC0"
        "link-self\r\n"
        "\xA9\xB8<link-to-a>\r\n";
    // Followed: the link to a is entered; up leads back to a folder on the
    // path, so the loop is listed once and not entered.
    const std::string followed = head +
                                 "  \t\xA9\xB8<b>\r\n"
                                 "  \t  \t\xA9\xC0"
                                 "f\r\n"
                                 "  \t  \t\xA9\xB8<up>\r\n";
    std::string got = ListTree(dir / "root", dir / "list.txt", 0, {}, {true, false});
    EXPECT_EQ(got, followed) << Hex(got);
    // Not followed (the Linux default): links to folders are folder lines
    // with nothing below them.
    got = ListTree(dir / "root", dir / "list.txt", 0, {}, {false, false});
    EXPECT_EQ(got, head) << Hex(got);
    EXPECT_EQ(ListTree(dir / "root", dir / "list.txt"), head);
}
#endif

#ifndef _WIN32
// Not on Windows: Windows names hold no control characters and no bytes outside UTF-16.
TEST(DiskListTest, OddNamesStayOnOneLine) {
    TempDir dir;
    MakeFolder(dir / "root");
    const std::string names[] = {"line\nfeed", "tab\there", "bad\xFF\xFEutf8", "caf\xC3\xA9",
                                 "\xE4\xB8\xAD"};
    for (const auto& name : names) WriteFile(dir / ("root/" + name), "");
    const std::string got = ListTree(dir / "root", dir / "list.txt");
    // Sorted: "bad..", "caf..", "line..", "tab..", then the CJK name. The
    // bytes that are not UTF-8 are escaped, so the file stays GB18030, and
    // so are control characters, each as itself (they used to be '?').
    const std::string expected =
        "\xA9\xC0"
        "bad\\xFF\\xFEutf8\r\n"
        "\xA9\xC0"
        "caf\xA8\xA6\r\n"
        "\xA9\xC0"
        "line\\x0Afeed\r\n"
        "\xA9\xC0"
        "tab\\x09here\r\n"
        "\xA9\xB8\xD6\xD0\r\n";
    EXPECT_EQ(got, expected) << Hex(got);
}
#endif

TEST(DiskListTest, AListFileInsideTheListedFolderIsListedLikeAnyOther) {
    TempDir dir;
    MakeFolder(dir / "root/sub");
    WriteFile(dir / "root/list.txt", "old contents");
    EXPECT_EQ(ListTree(dir / "root", dir / "root/list.txt", 0),
              "\xA9\xC0list.txt\r\n\xA9\xB8<sub>\r\n");
    EXPECT_EQ(ListTree(dir / "root", dir / "root/list.txt", 2, {"txt"}),
              "\xA9\xC0list.txt\r\n\xA9\xB8<sub>\r\n");
    EXPECT_EQ(ListTree(dir / "root", dir / "root/list.txt", 2, {"c"}), "\xA9\xB8<sub>\r\n");
}

#ifndef _WIN32
// Not on Windows: it takes folder permissions away by POSIX mode bits, as a user other than root.
TEST(DiskListTest, AFolderThatCannotBeReadKeepsItsLineAndTheWalkGoesOn) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    MakeFolder(dir / "root/closed");
    WriteFile(dir / "root/closed/secret", "");
    WriteFile(dir / "root/open", "");
    ::chmod((dir / "root/closed").c_str(), 0);
    ::chmod((dir / "root").c_str(), 0777);
    // Root reads every folder, so the list is made by an ordinary user.
    const int listed = test::RunWithoutRoot(
        [](const std::string& top) {
            const auto result =
                WriteTreeList(top + "/root", top + "/root/list.txt", 0, "", {}, 0, 0);
            const std::string expected = "\xA9\xC0<closed>\r\n\xA9\xC0list.txt\r\n\xA9\xB8open\r\n";
            return result.Succeeded() && TreeLines(ReadFile(top + "/root/list.txt")) == expected
                       ? 0
                       : 1;
        },
        dir.path());
    EXPECT_EQ(listed, 0);
}
#endif

#ifndef _WIN32
// Not on Windows: the chain is built through descriptor-relative POSIX calls.

// Builds and removes a chain of `depth` folders named "d" below `top`
// through descriptors: its paths are far longer than the host's path limit.
void MakeChain(const std::string& top, int depth, bool trailingFile) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        if (trailingFile) ::close(::openat(fd, "z", O_CREAT | O_WRONLY, 0644));
        ::mkdirat(fd, "d", 0755);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
}

void RemoveChain(int parentFd, const char* name) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::unlinkat(fd, "z", 0);
        RemoveChain(fd, "d");
        ::close(fd);
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

TEST(DiskListTest, A5000LevelTreeIsListedToTheDepthLimit) {
    for (const bool trailingFile : {false, true}) {
        TempDir dir;
        MakeFolder(dir / "root");
        MakeChain(dir / "root", 5000, trailingFile);
        for (const int mode : {0, 1}) {
            const std::string got = ListTree(dir / "root", dir / "list.txt", mode);
            const auto folders = std::count(got.begin(), got.end(), '<');
            EXPECT_EQ(folders, kMaxDepth) << "mode " << mode;
            const char* last = trailingFile && mode == 0 ? "\xA9\xB8z\r\n" : "\xA9\xB8<d>\r\n";
            EXPECT_TRUE(got.ends_with(last)) << "mode " << mode;
        }
        const int top = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        RemoveChain(top, "root");
        ::close(top);
    }
}
#endif

TEST(DiskListTest, CanListFolder) {
    TempDir dir;
    MakeFolder(dir / "empty");
    WriteFile(dir / "file", "");
    EXPECT_TRUE(CanListFolder(dir / "empty"));
    EXPECT_TRUE(CanListFolder("/"));
    EXPECT_FALSE(CanListFolder(dir / "file"));
    EXPECT_FALSE(CanListFolder(dir / "missing"));
    EXPECT_FALSE(CanListFolder(""));
    EXPECT_FALSE(CanListFolder(std::string("/\0tmp", 5)));
}

}  // namespace
}  // namespace folvex
