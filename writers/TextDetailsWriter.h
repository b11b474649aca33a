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
// order. Without --du nothing is held.
class TextDetailsWriter final : public ListOutput {
  public:
    TextDetailsWriter(std::unique_ptr<ListOutput> textWriter, EntryDetailOptions options,
                      EntryStatusSource* statusSource);

    void Begin(const ListRoot& root) override;
    void Entry(const ListEntry& entry) override;
    void LeaveFolder(int depth) override;
    void End(const WalkProgress& counts) override;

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

    void AppendBrackets(std::string& out);
    char Mark(const ListEntry& entry) const;
    void PassHeldOn();

    std::unique_ptr<ListOutput> m_text;
    EntryDetails m_details;
    std::string m_brackets;
    std::string m_heldText;
    std::vector<Held> m_held;
    std::vector<std::size_t> m_waiting;  // held folders whose sums are not known yet
};

}  // namespace folvex
