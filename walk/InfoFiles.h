#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/ListOutput.h"

namespace folvex {

// One of tree's .info files: lines of wild-card patterns (git's globs: '*'
// and '?' stop at '/'), each followed by, or sharing with the patterns
// after it, the comment of the TAB-indented lines below them; lines that
// begin with '#' are remarks. A pattern matches an entry's path from the
// folder that holds the file; the first pattern that matches gives the
// comment.
class InfoFile {
  public:
    explicit InfoFile(std::string_view text);
    // The comment for `relative` (the entry's path from the file's folder),
    // its lines joined with '\n'; nothing when no pattern matches.
    std::optional<std::string_view> Comment(std::string_view relative) const;
    bool Empty() const { return m_patterns.empty(); }

  private:
    struct Pattern {
        std::string glob;
        std::size_t comment;  // index into m_comments
    };
    std::vector<Pattern> m_patterns;
    std::vector<std::string> m_comments;
};

// Sits in front of a writer and gives each entry its .info comment
// (ListEntry::info): the .info file of the folder the entry is in first,
// then those of the folders above it up to the listed folder, whose
// comments then come from `listedFolderText` (--infofile) when given and
// from its own .info file otherwise too. Folders' .info files are read
// (regular files of at most 1 MiB; others are passed over) only when
// `readFolders`.
class InfoWriter final : public ListOutput {
  public:
    InfoWriter(std::unique_ptr<ListOutput> writer, bool readFolders,
               std::optional<std::string> listedFolderText);

    void Begin(const ListRoot& root) override;
    void Entry(const ListEntry& entry) override;
    void LeaveFolder(int depth) override;
    void End(const WalkProgress& counts) override;

  private:
    struct Level {
        std::unique_ptr<InfoFile> file;
        std::size_t relativeStart;  // m_relative's length in this folder
        std::size_t diskLength;     // m_disk's length for this folder
    };
    void EnterFolder();

    std::unique_ptr<ListOutput> m_writer;
    bool m_readFolders;
    std::optional<InfoFile> m_given;
    std::vector<Level> m_levels;  // the listed folder first
    std::string m_disk;           // the current folder on disk
    std::string m_relative;       // the current folder from the listed one: "" or ending in '/'
    std::string m_path;           // reused for each entry's path
};

}  // namespace folvex
