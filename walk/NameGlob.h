#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folvex {

// A test on entry names (globs of -I and -P).
class NameMatcher {
  public:
    virtual ~NameMatcher() = default;
    virtual bool Matches(std::string_view name) const = 0;
};

// Whether a name matches one shell glob: '*' any run of bytes, '?' one
// byte, "[abc]", "[a-z]" and "[!x]" (or "[^x]") one byte of a set, '\'
// takes the next byte literally. A '[' without its ']' is an ordinary byte.
// With ignoreCase, ASCII letters match without regard to case.
bool GlobMatches(std::string_view pattern, std::string_view name, bool ignoreCase);

// Globs given as one text separated by '|' ("*.o|build|.git"), as -I and -P
// take them; empty globs are dropped. Matches a name that one glob matches.
class GlobList : public NameMatcher {
  public:
    GlobList(std::string_view globs, bool ignoreCase);
    bool Matches(std::string_view name) const override;
    bool IsEmpty() const { return m_globs.empty(); }

  private:
    std::vector<std::string> m_globs;
    bool m_ignoreCase;
};

}  // namespace folvex
