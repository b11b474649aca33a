#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "listing/ListOutput.h"
#include "writers/EntryDetails.h"

namespace folvex {

// Sits in front of the text list writer and gives each entry tree's
// brackets of inode, device, permissions, owner, size and time, as asked,
// "[drwxr-xr-x root            4096 2024-03-05T09:07:00+01:00]  ", which
// the text writer puts between the glyph and the name (before the glyphs
// with --metafirst), and -F's mark after the name.
//
// With --du a folder's line comes before the entries that make up its sum:
// the entries from a folder's line to its end are held back (names and
// brackets in one buffer) until the walk leaves it, then passed on in
// order. Without --du nothing is held, and the lines may be made ahead
// when the text writer's may: each with its brackets, from the status its
// folder's read asked.
class TextDetailsWriter final : public ListOutput, private AheadLines {
  public:
    TextDetailsWriter(std::unique_ptr<ListOutput> textWriter, EntryDetailOptions options,
                      EntryStatusSource* statusSource);

    void Begin(const ListRoot& root) override;
    void Entry(const ListEntry& entry) override;
    void LeaveFolder(int depth) override;
    void End(const WalkProgress& counts) override;
    const AheadLines* LinesAhead() const override;
    void PutLines(std::string_view lines) override;
    void StatusNotRead(const std::string& path, int osError) override;

  private:
    struct Held {
        std::uint32_t nameLength;
        std::uint32_t detailsLength;
        std::size_t nameOffset;
        std::size_t detailsOffset;
        int depth;
        bool isFolder;
        bool isLast;
        bool entered;
        bool leave;  // a LeaveFolder(depth), not an entry
        char mark;
    };

    void AppendPrefixGroup(std::string& out, bool isLast) const override;
    bool Statuses() const override;
    void AppendEntry(std::string& out, std::string_view prefix,
                     const AheadEntry& entry) const override;
    void AppendEntryEnd(std::string& out, const AheadEntry& entry) const override;

    void AppendBrackets(std::string& out);
    // The brackets of an entry with `status`, whose size is `size`.
    void AppendBrackets(std::string& out, const EntryStatus& status, std::uint64_t size,
                        SizeState sizeState, std::string_view time) const;
    char Mark(const ListEntry& entry) const;
    void PassHeldOn();

    std::unique_ptr<ListOutput> m_text;
    // The text writer's lines made ahead, as it tells them after Begin.
    const AheadLines* m_textAhead = nullptr;
    EntryDetails m_details;
    std::string m_brackets;
    std::string m_heldText;
    std::vector<Held> m_held;
    std::vector<std::size_t> m_waiting;  // held folders whose sums are not known yet
};

}  // namespace folvex
