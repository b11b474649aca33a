#include "job/DefaultListPath.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "job/PathCheck.h"

namespace folvex {

namespace {

// A path of the Windows rules as characters of the code page: each piece is
// one byte, or two for a double-byte character, so that the second byte of
// such a character is never taken for a backslash or a colon.
class CodePageText {
  public:
    CodePageText(const std::string& text, const LeadByteTest& isLeadByte) {
        for (std::size_t at = 0; at < text.size();) {
            const bool pair =
                isLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size();
            const std::size_t length = pair ? 2 : 1;
            m_chars.push_back(text.substr(at, length));
            at += length;
        }
    }

    bool EndsWith(char c) const { return !m_chars.empty() && m_chars.back() == std::string(1, c); }
    bool EndsWith(char first, char second) const {
        const std::size_t n = m_chars.size();
        return n >= 2 && m_chars[n - 2] == std::string(1, first) &&
               m_chars[n - 1] == std::string(1, second);
    }
    void TrimTrailing(char c) {
        while (EndsWith(c)) m_chars.pop_back();
    }
    // Drops the first `count` characters.
    void DropFront(std::size_t count) {
        m_chars.erase(m_chars.begin(), m_chars.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(count, m_chars.size())));
    }
    void Replace(char from, char to) {
        for (auto& c : m_chars) {
            if (c == std::string(1, from)) c = std::string(1, to);
        }
    }
    std::string Text() const {
        std::string text;
        for (const auto& c : m_chars) text += c;
        return text;
    }

  private:
    std::vector<std::string> m_chars;
};

std::string Tail(const std::string& text, std::size_t count) {
    return text.size() > count ? text.substr(text.size() - count) : text;
}

void TrimTrailingBytes(std::string& text, std::string_view bytes) {
    while (!text.empty() && bytes.find(text.back()) != std::string_view::npos) text.pop_back();
}

std::string WindowsBase(const DefaultListPathParts& parts, DriveSource& drives,
                        const LeadByteTest& isLeadByte) {
    CodePageText path(parts.folder, isLeadByte);
    if (parts.bWritable) {
        if (path.EndsWith(':', '\\')) {
            // A drive root X:\ becomes X:\X.
            std::string letter = Tail(parts.folder, 3);
            TrimTrailingBytes(letter, ":\\");
            return parts.folder + letter;
        }
        if (path.EndsWith(':')) {
            // A bare drive X: becomes X:\X.
            std::string letter = Tail(parts.folder, 2);
            TrimTrailingBytes(letter, ":");
            return parts.folder + "\\" + letter;
        }
        path.TrimTrailing('\\');
        return path.Text();
    }

    const std::string root = parts.folder.substr(0, 2) + "\\";
    std::string label;
    if (!drives.Label(root, label)) label.clear();
    const std::string tag = label.empty() ? parts.folder.substr(0, 1) : "[" + label + "]";
    path.TrimTrailing('\\');
    path.DropFront(2);
    path.Replace('\\', '_');
    return parts.desktop + "\\" + tag + path.Text();
}

std::string PosixBase(const DefaultListPathParts& parts, DriveSource& drives) {
    if (parts.bWritable) {
        std::string path = parts.folder;
        TrimTrailingBytes(path, "/");
        return path.empty() ? "/root" : path;
    }

    const std::string root = parts.driveRoot.empty() ? "/" : parts.driveRoot;
    std::string label;
    if (!drives.Label(root, label)) label.clear();
    std::string tag;
    if (!label.empty()) {
        // A slash in a label would lead into a folder of that name.
        for (char& c : label) {
            if (c == '/') c = '_';
        }
        tag = "[" + label + "]";
    } else if (root == "/") {
        tag = "root";
    } else {
        tag = root.substr(root.rfind('/') + 1);
    }

    std::string below = root != "/" && parts.folder.starts_with(root)
                            ? parts.folder.substr(root.size())
                            : parts.folder;
    TrimTrailingBytes(below, "/");
    for (char& c : below) {
        if (c == '/') c = '_';
    }
    return parts.desktop + "/" + tag + below;
}

// The rule's name as part of a file name: a separator in it would lead the
// list file into another folder, and a control character (a line feed from
// a hand-edited settings file) has no place in a file name. Each becomes
// "_". Under the Windows rules the backslash is a separator too; the second
// byte of a double-byte character is left alone.
std::string RuleNameForFileName(const std::string& ruleName, PathRules rules,
                                const LeadByteTest& isLeadByte) {
    std::string name = ruleName;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (rules == PathRules::windows && isLeadByte(byte) && at + 1 < name.size()) {
            ++at;
            continue;
        }
        const bool separator = byte == '/' || (rules == PathRules::windows && byte == '\\');
        if (separator || byte < 0x20 || byte == 0x7F) name[at] = '_';
    }
    return name;
}

}  // namespace

std::string ComposeDefaultListPath(const DefaultListPathParts& parts, PathRules rules,
                                   DriveSource& drives, const LeadByteTest& isLeadByte) {
    if (parts.folder.empty()) return {};
    const std::string base = rules == PathRules::windows ? WindowsBase(parts, drives, isLeadByte)
                                                         : PosixBase(parts, drives);
    return base + "_List[" + RuleNameForFileName(parts.ruleName, rules, isLeadByte) + "].txt";
}

bool MakeDefaultListPath(CPathChecker& checker, const std::string& folder,
                         const std::string& desktop, const std::string& ruleName,
                         std::string& listPath) {
    if (!checker.IsValidPath(folder, false)) return false;
    DefaultListPathParts parts;
    parts.folder = folder;
    parts.bWritable = checker.m_bWritable;
    if (checker.Rules() == PathRules::posix) {
        parts.driveRoot = checker.DriveRootOf(folder);
        // The list file goes beside the folder: into its parent.
        std::string parent = folder;
        TrimTrailingBytes(parent, "/");
        const auto cut = parent.rfind('/');
        parent = cut == std::string::npos || cut == 0 ? "/" : parent.substr(0, cut);
        if (parts.bWritable && !checker.Drives().CanCreateFilesIn(parent)) parts.bWritable = false;
    }
    parts.desktop = desktop;
    parts.ruleName = ruleName;
    listPath =
        ComposeDefaultListPath(parts, checker.Rules(), checker.Drives(), checker.LeadBytes());
    return true;
}

}  // namespace folvex
