#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ModuleFolder.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

// When a copy of this program is started by KeepsTheFolderAsWritten, it
// writes its module folder to the file named here and ends at once.
constexpr const char* kReportVariable = "FOLVEX_TEST_MODULE_FOLDER_REPORT";

[[maybe_unused]] const bool g_reportedForCopy = [] {
    const char* report = std::getenv(kReportVariable);
    if (report == nullptr) return false;
    test::WriteFile(report, ModuleFolder());
    std::_Exit(0);
}();

TEST(ModuleFolder, IsTheFolderOfTheRunningProgram) {
    const auto expected = std::filesystem::canonical(FOLVEX_TEST_BINARY_DIR).string() + "/";
    EXPECT_EQ(ModuleFolder(), expected);
}

TEST(ModuleFolder, KeepsTheFolderAsWritten) {
    // Upper case, a blank and a non-ASCII name: a case-sensitive host must
    // not lower-case the folder, or Folvex.cfg beside the program is missed.
    test::TempDir dir;
    const std::string folder = dir / "Tools Dir/Ärger";
    test::MakeFolder(folder);
    const std::string copy = folder + "/ProgramCopy";
    std::filesystem::copy_file("/proc/self/exe", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const std::string report = dir / "report";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(kReportVariable, report.c_str(), 1);
        ::execl(copy.c_str(), copy.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(test::ReadFile(report), folder + "/");
}

}  // namespace
}  // namespace folvex
