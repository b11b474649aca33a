#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace folvex::test {

// The program's paths are UTF-8 on every host; these convert them to and
// from the standard library's (UTF-16 on Windows).
std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8Path(const std::filesystem::path& path);

// A path of the fixtures, written in POSIX form ("/data/Demo"), in the
// host's form: as it is on POSIX, on drive C: with backslashes on Windows
// ("C:\\data\\Demo"), so the product takes it by the host's path rules.
std::string HostPath(std::string_view posixPath);

// A fresh folder under the system's temporary folder, removed with all its
// contents (permissions restored first) when the object goes. Its path and
// the paths `/` makes have the host's separator.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(std::string_view name) const;

  private:
    std::string m_path;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
void MakeFolder(const std::string& path);

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

// A text without its first line (of a list file: the line with the time).
std::string AfterFirstLine(const std::string& text);

// Bytes as space-separated hex, for failure messages of byte comparisons.
std::string Hex(std::string_view bytes);

}  // namespace folvex::test
