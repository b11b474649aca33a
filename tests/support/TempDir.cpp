/*
 * Gives tests a private folder on the real disk and small helpers to fill, read and compare what
 * is in it. The file helpers take UTF-8 paths and turn them into fs::path through FsPath. TempDir
 * makes its folder in the constructor, or throws; its destructor first undoes the permission
 * changes of the test and then deletes the tree, ignoring what fails.
 */
#include "support/TempDir.h"

#ifdef _WIN32
#include <windows.h>

#include <random>

#include "platform/win32/WinText.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/Encoding.h"
#include "platform/HostPath.h"

namespace folvex::test {

namespace fs = std::filesystem;

fs::path FsPath(const std::string& utf8) {
    // From a char8_t string the path is read as UTF-8 on every host; from a plain char string
    // Windows would read it in the ANSI code page.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Path(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string HostPath(std::string_view posixPath) {
    if (kPathSeparator == '/') return std::string(posixPath);
    std::string path = "C:" + std::string(posixPath);
    std::replace(path.begin(), path.end(), '/', kPathSeparator);
    return path;
}

std::string TempDir::operator/(std::string_view name) const {
    return m_path + kPathSeparator + std::string(name);
}

#ifdef _WIN32

TempDir::TempDir() {
    // The long form: the product compares paths it derives from the system
    // with the ones a test builds from this one.
    const std::wstring temp = fs::temp_directory_path().wstring();
    std::wstring longTemp(32768, L'\0');
    const DWORD n = ::GetLongPathNameW(temp.c_str(), longTemp.data(), 32768);
    // GetLongPathNameW returns 0 on failure and the needed size when the buffer is too small. Both
    // leave longTemp empty, and the next line falls back to the path as it was.
    longTemp.resize(n > 0 && n < 32768 ? n : 0);
    fs::path base = longTemp.empty() ? fs::path(temp) : fs::path(longTemp);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "folvex-test-%08X", static_cast<unsigned>(random()));
        const fs::path candidate = base / name;
        std::error_code error;
        // A name already taken returns false, and the loop tries another.
        if (fs::create_directory(candidate, error)) {
            m_path = Utf8Path(candidate.lexically_normal());
            if (!m_path.empty() && m_path.back() == '\\') m_path.pop_back();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overloads keep a failed cleanup from throwing out of the destructor, which
    // would end the test program.
    std::error_code error;
    // Tests make files read-only; make them writable so everything can go.
    for (auto it = fs::recursive_directory_iterator(FsPath(m_path), error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(FsPath(m_path), error);
}

#else

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "folvex-test-XXXXXX").string();
    // mkdtemp creates the folder and writes the chosen letters over the X's in place, so pattern
    // then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests take permissions away; give them back so everything can go.
    for (auto it = fs::recursive_directory_iterator(
             m_path, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // chmod follows links, so a link is skipped to leave its target alone. The iterator enters
        // a folder on the next increment, after its rights are back.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            ::chmod(it->path().c_str(), 0755);
        }
    }
    ::chmod(m_path.c_str(), 0755);
    fs::remove_all(m_path, error);
}

#endif

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so this also covers a missing parent folder.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(FsPath(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void MakeFolder(const std::string& path) { fs::create_directories(FsPath(path)); }

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FsPath(folder))) {
        names.push_back(Utf8Path(entry.path().filename()));
    }
    // The iterator's order is unspecified. The sort goes by bytes, so Z comes before a.
    std::sort(names.begin(), names.end());
    return names;
}

std::string AfterFirstLine(const std::string& text) {
    const auto end = text.find('\n');
    // A text without a line end counts as one first line and gives an empty string.
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

std::string Hex(std::string_view bytes) {
    std::string out;
    char byte[4];
    for (const char c : bytes) {
        // The buffer holds two digits, the space and the final zero. The cast keeps a byte such as
        // 0xA9 from being sign-extended to FFFFFFA9.
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(c));
        out += byte;
    }
    // CR LF comes out as "0D 0A", without the last space.
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace folvex::test
