#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileFind.h"

namespace folvex {

// The folders of folvex-list --fromfile: each "folder" of the walk is a
// file of paths, one a line (as find prints them), drawn as the tree they
// make. Read whole before the walk, as tree does.
//
// A line is split at '/': empty and "." components are dropped, ".." goes
// back one (at the top it stays there, as "/.." is "/"), and a leading '/'
// is dropped, so absolute and relative paths meet in one tree. A path that
// ends in '/' names a folder, as does every path with others below it;
// the rest are files. Duplicates are one entry. An empty line is skipped,
// one CR before the line feed is dropped; a line feed always ends a path,
// so no name holds one, and a line with a NUL byte is refused. With
// `links` (--fflinks) a line "NAME -> TARGET" is the entry NAME (a folder
// when TARGET ends in '/'). Entries come in the enumeration's name order;
// ReadPositionAt gives the order of their first line (-U).
class FromFileSource final : public FolderSource {
  public:
    explicit FromFileSource(bool links = false);
    ~FromFileSource() override;

    // Reads the paths of `operand` ("-" or "." is standard input); false,
    // with `error` one line of why, when it cannot be read or holds a line
    // no path can be.
    bool Read(const std::string& operand, std::string& error);
    // The same from an open stream, named `operand` for FindFile.
    bool Read(const std::string& operand, std::FILE* in, std::string& error);
    // The same from any stream of bytes: `readSome` fills up to `size`
    // bytes and says how many, 0 at the end; `failed` tells a read error.
    bool Read(const std::string& operand,
              const std::function<std::size_t(char* buffer, std::size_t size)>& readSome,
              const std::function<bool()>& failed, std::string& error);

    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override;
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override;

    struct Node;

  private:
    bool AddLine(Node& root, std::string line, std::size_t lineNumber, std::string& error);

    bool m_links;
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> m_roots;
    std::size_t m_seen = 0;
};

}  // namespace folvex
