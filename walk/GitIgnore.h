#pragma once

// The choices of git's ignore files, read without git.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folvex {

// Matches a glob of git's ignore files against a path: '*' and '?' stop at
// '/', "**" between slashes (or at either end) spans folders, [...] is a
// class ('!' or '^' negates it), '\' takes the next character literally.
bool GitWildMatch(std::string_view pattern, std::string_view path);

// The patterns of one ignore file, each kept with the folder it applies to.
class GitIgnoreFile {
  public:
    // `base` is the folder of the file relative to the repository's top
    // ("" for the top itself, else ending in '/').
    GitIgnoreFile(std::string base, std::string_view text);

    // Whether the file decides about `path` (relative to the top, without a
    // trailing '/'): 1 ignored, -1 kept by a negated pattern, 0 no pattern
    // matches. The last matching pattern decides.
    int Decide(std::string_view path, std::string_view name, bool isFolder) const;
    bool Empty() const { return m_patterns.empty(); }

  private:
    // How a pattern is matched: most are a name ("Makefile") or a name's
    // end ("*.log"), which need no glob matching for each entry.
    enum class Form { literal, suffix, glob };
    struct Pattern {
        std::string glob;
        bool negated = false;
        bool foldersOnly = false;
        bool anchored = false;  // held a '/' other than a trailing one
        Form form = Form::glob;
        // The glob's start before its first wildcard: a path that does not
        // begin with it cannot match.
        std::size_t literalPrefix = 0;
    };
    static bool Matches(const Pattern& pattern, std::string_view text);
    std::string m_base;
    std::vector<Pattern> m_patterns;
};

// An ignore file or git configuration file larger than this is not read:
// memory stays small whatever a repository holds.
inline constexpr std::size_t kMaxIgnoreFileBytes = std::size_t{1} << 20;

// Told each ignore or configuration file that is there but not read: its
// path and why ("a symbolic link", "not a regular file", ...).
using SkippedIgnoreFile = std::function<void(const std::string& path, const std::string& why)>;

// The text of an ignore or configuration file: a regular file (not a link,
// unless `followLink`, as git reads a .gitignore of the work tree only so)
// of at most kMaxIgnoreFileBytes. Empty when it is missing; empty, and told
// to `skipped`, when it is something else or cannot be read.
std::string ReadIgnoreFile(const std::string& path, bool followLink,
                           const SkippedIgnoreFile& skipped);

// The ignore rules in force in one folder: the .gitignore files of the
// folders from the repository's top down to it, nearest first, then the
// given files and the excludes. Never changed once made: the rules of a
// folder below are new rules that share these, so that folders read on
// several threads at once each hold their own and share their ancestors'.
class GitIgnoreRules {
  public:
    // These rules with the ignore file of a folder below joined, nearest:
    // `base` is that folder's path from the top ending in '/', `text` its
    // file's. These rules themselves when the text holds no pattern.
    GitIgnoreRules Below(std::string base, std::string_view text) const;

    // Whether git ignores the entry `relative` (its path from the top, no
    // trailing '/'), whose own name is `name`.
    bool Ignored(std::string_view relative, std::string_view name, bool isFolder) const;

  private:
    friend class GitIgnoreStack;
    struct Layer {
        GitIgnoreFile file;
        std::shared_ptr<const Layer> above;
    };
    std::shared_ptr<const Layer> m_nearest;
    std::shared_ptr<const std::vector<GitIgnoreFile>> m_global;  // lowest precedence first
};

// The ignore rules in force during one walk: the user's excludes file, the
// repository's info/exclude and a stack of .gitignore files, one per folder
// on the walk's current path. Paths are relative to the repository's top;
// outside a repository, to the listed folder.
class GitIgnoreStack {
  public:
    // Finds the repository of `folder` (an absolute path) and reads the
    // excludes, and the .gitignore files of the folders above `folder` up
    // to the top.
    // Ignore files that are not read are told to `skipped`.
    explicit GitIgnoreStack(const std::string& folder, SkippedIgnoreFile skipped = {});

    // The path of `folder`'s entries' parent relative to the top: "" or
    // ending in '/'.
    const std::string& RootPrefix() const { return m_rootPrefix; }

    // Entering a folder: its .gitignore (when hasIgnoreFile) joins the
    // stack until Leave. `folderPath` is the folder on disk, `relative` its
    // path from the top ending in '/'.
    void Enter(const std::string& folderPath, const std::string& relative, bool hasIgnoreFile);
    void Leave();

    // --gitfile: the text of an ignore file whose patterns are relative to
    // the listed folder; below every .gitignore, above the excludes and the
    // files given before it. Given before the first Enter.
    void AddGivenFile(std::string_view text);

    // Whether git ignores the entry `relative` (no trailing '/').
    bool Ignored(std::string_view relative, std::string_view name, bool isFolder) const;

    // The rules in force in the folder entered last (before the first
    // Enter: above the listed folder), to be held beyond the stack's life.
    const GitIgnoreRules& Current() const { return m_stack.back(); }

  private:
    std::vector<GitIgnoreRules> m_stack;  // the rules above the listed folder first
    std::string m_rootPrefix;
    SkippedIgnoreFile m_skipped;
};

// The excludes file that git's configuration names (core.excludesFile in
// the user's and the repository's config), or git's default one; empty
// when there is none. `gitDir` may be empty.
std::string GitExcludesFile(const std::string& gitDir, const SkippedIgnoreFile& skipped = {});

}  // namespace folvex
