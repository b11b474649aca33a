// The settings file's strings across hosts: GB18030 on both (code page 936,
// the ANSI code page of a Chinese Windows, for every character it has), so
// a file written on one host is read on the other. Every case runs on both
// hosts against the same bytes; on Windows this program runs with the ANSI
// code page 936 (tests/CMakeLists.txt), as the users' systems do.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <string>

#include "job/ListJob.h"
#include "platform/HostPath.h"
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
// 文档和图片 ("documents and pictures") in UTF-8.
constexpr const char* kRuleUtf8 = "\xE6\x96\x87\xE6\xA1\xA3\xE5\x92\x8C\xE5\x9B\xBE\xE7\x89\x87";

// The same record as an earlier Linux build wrote it: its strings in UTF-8.
std::string LinuxUtf8File() {
    return FromHex(
        "01 00 00 00  01 00 00 00  00 00 00 00  FF FF FF FF"
        "09 43 3A 5C E7 85 A7 E7 89 87"
        "00"
        "FF FF FF FF  02 00 00 00"
        "02 00"
        "FF FF 01 00 05 00 43 52 75 6C 65"
        "02 00 00 00 0F E6 96 87 E6 A1 A3 E5 92 8C E5 9B BE E7 89 87 03 6A 70 67 03 74 78 74"
        "01 80"
        "01 00 00 00 03 E4 B8 80 03 64 6F 63"
        "02 00 00 00");
}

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

// A Folvex.cfg written on Windows held its rule names in code page 936, and
// the Linux build took those bytes for UTF-8: --rule 文档 was unknown there.
TEST(SettingsCodePageTest, RuleNamesInCodePage936ReadBackAndSaveByteForByte) {
#ifdef _WIN32
    ASSERT_EQ(::GetACP(), 936u) << "this program must run with the ANSI code page 936";
#endif
    test::TempDir dir;
    const std::string path = dir / "Folvex.cfg";
    WriteFile(path, Cfg936());
    CSettingsFile file(path);
    CSheetData sheet;
    ASSERT_EQ(file.Load(sheet), CSettingsFile::loaded);
    const std::string docs = kDocsUtf8;
    EXPECT_EQ(test::RuleNames(sheet), "Web|" + docs);
    EXPECT_EQ(sheet.GetMakeData().m_strFolder, "d:\\" + docs);

    EXPECT_EQ(Hex(WriteSettings(sheet)), Hex(Cfg936()));
    ASSERT_EQ(file.Save(sheet), CSettingsFile::saved);
    EXPECT_EQ(Hex(ReadFile(path)), Hex(Cfg936()));
}

// Both directions of a Windows-written and a Linux-written file: each host
// writes these bytes and reads them. A string whose GB18030 bytes are also
// valid UTF-8 (一 is D2 BB, which UTF-8 reads as U+04BB) would come back
// changed; it is stored in the archive's UTF-16 form. A file of an earlier
// Linux build, with UTF-8 strings, still reads.
TEST(SettingsCodePageTest, EveryHostWritesAndReadsTheSameBytes) {
    CSheetData sheet;
    sheet.GetMakeData().m_strFolder = "C:\\\xE7\x85\xA7\xE7\x89\x87";  // C:\照片
    sheet.GetRuleList()->AddTail(test::MakeRule(kRuleUtf8, {"jpg", "txt"}));
    sheet.GetRuleList()->AddTail(test::MakeRule("\xE4\xB8\x80", {"doc"}));  // 一
    sheet.SetCurRule(2);
    const std::string written = FromHex(
        "01 00 00 00  01 00 00 00  00 00 00 00  FF FF FF FF"
        "07 43 3A 5C D5 D5 C6 AC"  // C:\照片
        "00"
        "FF FF FF FF  02 00 00 00"
        "02 00"
        "FF FF 01 00 05 00 43 52 75 6C 65"
        "02 00 00 00 0A CE C4 B5 B5 BA CD CD BC C6 AC 03 6A 70 67 03 74 78 74"  // 文档和图片
        "01 80"
        "01 00 00 00 FF FE FF 01 00 4E 03 64 6F 63"  // 一 as UTF-16
        "02 00 00 00");
    EXPECT_EQ(Hex(WriteSettings(sheet)), Hex(written));

    test::TempDir dir;
    const std::string path =
        dir / "\xE8\xAE\xBE\xE7\xBD\xAE" + kPathSeparator + "Folvex.cfg";  // 设置
    test::MakeFolder(dir / "\xE8\xAE\xBE\xE7\xBD\xAE");
    for (const std::string& bytes : {written, LinuxUtf8File()}) {
        WriteFile(path, bytes);
        CSheetData read;
        ASSERT_EQ(CSettingsFile(path).Load(read), CSettingsFile::loaded) << Hex(bytes);
        EXPECT_EQ(test::RuleNames(read), std::string(kRuleUtf8) + "|\xE4\xB8\x80") << Hex(bytes);
        EXPECT_EQ(read.GetMakeData().m_strFolder, "C:\\\xE7\x85\xA7\xE7\x89\x87");
    }
}

// folvex-list reads its arguments as UTF-16 on Windows, so a rule typed in
// Chinese reaches the rule the settings file holds in code page 936.
TEST(SettingsCodePageTest, ARuleNamedInChineseIsChosenOnTheCommandLine) {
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
