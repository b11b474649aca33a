/*
 * Decides which entries of a walk git would ignore, from the text of ignore and configuration
 * files alone. GitIgnoreStack's constructor climbs to the repository, reads the excludes and the
 * .gitignore files above the listed folder, and makes the bottom rules of its stack; Enter and
 * Leave then push and pop one set of rules per folder. Each set is a chain of shared layers plus a
 * shared list of global files. A question goes from the nearest layer outwards and ends at the
 * first file that decides, and inside a file at the last pattern that matches. Matching is on text
 * only, with '/' as the separator.
 */
#include "walk/GitIgnore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/HostFile.h"

namespace folvex {

namespace {

// A name that is none of these matches nothing. The character is unsigned because the <cctype>
// functions are undefined for negative values.
bool IsClassChar(const std::string& cls, unsigned char c) {
    if (cls == "alnum") return std::isalnum(c) != 0;
    if (cls == "alpha") return std::isalpha(c) != 0;
    if (cls == "digit") return std::isdigit(c) != 0;
    if (cls == "lower") return std::islower(c) != 0;
    if (cls == "upper") return std::isupper(c) != 0;
    if (cls == "space") return std::isspace(c) != 0;
    if (cls == "punct") return std::ispunct(c) != 0;
    if (cls == "xdigit") return std::isxdigit(c) != 0;
    if (cls == "blank") return c == ' ' || c == '\t';
    if (cls == "cntrl") return std::iscntrl(c) != 0;
    if (cls == "graph") return std::isgraph(c) != 0;
    if (cls == "print") return std::isprint(c) != 0;
    return false;
}

// Matches the class at pattern[p] (just after '[') against c; sets `end` to
// the index after the closing ']'. Nothing when the class is not closed.
std::optional<bool> MatchClass(std::string_view pattern, std::size_t p, unsigned char c,
                               std::size_t& end) {
    bool negated = false;
    if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
        negated = true;
        ++p;
    }
    bool matched = false;
    bool first = true;
    // A ']' in first place is a member, not the end: "[]a]" matches ']' or 'a' and closes at its
    // last character.
    while (p < pattern.size() && (first || pattern[p] != ']')) {
        first = false;
        unsigned char low = static_cast<unsigned char>(pattern[p]);
        // A named class such as "[:digit:]" is taken whole, so its own ']' does not close the set.
        // Without a ":]" further on, the '[' is an ordinary member.
        if (low == '[' && p + 1 < pattern.size() && pattern[p + 1] == ':') {
            const auto close = pattern.find(":]", p + 2);
            if (close != std::string_view::npos) {
                if (IsClassChar(std::string(pattern.substr(p + 2, close - p - 2)), c)) matched = true;
                p = close + 2;
                continue;
            }
        }
        if (low == '\\' && p + 1 < pattern.size()) low = static_cast<unsigned char>(pattern[++p]);
        ++p;
        unsigned char high = low;
        // A '-' makes a range only with a member after it: "[a-f]" is a range, while "[a-]"
        // matches 'a' or '-'. A range whose ends are reversed matches nothing.
        if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
            high = static_cast<unsigned char>(pattern[p + 1]);
            p += 2;
            if (high == '\\' && p < pattern.size()) high = static_cast<unsigned char>(pattern[p++]);
        }
        if (c >= low && c <= high) matched = true;
    }
    // The pattern ran out before a ']'. `end` is left unset here, so the caller must look at the
    // result before using it.
    if (p >= pattern.size()) return std::nullopt;
    end = p + 1;
    return matched != negated;
}

// Tells whether the pattern from p on matches all of the text from t on. Plain characters advance
// both indexes in the loop; a star recurses for each place where the rest of the pattern could
// start.
bool Match(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t) {
    while (p < pattern.size()) {
        const char c = pattern[p];
        if (c == '*') {
            const std::size_t stars = p;
            while (p < pattern.size() && pattern[p] == '*') ++p;
            const bool atStart = stars == 0 || pattern[stars - 1] == '/';
            const bool atEnd = p == pattern.size() || pattern[p] == '/';
            if (p - stars >= 2 && atStart && atEnd) {
                if (p == pattern.size()) return true;  // "x/**": all below
                // "**/": no folder, or any number of them.
                const std::size_t rest = p + 1;
                if (Match(pattern, rest, text, t)) return true;
                for (std::size_t i = t; i < text.size(); ++i) {
                    if (text[i] == '/' && Match(pattern, rest, text, i + 1)) return true;
                }
                return false;
            }
            // Tries the shortest run first. The rest is matched before the stop is tested, so the
            // star may take nothing and the rest may begin at a '/' or at the text's end: "a*"
            // matches "a" that way.
            for (std::size_t i = t;; ++i) {
                if (Match(pattern, p, text, i)) return true;
                if (i >= text.size() || text[i] == '/') return false;
            }
        }
        // Only stars can match nothing, so pattern left over here fails. This also keeps text[t]
        // below in range.
        if (t >= text.size()) return false;
        const auto tc = static_cast<unsigned char>(text[t]);
        if (c == '?') {
            if (tc == '/') return false;
        } else if (c == '[') {
            std::size_t end = 0;
            const std::optional<bool> inClass = MatchClass(pattern, p + 1, tc, end);
            if (!inClass) {
                if (tc != '[') return false;  // an unclosed '[' is itself
            } else {
                // The '/' test is needed for negated classes: "[!a]" would otherwise match a '/'
                // and cross into another folder.
                if (!*inClass || tc == '/') return false;
                // `end` is already past the ']', so the shared step at the bottom of the loop must
                // be skipped.
                p = end;
                ++t;
                continue;
            }
        } else if (c == '\\' && p + 1 < pattern.size()) {
            // The escaped character is compared as it is, so "\*" matches only a star. A backslash
            // that ends the pattern is compared as itself in the next branch.
            ++p;
            if (pattern[p] != text[t]) return false;
        } else if (c != text[t]) {
            return false;
        }
        ++p;
        ++t;
    }
    return t == text.size();
}


// A path as the UTF-8 text the host calls take.
std::string Utf8Of(const std::filesystem::path& path) { return hostfile::PathText(path); }

// An empty HOME counts as unset. The result is empty when neither variable gives a folder.
std::string Home() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') home = std::getenv("USERPROFILE");
    return home != nullptr ? home : "";
}

// Empty when there is no home either, so that callers can leave the file out instead of looking
// for "/.config" at the root.
std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg != '\0') return xdg;
    const std::string home = Home();
    return home.empty() ? std::string() : home + "/.config";
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Used for section and key names, which git compares without regard to case.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// core.excludesFile of one config file, when it sets it.
void ReadExcludesSetting(const std::string& configPath, std::string& excludes,
                         const SkippedIgnoreFile& skipped) {
    // A missing file reads as empty text, so it leaves `excludes` as an earlier file set it.
    std::istringstream in(ReadIgnoreFile(configPath, true, skipped));
    std::string line;
    bool inCore = false;
    while (std::getline(in, line)) {
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
        if (trimmed[0] == '[') {
            const auto close = trimmed.find(']');
            // For "[core]" the ']' is at 5, so 4 characters from index 1 are taken. A header with
            // a subsection gives a longer text and is not "core".
            inCore = Lower(Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos
                                                                             : close - 1))) ==
                     "core";
            continue;
        }
        const auto equals = trimmed.find('=');
        if (!inCore || equals == std::string::npos) continue;
        if (Lower(Trim(trimmed.substr(0, equals))) != "excludesfile") continue;
        std::string value = Trim(trimmed.substr(equals + 1));
        // The size test keeps a value that is one lone quote from being taken for a pair.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // The '/' is kept from the value: "~/x" with a home of "/home/u" becomes "/home/u/x".
        if (value.starts_with("~/")) value = Home() + value.substr(1);
        // A later setting replaces an earlier one, within a file and, through the shared string,
        // from file to file.
        excludes = value;
    }
}

// The top of the repository that holds `folder`, and its git folder.
bool FindRepository(const std::filesystem::path& folder, std::filesystem::path& top,
                    std::filesystem::path& gitDir, const SkippedIgnoreFile& skipped) {
    // Passing an error code keeps the filesystem tests from throwing; a folder that cannot be
    // examined counts as having no ".git".
    std::error_code error;
    // Climbs one parent at a time, so the nearest repository wins when one lies inside another.
    for (std::filesystem::path at = folder;; at = at.parent_path()) {
        const std::filesystem::path dotGit = at / ".git";
        if (std::filesystem::is_directory(hostfile::FsPath(Utf8Of(dotGit)), error)) {
            top = at;
            gitDir = dotGit;
            return true;
        }
        if (std::filesystem::is_regular_file(hostfile::FsPath(Utf8Of(dotGit)), error)) {
            // A worktree or submodule: "gitdir: PATH".
            const std::string text = ReadIgnoreFile(Utf8Of(dotGit), true, skipped);
            if (text.starts_with("gitdir:")) {
                std::filesystem::path target =
                    hostfile::LexicalPath(Trim(std::string_view(text).substr(7)));
                top = at;
                gitDir = target.is_absolute() ? target : at / target;
                return true;
            }
        }
        // Tested after the lookups, so the root folder is examined too. The root is its own
        // parent, and without this the loop would not end.
        if (!at.has_relative_path() || at.parent_path() == at) return false;
    }
}

}  // namespace

std::string ReadIgnoreFile(const std::string& path, bool followLink,
                           const SkippedIgnoreFile& skipped) {
    const auto skip = [&](const std::string& why) {
        if (skipped) skipped(path, why);
        return std::string();
    };
    int fd = -1;
    // Cleared so that a zero afterwards means no cause was given, for which EIO is reported. The
    // value is saved at once because later calls may change it.
    errno = 0;
    const hostfile::OpenStatus status = hostfile::OpenToRead(path, followLink, fd);
    const int openError = errno;
    // Closes the descriptor on every return below, the early ones included.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) hostfile::CloseFile(fd);
        }
    } closer{fd};
    switch (status) {
        // Not told to `skipped`: a folder without an ignore file is the normal case.
        case hostfile::OpenStatus::missing:
            return {};
        case hostfile::OpenStatus::notRegular: {
            std::error_code error;
            // Looked up only to word the message; the open has already refused the file.
            const bool link =
                !followLink && std::filesystem::is_symlink(hostfile::FsPath(path), error);
            return skip(link
                            ? "not read: a symbolic link (git does not follow one either)"
                            : "not read: not a regular file");
        }
        case hostfile::OpenStatus::opened:
            break;
        default:
            return skip(std::string("not read: ") +
                        std::strerror(openError != 0 ? openError : EIO));
    }
    // One byte more than allowed tells a file that is too large, whatever
    // its size says (it may grow while it is read).
    std::string text(kMaxIgnoreFileBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        errno = 0;
        // A read may give fewer bytes than asked, so each one continues at offset `got` until 0
        // marks the end. An interrupted read is repeated.
        const long read = hostfile::ReadAt(fd, text.data() + got, text.size() - got, got);
        if (read == 0) break;
        if (read < 0) {
            if (errno == EINTR) continue;
            return skip(std::string("not read: ") + std::strerror(errno != 0 ? errno : EIO));
        }
        got += static_cast<std::size_t>(read);
    }
    // The buffer holds 1048577 bytes, so exactly 1048576 pass and one more is refused. The file is
    // then dropped whole, not cut, as a cut could split a pattern.
    if (got > kMaxIgnoreFileBytes) return skip("not read: larger than 1 MiB");
    text.resize(got);
    return text;
}

bool GitWildMatch(std::string_view pattern, std::string_view path) {
    return Match(pattern, 0, path, 0);
}

GitIgnoreFile::GitIgnoreFile(std::string base, std::string_view text) : m_base(std::move(base)) {
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        // With no line feed at the end this goes one past the size, which ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Trailing blanks go, unless a backslash keeps the last of them.
        while (!line.empty() && line.back() == ' ' &&
               !(line.size() >= 2 && line[line.size() - 2] == '\\'))
            line.pop_back();
        Pattern pattern;
        // A line of blanks is empty by now. Reading line[0] then gives the string's closing NUL,
        // and the line falls through to the empty test below.
        if (line[0] == '!') {
            pattern.negated = true;
            line.erase(0, 1);
        }
        // Must come before the search for '/': "build/" is a folder's name at any depth, not an
        // anchored pattern, whereas "/build" and "doc/x" are anchored.
        if (!line.empty() && line.back() == '/') {
            pattern.foldersOnly = true;
            line.pop_back();
        }
        if (line.find('/') != std::string::npos) {
            pattern.anchored = true;
            if (line[0] == '/') line.erase(0, 1);
        }
        // "**/name" matches name in every folder, as "name" does.
        if (pattern.anchored && line.starts_with("**/") && line.find('/', 3) == std::string::npos) {
            line.erase(0, 3);
            pattern.anchored = false;
        }
        if (line.empty()) continue;
        constexpr std::string_view kWildcards = "*?[\\";
        pattern.literalPrefix = std::min(line.find_first_of(kWildcards), line.size());
        if (pattern.literalPrefix == line.size())
            pattern.form = Form::literal;
        else if (!pattern.anchored && line[0] == '*' &&
                 line.find_first_of(kWildcards, 1) == std::string::npos)
            pattern.form = Form::suffix;
        pattern.glob = std::move(line);
        m_patterns.push_back(std::move(pattern));
    }
}

int GitIgnoreFile::Decide(std::string_view path, std::string_view name, bool isFolder) const {
    // The file has no say outside its own folder. With base "src/", the path "src/a/b.c" is
    // matched as "a/b.c".
    if (!path.starts_with(m_base)) return 0;
    const std::string_view below = path.substr(m_base.size());
    // Backwards, so that the first hit is the last matching pattern: "*.log" followed by "!a.log"
    // gives -1 for a.log.
    for (auto it = m_patterns.rbegin(); it != m_patterns.rend(); ++it) {
        if (it->foldersOnly && !isFolder) continue;
        if (Matches(*it, it->anchored ? below : name)) return it->negated ? -1 : 1;
    }
    return 0;
}

bool GitIgnoreFile::Matches(const Pattern& pattern, std::string_view text) {
    const std::string_view glob = pattern.glob;
    switch (pattern.form) {
        case Form::literal:
            return text == glob;
        case Form::suffix:
            // Only a name is matched so: the '*' has no '/' to stop at.
            return text.ends_with(glob.substr(1));
        case Form::glob:
            break;
    }
    // The prefix holds no wildcard, so a plain comparison rejects most candidates before the
    // recursive match.
    return text.starts_with(glob.substr(0, pattern.literalPrefix)) && GitWildMatch(glob, text);
}

std::string GitExcludesFile(const std::string& gitDir, const SkippedIgnoreFile& skipped) {
    std::string excludes;
    // The files are read from lowest to highest precedence, since each setting overwrites the one
    // before. Reordering these calls changes which one wins.
    ReadExcludesSetting("/etc/gitconfig", excludes, skipped);
    const std::string configHome = ConfigHome();
    if (!configHome.empty()) ReadExcludesSetting(configHome + "/git/config", excludes, skipped);
    const std::string home = Home();
    if (!home.empty()) ReadExcludesSetting(home + "/.gitconfig", excludes, skipped);
    if (!gitDir.empty()) ReadExcludesSetting(gitDir + "/config", excludes, skipped);
    // Used only when no file set a value. The default need not exist; reading it then gives no
    // patterns.
    if (excludes.empty() && !configHome.empty()) excludes = configHome + "/git/ignore";
    return excludes;
}

GitIgnoreRules GitIgnoreRules::Below(std::string base, std::string_view text) const {
    GitIgnoreFile file(std::move(base), text);
    if (file.Empty()) return *this;
    // Copies two shared pointers, not the patterns. The new layer points at the old nearest one,
    // so these rules stay as they were.
    GitIgnoreRules below = *this;
    below.m_nearest = std::make_shared<const Layer>(Layer{std::move(file), m_nearest});
    return below;
}

bool GitIgnoreRules::Ignored(std::string_view relative, std::string_view name,
                             bool isFolder) const {
    // Holds for a file or folder of this name, and no negated pattern can bring it back.
    if (name == ".git") return true;
    for (const Layer* layer = m_nearest.get(); layer != nullptr; layer = layer->above.get()) {
        // A decision of -1 ends the search too: "!a.log" in a nearer file keeps a.log although a
        // file above ignores "*.log".
        if (const int decision = layer->file.Decide(relative, name, isFolder)) return decision > 0;
    }
    if (m_global) {
        for (auto it = m_global->rbegin(); it != m_global->rend(); ++it) {
            if (const int decision = it->Decide(relative, name, isFolder)) return decision > 0;
        }
    }
    return false;
}

GitIgnoreStack::GitIgnoreStack(const std::string& folder, SkippedIgnoreFile skipped)
    : m_skipped(std::move(skipped)) {
    // Normalised first because the search climbs by parent_path, and the parent of "/x/a/.." would
    // be "/x/a".
    const std::filesystem::path listed = hostfile::LexicalPath(folder).lexically_normal();
    std::filesystem::path top;
    std::filesystem::path gitDir;
    const bool inRepository = FindRepository(listed, top, gitDir, m_skipped);
    const std::string excludes =
        GitExcludesFile(inRepository ? Utf8Of(gitDir) : std::string(), m_skipped);
    std::vector<GitIgnoreFile> global;
    // git follows links to the excludes file and to info/exclude.
    if (!excludes.empty()) global.emplace_back("", ReadIgnoreFile(excludes, true, m_skipped));
    GitIgnoreRules above;
    if (inRepository) {
        global.emplace_back("",
                            ReadIgnoreFile(Utf8Of(gitDir / "info" / "exclude"), true, m_skipped));
        // The folders from the top down to the listed folder's parent.
        std::filesystem::path at = top;
        std::string relative;
        // Each file is read before stepping down, so the listed folder's own is left to Enter.
        // With top "/r" and "/r/a/b" listed, it reads "/r/.gitignore" with base "" and
        // "/r/a/.gitignore" with base "a/", and the prefix ends as "a/b/".
        for (const auto& part : listed.lexically_relative(top)) {
            if (part.empty() || part == ".") continue;
            above =
                above.Below(relative, ReadIgnoreFile(Utf8Of(at / ".gitignore"), false, m_skipped));
            at /= part;
            relative += Utf8Of(part) + "/";
        }
        m_rootPrefix = relative;
    }
    // Layers do not hold the global list, so setting it once on the finished rules is enough;
    // later rules copy the pointer.
    above.m_global = std::make_shared<const std::vector<GitIgnoreFile>>(std::move(global));
    m_stack.push_back(std::move(above));
}

void GitIgnoreStack::Enter(const std::string& folderPath, const std::string& relative,
                           bool hasIgnoreFile) {
    // Rules are pushed even without an ignore file, so that each Enter has one Leave to undo it.
    if (!hasIgnoreFile) {
        m_stack.push_back(m_stack.back());
        return;
    }
    std::string path = folderPath;
    if (path.empty() || path.back() != '/') path += '/';
    path += ".gitignore";
    m_stack.push_back(m_stack.back().Below(relative, ReadIgnoreFile(path, false, m_skipped)));
}

void GitIgnoreStack::AddGivenFile(std::string_view text) {
    GitIgnoreRules& above = m_stack.front();
    // The list is shared and const, so it is copied, extended and swapped in. Only the bottom
    // rules get the new one; rules already copied from them keep the old. Appended last, the file
    // is asked first among the global ones.
    auto global = std::make_shared<std::vector<GitIgnoreFile>>(*above.m_global);
    global->emplace_back(m_rootPrefix, text);
    above.m_global = std::move(global);
}

void GitIgnoreStack::Leave() {
    // The bottom rules stay whatever the calls, as Ignored and Current read the back of the stack.
    if (m_stack.size() > 1) m_stack.pop_back();
}

bool GitIgnoreStack::Ignored(std::string_view relative, std::string_view name,
                             bool isFolder) const {
    return m_stack.back().Ignored(relative, name, isFolder);
}

}  // namespace folvex
