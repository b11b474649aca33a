#pragma once

#include <string>
#include <string_view>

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

// Bytes as space-separated hex, for failure messages of byte comparisons.
std::string Hex(std::string_view bytes);

}  // namespace folvex::test
