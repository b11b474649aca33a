#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folvex::test {

// A fresh folder under the system's temporary folder, removed with all its
// contents (permissions restored first) when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }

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
