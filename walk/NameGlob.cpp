#include "walk/NameGlob.h"

namespace folvex {

namespace {

char Fold(char c, bool ignoreCase) {
    return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches the set that starts after '[' at `pattern`; sets `length` to the
// bytes of the set including its ']'. False with length 0 when the set has
// no closing ']'.
bool SetMatches(std::string_view pattern, char c, bool ignoreCase, std::size_t& length) {
    std::size_t i = 0;
    const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negate) ++i;
    bool found = false;
    // A ']' right after the opening is a member.
    for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        char low = pattern[i];
        if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
        ++i;
        char high = low;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            high = pattern[i + 1];
            i += 2;
        }
        // Without case, a letter matches when either of its forms is in
        // the range ("[A-Z]" takes 'q').
        const auto inRange = [&](char x) {
            const auto u = static_cast<unsigned char>(x);
            return u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high);
        };
        if (inRange(c) || (ignoreCase && (inRange(Fold(c, true)) || inRange(Upper(c))))) {
            found = true;
        }
    }
    if (i >= pattern.size()) {
        length = 0;
        return false;
    }
    length = i + 1;
    return found != negate;
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view name, bool ignoreCase) {
    // Iterative matching with one backtrack point for the last '*': linear
    // in practice, no recursion on long names.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                starP = ++p;
                starN = n;
                continue;
            }
            if (pc == '?') {
                ++p;
                ++n;
                continue;
            }
            if (pc == '[') {
                std::size_t length = 0;
                const bool in = SetMatches(pattern.substr(p + 1), name[n], ignoreCase, length);
                if (length != 0) {
                    if (in) {
                        p += 1 + length;
                        ++n;
                        continue;
                    }
                } else if (name[n] == '[') {
                    ++p;
                    ++n;
                    continue;
                }
            } else {
                std::size_t at = p;
                if (pc == '\\' && p + 1 < pattern.size()) ++at;
                if (Fold(pattern[at], ignoreCase) == Fold(name[n], ignoreCase)) {
                    p = at + 1;
                    ++n;
                    continue;
                }
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

GlobList::GlobList(std::string_view globs, bool ignoreCase) : m_ignoreCase(ignoreCase) {
    while (!globs.empty()) {
        const auto bar = globs.find('|');
        const std::string_view glob = globs.substr(0, bar);
        if (!glob.empty()) m_globs.emplace_back(glob);
        if (bar == std::string_view::npos) break;
        globs.remove_prefix(bar + 1);
    }
}

bool GlobList::Matches(std::string_view name) const {
    for (const std::string& glob : m_globs) {
        if (GlobMatches(glob, name, m_ignoreCase)) return true;
    }
    return false;
}

}  // namespace folvex
