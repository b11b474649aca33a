/*
 * Puts brackets of size and time on each entry and forwards it to the text writer it owns. An
 * entry goes straight through while no folder sum is open; otherwise it joins a queue of entries
 * and leave marks whose text shares one buffer. Leaving a folder fills in its brackets, and
 * leaving the outermost waiting folder replays the queue in walk order.
 */
#include "listing/TextDetailsWriter.h"

#include "platform/FileFind.h"

namespace folvex {

TextDetailsWriter::TextDetailsWriter(std::unique_ptr<ListOutput> textWriter,
                                     EntryDetailOptions options, EntryStatusSource* statusSource)
    : m_text(std::move(textWriter)), m_details(std::move(options), statusSource) {}

// Formats whatever m_details describes at that moment, so it has to follow m_details.Entry or
// m_details.LeaveFolder directly.
void TextDetailsWriter::AppendBrackets(std::string& out) {
    const EntryDetailOptions& options = m_details.Options();
    out += '[';
    if (options.Sizes())
        AppendSizeField(out, m_details.Size(), options.human, m_details.GetSizeState());
    if (options.time) {
        if (options.Sizes()) out += ' ';
        out += m_details.Known() ? m_details.Time() : std::string_view("?");
    }
    out += "]  ";
}

void TextDetailsWriter::Begin(const ListRoot& root) {
    m_details.Begin(root);
    m_heldText.clear();
    m_held.clear();
    m_waiting.clear();
    m_text->Begin(root);
}

void TextDetailsWriter::Entry(const ListEntry& entry) {
    const bool sumWaits = m_details.Entry(entry);
    if (!sumWaits && m_waiting.empty()) {
        m_brackets.clear();
        AppendBrackets(m_brackets);
        ListEntry withBrackets = entry;
        withBrackets.details = m_brackets;
        m_text->Entry(withBrackets);
        return;
    }
    // Positions are kept as offsets, because m_heldText may move as it grows.
    Held held{static_cast<std::uint32_t>(entry.name.size()),
              0,
              m_heldText.size(),
              0,
              entry.depth,
              entry.isFolder,
              entry.isLast,
              entry.entered,
              false};
    m_heldText += entry.name;
    if (sumWaits) {
        // Taken before the push_back below, the size is the index this folder gets in m_held.
        m_waiting.push_back(m_held.size());
    } else {
        held.detailsOffset = m_heldText.size();
        AppendBrackets(m_heldText);
        held.detailsLength = static_cast<std::uint32_t>(m_heldText.size() - held.detailsOffset);
    }
    m_held.push_back(held);
}

void TextDetailsWriter::LeaveFolder(int depth) {
    m_details.LeaveFolder();
    if (m_waiting.empty()) {
        m_text->LeaveFolder(depth);
        return;
    }
    Held& folder = m_held[m_waiting.back()];
    m_waiting.pop_back();
    // The brackets land behind the text of everything below the folder. For folder a holding file
    // b the buffer reads: a, b, b's brackets, a's brackets.
    folder.detailsOffset = m_heldText.size();
    AppendBrackets(m_heldText);
    folder.detailsLength = static_cast<std::uint32_t>(m_heldText.size() - folder.detailsOffset);
    // This can reallocate m_held, so `folder` must not be used after it.
    m_held.push_back(Held{0, 0, 0, 0, depth, false, false, false, true});
    if (m_waiting.empty()) PassHeldOn();
}

void TextDetailsWriter::PassHeldOn() {
    // Held entries are passed on after their enumeration has moved on: the
    // text writer uses only what the entry itself says.
    const EmptyFileFind passedOn;
    for (const Held& held : m_held) {
        if (held.leave) {
            m_text->LeaveFolder(held.depth);
            continue;
        }
        const std::string_view text = m_heldText;
        m_text->Entry(ListEntry{text.substr(held.nameOffset, held.nameLength), passedOn,
                                held.isFolder, held.depth, held.isLast, held.entered,
                                text.substr(held.detailsOffset, held.detailsLength)});
    }
    m_held.clear();
    m_heldText.clear();
}

// Passes nothing held on: the queue is emptied by the LeaveFolder calls, which the walk makes for
// each folder it entered, also when it is stopped.
void TextDetailsWriter::End(const WalkProgress& counts) {
    m_details.End();
    m_text->End(counts);
}

}  // namespace folvex
