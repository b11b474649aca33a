#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "job/PathCheck.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::TempDir;

#ifndef _WIN32
// Not on Windows: it resolves through a symbolic link, and its cases are POSIX paths.
// Relative paths were once normalised as text, so "lnk/.." meant the current
// folder, whatever the link led to; every program given that path opens the
// parent of the link's target.
TEST(AbsolutePathTest, RelativePathsAreTakenAsTheHostTakesThem) {
    TempDir temp;
    const std::string here = std::filesystem::canonical(temp.path()).string();
    test::MakeFolder(here + "/real/sub");
    test::MakeFolder(here + "/work");
    test::WriteFile(here + "/file", "");
    ASSERT_EQ(::symlink((here + "/real/sub").c_str(), (here + "/work/lnk").c_str()), 0);
    const std::string parent = std::filesystem::path(here).parent_path().string();
    struct Case {
        std::string path;
        std::string absolute;
    };
    const std::string work = here + "/work";
    const Case cases[] = {
        {"list.txt", work + "/list.txt"},
        {"lnk/..", here + "/real"},
        {"lnk/../out.txt", here + "/real/out.txt"},
        {"lnk/../../real/./sub", here + "/real/sub"},
        {"..", here},
        {"../..", parent},
        {".", work + "/"},
        {"./lnk/", work + "/lnk/"},
        {"a//b/./c", work + "/a/b/c"},
        {"lnk/.", work + "/lnk/"},
        // Nothing to resolve: the ".." stays and fails where the host fails.
        {"missing/../list.txt", work + "/missing/../list.txt"},
        {"../file/../x", work + "/../file/../x"},
        // Absolute paths are taken as relative ones are. (They were kept as
        // given: "/w/t/.." named a folder "..", whose list went inside t.)
        {work + "/lnk/..", here + "/real"},
        {work + "/lnk/../out.txt", here + "/real/out.txt"},
        {here + "/real/sub/../../work/./lnk/", work + "/lnk/"},
        {work + "/.", work + "/"},
        {here + "//work/../list.txt", here + "//work/../list.txt"},
        {"/..", "/"},
        {"/", "/"},
        {"/a/../b", "/a/../b"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeAbsolutePath(c.path, work), c.absolute) << c.path;
    EXPECT_EQ(MakeAbsolutePath("lnk/..", ""), "lnk/..") << "no current folder";
}
#endif

}  // namespace
}  // namespace folvex
