/*
 * Judges paths as text against the drives the host reports, and turns relative paths into absolute
 * ones. IsValidPath picks the Windows or POSIX tests; both look at the form first, then refill
 * m_drives, find the path's root in it and ask the source what kind of drive that is. An empty
 * m_drives means no drive can be judged: the drive tests are skipped and m_bWritable stays true.
 * IsWindowsDeviceName and MakeAbsolutePath use none of this state.
 */
#include "job/PathCheck.h"

#include <filesystem>

#include "platform/HostFile.h"

namespace folvex {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string LowerAscii(std::string text) {
    for (char& c : text) c = LowerAscii(c);
    return text;
}

}  // namespace

CPathChecker::CPathChecker(std::shared_ptr<DriveSource> drives, PathRules rules,
                           LeadByteTest isLeadByte)
    : m_source(std::move(drives)), m_rules(rules), m_isLeadByte(std::move(isLeadByte)) {
    // Calling an empty std::function throws, so a missing test becomes one under which every
    // character is a single byte.
    if (!m_isLeadByte) m_isLeadByte = [](unsigned char) { return false; };
}

bool CPathChecker::IsValidPath(const std::string& path, bool bRequireWritable) {
    // Set before any return, so a path refused for its form does not keep the previous path's
    // drive result.
    m_bWritable = true;
    if (path.empty()) return true;
    if (path.find('\0') != std::string::npos) return false;
    return m_rules == PathRules::windows ? IsValidWindowsPath(path, bRequireWritable)
                                         : IsValidPosixPath(path, bRequireWritable);
}

void CPathChecker::RefreshDrives() {
    m_drives.clear();
    // Without a source the list stays empty, which keeps the m_source->Kind calls behind
    // !m_drives.empty() from reaching a null pointer.
    if (m_source) m_source->Roots(m_drives);
}

std::size_t CPathChecker::NextChar(const std::string& text, std::size_t at) const {
    if (m_isLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size()) return at + 2;
    return at + 1;
}

bool CPathChecker::IsValidWindowsPath(const std::string& path, bool bRequireWritable) {
    // One pass over the characters finds what the form tests ask about; the
    // tests themselves keep their order, since the drive query sits between
    // them.
    bool doubleBackslash = false;
    std::size_t firstColon = std::string::npos;
    bool colonAfterDrive = false;
    bool previousBackslash = false;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t next = NextChar(path, at);
        const bool single = next == at + 1;
        const bool backslash = single && path[at] == '\\';
        const bool colon = single && path[at] == ':';
        if (backslash && previousBackslash) doubleBackslash = true;
        if (colon && firstColon == std::string::npos) firstColon = at;
        if (colon && at >= 2) colonAfterDrive = true;
        previousBackslash = backslash;
        at = next;
    }

    if (doubleBackslash) return false;
    // Exactly one byte must stand before the first colon, which also guarantees that path[0]
    // exists and is followed by the colon.
    if (firstColon != 1) return false;
    if (!IsAsciiLetter(path[0])) return false;

    RefreshDrives();
    if (!m_drives.empty()) {
        const std::string root = DriveRootOf(path);
        if (root.empty()) return false;
        m_bWritable = IsWritableKind(m_source->Kind(LowerAscii(root)));
        if (bRequireWritable && !m_bWritable) return false;
    }

    // "C:" and "C:\list" pass, "C:list" fails here. This test and the next come after the drive
    // query, so m_bWritable already describes the drive even when they refuse the path.
    if (path.size() >= 3 && path[2] != '\\') return false;
    return !colonAfterDrive;
}

bool CPathChecker::IsValidPosixPath(const std::string& path, bool bRequireWritable) {
    if (path.find("//") != std::string::npos) return false;
    if (path[0] != '/') return false;

    RefreshDrives();
    if (!m_drives.empty()) {
        const std::string root = DriveRootOf(path);
        if (root.empty()) return false;
        m_bWritable = IsWritableKind(m_source->Kind(root));
        if (bRequireWritable && !m_bWritable) return false;
    }
    return true;
}

std::string CPathChecker::DriveRootOf(const std::string& path) const {
    if (path.empty()) return {};
    if (m_rules == PathRules::windows) {
        const char letter = LowerAscii(path[0]);
        for (const auto& root : m_drives) {
            if (!root.empty() && LowerAscii(root[0]) == letter) return root;
        }
        return {};
    }
    const std::string* best = nullptr;
    for (const auto& root : m_drives) {
        if (root.empty() || root[0] != '/') continue;
        // With roots "/" and "/mnt/usb", the path "/mnt/usb/a" matches both and the longer one
        // wins; "/mnt/usb2" matches only "/", because the byte after the longer prefix is "2" and
        // not a slash.
        const bool whole =
            root == "/" || path == root || (path.starts_with(root) && path[root.size()] == '/');
        if (!whole || !path.starts_with(root)) continue;
        if (best == nullptr || root.size() > best->size()) best = &root;
    }
    return best != nullptr ? *best : std::string();
}

bool IsWindowsDeviceName(std::string_view path) {
    const auto cut = path.find_last_of("\\/:");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // Cut at the first dot, not the last: "nul.tar.gz" gives "nul". "COM1 .txt" gives "COM1 " and
    // then loses the blank.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::string stem = LowerAscii(std::string(name));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
    if (!stem.starts_with("com") && !stem.starts_with("lpt")) return false;
    // The stem has at least three bytes here, so substr cannot throw. "com1" leaves "1" and is a
    // device; "com" leaves nothing and "com10" leaves "10", and neither is.
    const std::string_view number = std::string_view(stem).substr(3);
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string MakeAbsolutePath(const std::string& path, const std::string& currentFolder) {
    namespace fs = std::filesystem;
    using hostfile::LexicalPath;
    const fs::path given = LexicalPath(path);
    const bool absolute = given.is_absolute();
    if (path.empty() || (currentFolder.empty() && !absolute)) return path;
    // A doubled separator in an absolute path is the user's own, which the
    // path check refuses (the double backslash of Windows).
    const std::string doubled(2, static_cast<char>(fs::path::preferred_separator));
    if (absolute && path.find(doubled) != std::string::npos) return path;
    std::vector<fs::path> names;
    std::size_t afterLastUp = 0;
    bool endsInFolder = false;
    for (const fs::path& name : absolute ? given.relative_path() : given) {
        // A final "." or separator says "a folder": kept as a final separator,
        // so that a file named so still fails as the host fails it.
        endsInFolder = name.empty() || name == ".";
        if (endsInFolder) continue;
        names.push_back(name);
        if (name == "..") afterLastUp = names.size();
    }
    fs::path result = absolute ? given.root_path() : LexicalPath(currentFolder);
    std::size_t next = 0;
    // With "/home/u" as current folder and "a/../b/." given, names holds "a", "..", "b" and
    // afterLastUp is 2. If "a" is a plain folder, "/home/u/a/.." resolves to "/home/u", only "b"
    // is still appended, and the final dot adds a separator: "/home/u/b/".
    if (afterLastUp > 0) {
        fs::path upTo = result;
        for (std::size_t i = 0; i < afterLastUp; ++i) upTo /= names[i];
        std::error_code error;
        // canonical needs this whole part to exist; on failure result and next are unchanged, so
        // the loop below appends every name unresolved, ".." included.
        const fs::path resolved = fs::canonical(upTo, error);
        if (!error) {
            result = LexicalPath(hostfile::PathText(resolved));
            next = afterLastUp;
        }
    }
    for (; next < names.size(); ++next) result /= names[next];
    std::string text = hostfile::PathText(result);
    if (endsInFolder && !text.empty() && text.back() != fs::path::preferred_separator) {
        text += static_cast<char>(fs::path::preferred_separator);
    }
    return text;
}

}  // namespace folvex
