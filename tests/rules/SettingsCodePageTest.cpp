// A settings file written on a Chinese Windows system: its strings are in
// the ANSI code page, 936. On Windows this program runs with that code page
// (tests/CMakeLists.txt); on POSIX the strings are bytes the program keeps.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <string>

#include "listing/ListJob.h"
#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::FromHex;
using test::Hex;
using test::ReadFile;
using test::WriteFile;

// 文档 ("documents") in code page 936 and in UTF-8.
constexpr const char* kDocs936 = "\xCE\xC4\xB5\xB5";
constexpr const char* kDocsUtf8 = "\xE6\x96\x87\xE6\xA1\xA3";

// The worked example with its rule Docs named 文档 in code page 936, and
// the folder to list named d:\文档.
std::string Cfg936() {
    return FromHex(
        "01 00 00 00  03 00 00 00  01 00 00 00  02 00 00 00"
        "07 64 3A 5C CE C4 B5 B5"
        "0B 63 3A 5C 74 72 65 65 2E 74 78 74"
        "02 00 00 00  09 00 00 00"
        "02 00"
        "FF FF 01 00 05 00 43 52 75 6C 65"
        "02 00 00 00 03 57 65 62 03 68 74 6D 03 63 73 73"
        "01 80"
        "01 00 00 00 04 CE C4 B5 B5 03 74 78 74"
        "02 00 00 00");
}

bool HostSettingsIn936() {
#ifdef _WIN32
    return ::GetACP() == 936;
#else
    return false;
#endif
}

TEST(SettingsCodePageTest, RuleNamesInCodePage936ReadBackAndSaveByteForByte) {
#ifdef _WIN32
    ASSERT_TRUE(HostSettingsIn936()) << "this program must run with the ANSI code page 936";
#endif
    test::TempDir dir;
    const std::string path = dir / "Folvex.cfg";
    WriteFile(path, Cfg936());
    CSettingsFile file(path);
    CSheetData sheet;
    ASSERT_EQ(file.Load(sheet), CSettingsFile::loaded);
    // Windows turns them into the program's UTF-8; POSIX keeps the bytes.
    const std::string docs = HostSettingsIn936() ? kDocsUtf8 : kDocs936;
    EXPECT_EQ(test::RuleNames(sheet), "Web|" + docs);
    EXPECT_EQ(sheet.GetMakeData().m_strFolder, "d:\\" + docs);

    EXPECT_EQ(Hex(WriteSettings(sheet)), Hex(Cfg936()));
    ASSERT_EQ(file.Save(sheet), CSettingsFile::saved);
    EXPECT_EQ(Hex(ReadFile(path)), Hex(Cfg936()));
}

// folvex-list reads its arguments as UTF-16 on Windows, so a rule typed in
// Chinese reaches the rule the settings file holds in code page 936.
TEST(SettingsCodePageTest, ARuleNamedInChineseIsChosenOnTheCommandLine) {
    if (!HostSettingsIn936()) GTEST_SKIP() << "POSIX settings files hold the program's UTF-8";
    test::TempDir dir;
    test::MakeFolder(dir / "bin");
    const std::string program = dir / "bin/folvex-list" + test::kProgramSuffix;
    std::filesystem::copy_file(test::FsPath(FOLVEX_LIST_EXE), test::FsPath(program));
    WriteFile(dir / "bin/Folvex.cfg", Cfg936());
    test::MakeFolder(dir / "Demo");
    WriteFile(dir / "Demo/a.txt", "");
    WriteFile(dir / "Demo/b.htm", "");

    const auto run =
        test::RunProcess({program, "--quiet", "--rule", kDocsUtf8, dir / "Demo", "-o", dir / "l"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string list = ReadFile(dir / "l");
    EXPECT_NE(list.find("\xA9\xB8"
                        "a.txt\r\n"),
              std::string::npos)
        << list;
    EXPECT_EQ(list.find("b.htm"), std::string::npos) << list;
    // The rule's name in the header is the code page 936 bytes again.
    EXPECT_NE(list.find(std::string("using the rule [") + kDocs936 + "]"), std::string::npos)
        << Hex(list);
}

}  // namespace
}  // namespace folvex
