/*
 * Adds .info comments to the entries on their way to another writer. InfoFile turns a file's text
 * into patterns that point at shared comments. InfoWriter follows the walk through Begin, Entry
 * and LeaveFolder, keeping one level per open folder, and looks for a comment from the innermost
 * level outwards. It relies on one LeaveFolder for each entered folder.
 */
#include "walk/InfoFiles.h"

#include "platform/HostPath.h"
#include "walk/GitIgnore.h"
#include "walk/TextFileRead.h"

namespace folvex {

// Patterns wait until a comment comes: for "a", "b", TAB "x", TAB "y", both patterns get the one
// comment "x\ny".
InfoFile::InfoFile(std::string_view text) {
    bool inComment = false;
    std::size_t firstWaiting = 0;  // the patterns from here on share the next comment
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] == '\t') {
            line.remove_prefix(1);
            // Also drops a TAB line that a blank line or remark cuts off from its comment.
            if (firstWaiting == m_patterns.size() && !inComment) continue;  // no pattern before
            if (!inComment) {
                m_comments.emplace_back(line);
                for (std::size_t i = firstWaiting; i < m_patterns.size(); ++i)
                    m_patterns[i].comment = m_comments.size() - 1;
                firstWaiting = m_patterns.size();
                inComment = true;
            } else {
                m_comments.back() += '\n';
                m_comments.back() += line;
            }
            continue;
        }
        // Ends the comment but not the wait: patterns still without one keep waiting across blank
        // lines and remarks.
        inComment = false;
        if (line.empty() || line[0] == '#') continue;
        // The 0 is a placeholder until a comment arrives; patterns that never get one are cut off
        // at the end.
        m_patterns.push_back({std::string(line), 0});
    }
    // Patterns at the end with no comment after them say nothing.
    m_patterns.resize(firstWaiting);
}

std::optional<std::string_view> InfoFile::Comment(std::string_view relative) const {
    for (const Pattern& pattern : m_patterns) {
        // The whole path must match, so "*.c" matches "a.c" but not "src/a.c". The view returned
        // lasts only as long as this object.
        if (GitWildMatch(pattern.glob, relative)) return m_comments[pattern.comment];
    }
    return std::nullopt;
}

InfoWriter::InfoWriter(std::unique_ptr<ListOutput> writer, bool readFolders,
                       std::optional<std::string> listedFolderText)
    : m_writer(std::move(writer)), m_readFolders(readFolders) {
    if (listedFolderText) m_given.emplace(*listedFolderText);
}

void InfoWriter::EnterFolder() {
    // m_disk and m_relative must already name the new folder, as their lengths are what
    // LeaveFolder cuts back to.
    Level level{nullptr, m_relative.size(), m_disk.size()};
    if (m_readFolders) {
        std::string text;
        std::string error;
        std::string path = m_disk;
        if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
        path += ".info";
        if (ReadSmallTextFile(path, text, error)) {
            auto file = std::make_unique<InfoFile>(text);
            if (!file->Empty()) level.file = std::move(file);
        }
    }
    m_levels.push_back(std::move(level));
}

void InfoWriter::Begin(const ListRoot& root) {
    m_levels.clear();
    m_disk = root.fullPath;
    m_relative.clear();
    EnterFolder();
    m_writer->Begin(root);
}

void InfoWriter::Entry(const ListEntry& entry) {
    std::optional<std::string_view> comment;
    for (std::size_t i = m_levels.size(); i-- > 0 && !comment;) {
        const Level& level = m_levels[i];
        const bool given = i == 0 && m_given;
        if (level.file == nullptr && !given) continue;
        // Makes the path relative to that level's folder: in "a/b/", the level of "a/" starts at 2
        // and sees "b/" plus the name.
        m_path.assign(m_relative, level.relativeStart, std::string::npos);
        m_path += entry.name;
        if (level.file != nullptr) comment = level.file->Comment(m_path);
        if (!comment && given) comment = m_given->Comment(m_path);
    }
    ListEntry withInfo = entry;
    if (comment) withInfo.info = *comment;
    m_writer->Entry(withInfo);
    // Done after the entry is passed on, because a folder's own comment comes from the levels
    // above it, not from the .info file inside it.
    if (entry.isFolder && entry.entered) {
        if (m_disk.empty() || m_disk.back() != kPathSeparator) m_disk += kPathSeparator;
        m_disk += entry.name;
        m_relative += entry.name;
        m_relative += '/';
        EnterFolder();
    }
}

void InfoWriter::LeaveFolder(int depth) {
    if (m_levels.size() > 1) {
        m_levels.pop_back();
        // The lengths are those of the parent, now last: "a/b/" is cut back to "a/". The listed
        // folder's level is never popped.
        m_relative.resize(m_levels.back().relativeStart);
        m_disk.resize(m_levels.back().diskLength);
    }
    m_writer->LeaveFolder(depth);
}

void InfoWriter::End(const WalkProgress& counts) { m_writer->End(counts); }

}  // namespace folvex
