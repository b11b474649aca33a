/*
 * Wraps another list writer and gives it each entry with bracketed details and a kind mark added.
 * Entry hands entries straight on while no sum is waited for. Once a folder's sum has to wait,
 * that folder and what follows in it are held in m_held, with their text in m_heldText, until
 * LeaveFolder closes the outermost waiting folder and PassHeldOn replays them in order. For lines
 * made ahead, AppendEntry works from the entry's own status instead of this state.
 */
#include "writers/TextDetailsWriter.h"

#include "platform/FileFind.h"

namespace folvex {

TextDetailsWriter::TextDetailsWriter(std::unique_ptr<ListOutput> textWriter,
                                     EntryDetailOptions options, EntryStatusSource* statusSource)
    : m_text(std::move(textWriter)), m_details(std::move(options), statusSource) {}

namespace {

// width is a minimum in bytes: a longer text is written whole and shifts what follows.
void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right) {
    if (right && text.size() < width) out.append(width - text.size(), ' ');
    out += text;
    if (!right && text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

void TextDetailsWriter::AppendBrackets(std::string& out) {
    if (!m_details.Options().Brackets()) return;
    // Time() is read only for a known status; otherwise the overload gets an empty view and writes
    // "?" where a time is asked for.
    const bool time = m_details.Options().time && m_details.Known();
    AppendBrackets(out, m_details.Current(), m_details.Size(), m_details.GetSizeState(),
                   time ? std::string_view(m_details.Time()) : std::string_view());
}

// tree's fields and widths, in tree's order: inode, device, permissions,
// user, group, size, time; "?" for each fact the host did not tell.
void TextDetailsWriter::AppendBrackets(std::string& out, const EntryStatus& status,
                                       std::uint64_t size, SizeState sizeState,
                                       std::string_view time) const {
    const EntryDetailOptions& options = m_details.Options();
    if (!options.Brackets()) return;
    const bool known = status.known;
    bool first = true;
    // Puts the blank before each field but the first, so any choice of options is separated alike:
    // inode 42 and user ann give "[     42 ann     ]".
    const auto field = [&out, &first](std::string_view text, std::size_t width, bool right) {
        if (!first) out += ' ';
        first = false;
        AppendPadded(out, text, width, right);
    };
    out += '[';
    if (options.inode) field(known ? std::to_string(status.inode) : "?", 7, true);
    if (options.device) field(known ? std::to_string(status.device) : "?", 3, true);
    if (options.permissions) field(known ? PermissionText(status.mode) : "?", 10, false);
    if (options.user) field(known ? status.user : "?", 8, false);
    if (options.group) field(known ? status.group : "?", 8, false);
    if (options.Sizes()) {
        if (!first) out += ' ';
        first = false;
        AppendSizeField(out, size, options.human, sizeState, options.si);
    }
    if (options.time) field(known ? time : std::string_view("?"), 0, false);
    out += "]  ";
}

// Reads m_details.Current(), so m_details.Entry must have run for this entry. A null character
// stands for no mark.
char TextDetailsWriter::Mark(const ListEntry& entry) const {
    return m_details.Options().kindMark ? KindMark(m_details.Current().mode, entry.isFolder) : '\0';
}

void TextDetailsWriter::Begin(const ListRoot& root) {
    m_details.Begin(root);
    m_heldText.clear();
    m_held.clear();
    m_waiting.clear();
    m_text->Begin(root);
    // Asked after the wrapped writer's Begin and kept for this list. The Append methods below call
    // through it unchecked, so they may be used only while LinesAhead() is not null.
    m_textAhead = m_text->LinesAhead();
}

const AheadLines* TextDetailsWriter::LinesAhead() const {
    return m_textAhead != nullptr && m_details.Ahead() ? this : nullptr;
}

void TextDetailsWriter::PutLines(std::string_view lines) { m_text->PutLines(lines); }

void TextDetailsWriter::StatusNotRead(const std::string& path, int osError) {
    m_details.NotRead(path, osError);
}

bool TextDetailsWriter::Statuses() const { return m_details.Options().Any(); }

void TextDetailsWriter::AppendPrefixGroup(std::string& out, bool isLast) const {
    m_textAhead->AppendPrefixGroup(out, isLast);
}

void TextDetailsWriter::AppendEntry(std::string& out, std::string_view prefix,
                                    const AheadEntry& entry) const {
    const EntryStatus status = m_details.AheadStatus(entry.status);
    std::string brackets;
    AppendBrackets(brackets, status, status.size, EntryDetails::StateOf(status),
                   m_details.Options().time ? m_details.AheadTime(status) : std::string_view());
    AheadEntry withBrackets = entry;
    withBrackets.details = brackets;
    if (m_details.Options().kindMark) withBrackets.mark = KindMark(status.mode, entry.isFolder);
    m_textAhead->AppendEntry(out, prefix, withBrackets);
}

void TextDetailsWriter::AppendEntryEnd(std::string& out, const AheadEntry& entry) const {
    m_textAhead->AppendEntryEnd(out, entry);
}

void TextDetailsWriter::Entry(const ListEntry& entry) {
    const bool sumWaits = m_details.Entry(entry);
    // An entry whose own details are known is still held while a folder waits, or its line would
    // come before that folder's.
    if (!sumWaits && m_waiting.empty()) {
        m_brackets.clear();
        AppendBrackets(m_brackets);
        ListEntry withBrackets = entry;
        withBrackets.details = m_brackets;
        withBrackets.mark = Mark(entry);
        m_text->Entry(withBrackets);
        return;
    }
    // Offsets into m_heldText are kept instead of views, because the string may move its memory as
    // it grows.
    Held held{static_cast<std::uint32_t>(entry.name.size()),
              0,
              m_heldText.size(),
              0,
              entry.depth,
              entry.isFolder,
              entry.isLast,
              entry.entered,
              false,
              Mark(entry)};
    m_heldText += entry.name;
    if (sumWaits) {
        m_waiting.push_back(m_held.size());
    } else {
        held.detailsOffset = m_heldText.size();
        AppendBrackets(m_heldText);
        held.detailsLength = static_cast<std::uint32_t>(m_heldText.size() - held.detailsOffset);
    }
    m_held.push_back(held);
}

void TextDetailsWriter::LeaveFolder(int depth) {
    // Steps m_details back to the folder being left, so the brackets below show its finished sum.
    m_details.LeaveFolder();
    if (m_waiting.empty()) {
        m_text->LeaveFolder(depth);
        return;
    }
    // The last waiting folder is taken as the one being left, so every folder entered below a
    // waiting one must wait too. The reference is used up before the push_back below, which may
    // move m_held's memory.
    Held& folder = m_held[m_waiting.back()];
    m_waiting.pop_back();
    folder.detailsOffset = m_heldText.size();
    AppendBrackets(m_heldText);
    folder.detailsLength = static_cast<std::uint32_t>(m_heldText.size() - folder.detailsOffset);
    // The leave is held at its place among the entries: for a waiting folder "a" with a file "b",
    // m_held is a, b, leave, and is replayed in that order.
    m_held.push_back(Held{0, 0, 0, 0, depth, false, false, false, true, '\0'});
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
        // The names and details passed on are views into m_heldText, so it must stay unchanged
        // until the loop is done and is cleared only then.
        const std::string_view text = m_heldText;
        ListEntry entry{text.substr(held.nameOffset, held.nameLength),
                        passedOn,
                        held.isFolder,
                        held.depth,
                        held.isLast,
                        held.entered,
                        text.substr(held.detailsOffset, held.detailsLength)};
        entry.mark = held.mark;
        m_text->Entry(entry);
    }
    m_held.clear();
    m_heldText.clear();
}

void TextDetailsWriter::End(const WalkProgress& counts) {
    m_details.End();
    m_text->End(counts);
}

}  // namespace folvex
