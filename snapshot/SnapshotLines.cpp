/*
 * Turns a block of a JSON snapshot's text into items, one line at a time, accepting only one
 * strict layout: two spaces per level, and no blanks between a member's key, colon and value.
 * ReadLines cuts the block at its newlines, ReadLine classes a line by its indent and first
 * character, and ReadEntry or ReadClose parses it through a LineReader into items of the
 * LineBlock. Follows then checks the line against the one before it. A refusal at any level makes
 * ReadLines return false with the block's known flag still unset, so the items gathered up to then
 * must not be used.
 */
#include "snapshot/SnapshotLines.h"

#include <cstring>
#include <string_view>

#include "walk/TreeWalk.h"

namespace folvex {
namespace snapshotlines {

// Accepts well-formed UTF-8 only: the lead byte fixes how many bytes follow and narrows the range
// of the second one, which is where overlong forms, surrogates and values past U+10FFFF show.
// Empty text passes.
bool IsUtf8(const char* text, std::size_t length) {
    // Bytes are compared as unsigned, since a plain char may be signed and 0xC2 would then be
    // negative.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = p + length;
    while (p < end) {
        // Eight bytes of ASCII at a time.
        std::uint64_t eight = 0;
        // The length is tested before the copy, so nothing past the end is read, and memcpy needs
        // no alignment. The mask is the same for each byte, so byte order does not matter. One
        // byte of 0x80 or above sends the loop to the single-byte steps below.
        if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080u) == 0)) {
            p += 8;
            continue;
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // After 0xE0 a second byte under 0xA0 would encode a value below U+0800, which fits in
            // two bytes.
            if (c == 0xE0) low = 0xA0;
            // 0xED followed by 0xA0 or more would be a surrogate, U+D800 to U+DFFF.
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            // After 0xF0 a second byte under 0x90 would encode a value that fits in three bytes.
            if (c == 0xF0) low = 0x90;
            // 0xF4 0x8F is the start of the last valid range, which ends at U+10FFFF.
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The lead byte itself counts in end - p, so a lone 0xC3 at the end gives 1 <= 1 and is
        // refused before p[1] is read.
        if (static_cast<std::size_t>(end - p) <= extra) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t i = 2; i <= extra; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += extra + 1;
    }
    return true;
}

// Returns nullptr for a name that may be used, otherwise a phrase that says what is wrong. A
// root's name is a path, so slashes, "." and ".." pass there and a longer limit holds; an entry
// below it must be a single path component.
const char* NameFault(const std::string& name, bool root) {
    if (name.find('\0') != std::string::npos) return "a name that holds a NUL byte";
    if (root) {
        if (name.empty()) return "a listed folder without a name";
        if (name.size() > kMaxRootPathBytes)
            return "a listed folder's path longer than any host takes";
        return nullptr;
    }
    if (name.empty()) return "an entry without a name";
    if (name == "." || name == "..") return "an entry named . or ..";
    if (name.find('/') != std::string::npos) return "an entry name that holds a /";
    if (name.size() > kMaxNameBytes) return "a name longer than any file system allows";
    return nullptr;
}

// Items are reused from one block to the next, so whatever an earlier line left in them has to go
// before new members are read.
void ResetItem(SnapshotItem& item) {
    item.kind = SnapshotItem::Kind::end;
    item.name.clear();
    item.depth = -1;
    ClearItemFacts(item);
}

// The grammar of the layout, judged from two neighbouring lines. The caller reads both shapes
// first; the trailing comma of the earlier line decides whether a sibling must come next or the
// enclosing folder must end.
bool Follows(LineShape previous, LineShape next) {
    const bool entry = next.shape == Shape::open || next.shape == Shape::leaf;
    switch (previous.shape) {
        case Shape::start:
            return entry && next.level == 1;
        case Shape::open:
            // An opened folder must hold at least one entry: a close straight after an open is
            // refused, and a folder without entries has to be a leaf.
            return entry && next.level == previous.level + 1;
        case Shape::leaf:
        case Shape::close:
            if (previous.comma) return entry && next.level == previous.level;
            // A last sibling at level 3 must be followed by a close at level 2, the level of the
            // folder that holds it. At level 1 there is no folder left to close, so the list of
            // roots ends instead.
            if (previous.level >= 2)
                return next.shape == Shape::close && next.level == previous.level - 1;
            // The separator announces a report line, while an empty line stands in its place when
            // there is none; either way the end follows.
            return next.shape == Shape::separator || next.shape == Shape::empty;
        case Shape::separator:
            return next.shape == Shape::report;
        case Shape::empty:
        case Shape::report:
            return next.shape == Shape::end;
        case Shape::none:
        case Shape::end:
            return false;
    }
    return false;
}

// Only count says how many items are valid; those beyond it are left from earlier use and are
// taken again before the list grows. Growing may move items, so a reference from an earlier call
// should not be used after the next one.
SnapshotItem& LineBlock::Add() {
    if (count == items.size()) items.emplace_back();
    SnapshotItem& item = items[count++];
    ResetItem(item);
    return item;
}

namespace {

// Gives -1 for a character that is no hex digit, which callers must test before using the value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One line being read: `p` walks towards `end`, the line's '\n'.
class LineReader {
  public:
    // Keeps a reference to the scratch text, which must outlive the reader. A view that String
    // returns may point into it and lasts only until the next String call.
    LineReader(const char* p, const char* end, std::string& scratch)
        : m_p(p), m_end(end), m_scratch(scratch) {}

    bool At(char c) const { return m_p < m_end && *m_p == c; }
    bool Take(char c) {
        if (!At(c)) return false;
        ++m_p;
        return true;
    }
    bool AtEnd() const { return m_p == m_end; }

    // A JSON string with its escapes undone, as a view into the line or
    // into the scratch text; false for a string the full reader would
    // refuse or that this path does not take (a surrogate escape).
    bool String(std::string_view& value) {
        if (!Take('"')) return false;
        const char* const start = m_p;
        // Collects the bits of the bytes passed, so the UTF-8 check is run only when some byte was
        // 0x80 or above.
        unsigned char high = 0;
        while (m_p < m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                value = std::string_view(start, static_cast<std::size_t>(m_p - start));
                ++m_p;
                return high < 0x80 || IsUtf8(value.data(), value.size());
            }
            // The first escape ends the quick path, as the value can no longer be a plain view of
            // the line.
            if (c == '\\') break;
            if (c < 0x20) return false;
            high |= c;
            ++m_p;
        }
        // What was passed before the escape is copied, and the loop below goes on from the
        // backslash. If the line ran out without a closing quote, that loop does not run and the
        // string is refused.
        m_scratch.assign(start, m_p);
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '"') {
                ++m_p;
                value = m_scratch;
                return IsUtf8(value.data(), value.size());
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                m_scratch += c;
                ++m_p;
                continue;
            }
            if (m_end - m_p < 2) return false;
            const char escape = m_p[1];
            m_p += 2;
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    m_scratch += escape;
                    break;
                case 'b':
                    m_scratch += '\b';
                    break;
                case 'f':
                    m_scratch += '\f';
                    break;
                case 'n':
                    m_scratch += '\n';
                    break;
                case 'r':
                    m_scratch += '\r';
                    break;
                case 't':
                    m_scratch += '\t';
                    break;
                case 'u': {
                    // All four digits must lie before the line's end, so the loop below can index
                    // them freely.
                    if (m_end - m_p < 4) return false;
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = HexDigit(m_p[i]);
                        if (digit < 0) return false;
                        code = code * 16 + static_cast<unsigned>(digit);
                    }
                    m_p += 4;
                    if (code >= 0xD800 && code <= 0xDFFF) return false;
                    if (code < 0x80) {
                        m_scratch += static_cast<char>(code);
                    } else if (code < 0x800) {
                        m_scratch += static_cast<char>(0xC0 | (code >> 6));
                        m_scratch += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        m_scratch += static_cast<char>(0xE0 | (code >> 12));
                        m_scratch += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        m_scratch += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    // A whole number the full reader takes as one: no sign, no fraction,
    // no exponent, no leading zero, within 64 bits.
    bool Number(std::string_view& digits, std::uint64_t& value) {
        const char* const start = m_p;
        value = 0;
        // A leading 0 is taken alone, so for 007 the next character is still a digit and the test
        // after the loop refuses it.
        if (At('0')) {
            ++m_p;
        } else {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                value = value * 10 + static_cast<std::uint64_t>(*m_p - '0');
                ++m_p;
            }
        }
        const auto length = static_cast<std::size_t>(m_p - start);
        // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum
        // cannot have wrapped when it is used. Longer runs may wrap above but are refused here,
        // even those twenty-digit numbers that would fit.
        if (length == 0 || length > 19) return false;
        if (m_p < m_end &&
            ((*m_p >= '0' && *m_p <= '9') || *m_p == '.' || *m_p == 'e' || *m_p == 'E'))
            return false;
        digits = std::string_view(start, length);
        return true;
    }

    // Moves on only when the whole word matches, so a caller can try another word at the same
    // place. It does not look at what follows; the caller's next Take of a comma or brace does.
    bool Word(std::string_view word) {
        if (static_cast<std::size_t>(m_end - m_p) < word.size() ||
            std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        return true;
    }

    // A value of a member this program does not read: a string, a number,
    // true, false or null.
    bool SkipScalar() {
        std::string_view text;
        std::uint64_t number = 0;
        if (At('"')) return String(text) && text.size() <= kMaxNameBytes;
        if (At('t')) return Word("true");
        if (At('f')) return Word("false");
        if (At('n')) return Word("null");
        // An object, an array or a negative number ends up here too, and fails for want of a first
        // digit.
        return Number(text, number);
    }

    // A member's key and its colon.
    bool KeyOfMember(SnapshotMember& key) {
        std::string_view text;
        if (!String(text) || !Take(':')) return false;
        key = SnapshotMemberOf(text);
        return true;
    }

    // A text the full reader holds as a value: no longer than a name.
    bool Text(std::string& into) {
        std::string_view text;
        if (!String(text) || text.size() > kMaxNameBytes) return false;
        into.assign(text);
        return true;
    }

    // The members of an entry or of a folder's end that say its size and
    // time, as the full reader takes them.
    bool Detail(SnapshotMember key, SnapshotItem& item) {
        switch (key) {
            case SnapshotMember::size: {
                std::string_view digits;
                std::uint64_t number = 0;
                item.sizeListed = true;
                // Cleared first so that a number from an earlier size member does not survive when
                // a text or null comes after it.
                item.bytes.reset();
                if (At('"')) {
                    item.sizeIsNumber = false;
                    return Text(item.size);
                }
                if (At('n')) {
                    item.size.clear();
                    return Word("null");
                }
                if (!Number(digits, number)) return false;
                item.size.assign(digits);
                item.sizeIsNumber = true;
                item.bytes = number;
                return true;
            }
            case SnapshotMember::time:
                item.timeListed = true;
                item.seconds.reset();
                if (At('n')) {
                    item.time.clear();
                    return Word("null");
                }
                if (!Text(item.time)) return false;
                // The text is kept as written beside the parsed seconds, so both forms are at
                // hand.
                item.seconds = ParseSnapshotTime(item.time);
                return true;
            case SnapshotMember::partial:
                if (Word("true")) {
                    item.partial = true;
                    return true;
                }
                item.partial = false;
                return Word("false");
            default:
                // ReadClose passes on whatever key it finds, so this is what refuses other members
                // after a folder's contents.
                return false;
        }
    }

    // The drive's object: its label and size.
    bool Drive(SnapshotItem& item) {
        if (!Take('{')) return false;
        // An empty object is allowed and leaves label and size as they were.
        if (Take('}')) return true;
        do {
            SnapshotMember key = SnapshotMember::other;
            if (!KeyOfMember(key)) return false;
            if (key == SnapshotMember::label) {
                std::string_view text;
                if (!String(text) || text.size() > kMaxNameBytes) return false;
                if (!item.driveLabel) item.driveLabel.emplace();
                HostNameOfSnapshotText(text, *item.driveLabel);
            } else if (key == SnapshotMember::size) {
                std::string_view digits;
                std::uint64_t number = 0;
                if (!Number(digits, number)) return false;
                item.driveSize = number;
            } else {
                return false;
            }
        } while (Take(','));
        return Take('}');
    }

  private:
    const char* m_p;
    const char* m_end;
    std::string& m_scratch;
};

// none means the entry had no type member, other that its text was not one of the three known
// ones; both make ReadEntry refuse the line.
enum class Type { none, directory, file, report, other };

// An entry's line: its members up to "contents":[ or its closing brace.
bool ReadEntry(LineReader& line, LineShape& shape, LineBlock& block) {
    // The opening brace is already consumed. The item is added before the line is known to be
    // good, so a refused line leaves a half-filled item behind.
    SnapshotItem& item = block.Add();
    Type type = Type::none;
    bool open = false;
    do {
        SnapshotMember key = SnapshotMember::other;
        if (!line.KeyOfMember(key)) return false;
        switch (key) {
            case SnapshotMember::type: {
                std::string_view text;
                if (!line.String(text) || text.size() > kMaxNameBytes) return false;
                type = text == "directory" ? Type::directory
                       : text == "file"    ? Type::file
                       : text == "report"  ? Type::report
                                           : Type::other;
                break;
            }
            case SnapshotMember::name: {
                std::string_view text;
                if (!line.String(text)) return false;
                HostNameOfSnapshotText(text, item.name);
                break;
            }
            case SnapshotMember::size:
            case SnapshotMember::time:
            case SnapshotMember::partial:
                if (!line.Detail(key, item)) return false;
                break;
            case SnapshotMember::created:
                if (!line.Text(item.created)) return false;
                break;
            case SnapshotMember::directories:
            case SnapshotMember::files: {
                std::string_view digits;
                std::uint64_t number = 0;
                if (!line.Number(digits, number)) return false;
                (key == SnapshotMember::files ? item.files : item.directories) = number;
                break;
            }
            case SnapshotMember::drive:
                if (!line.Drive(item)) return false;
                break;
            case SnapshotMember::contents:
                // The type must come before contents, and the bracket must be the last character
                // of the line. An empty "contents":[] on one line is therefore refused.
                if (type != Type::directory || !line.Take('[') || !line.AtEnd()) return false;
                open = true;
                break;
            case SnapshotMember::label:
            case SnapshotMember::none:
            case SnapshotMember::other:
                if (!line.SkipScalar()) return false;
                break;
        }
    } while (!open && line.Take(','));
    // An open folder's line ends at the bracket; its closing brace and comma come with the line
    // that ReadClose handles.
    if (!open) {
        if (!line.Take('}')) return false;
        shape.comma = line.Take(',');
        if (!line.AtEnd()) return false;
    }
    shape.shape = open ? Shape::open : Shape::leaf;
    const bool top = shape.level == 1;
    // Two spaces of indent are level 1 and give a root the depth -1; its direct entries, at four
    // spaces, get depth 0.
    item.depth = static_cast<int>(shape.level) - 2;
    switch (type) {
        case Type::directory: {
            item.kind = top ? SnapshotItem::Kind::root : SnapshotItem::Kind::folder;
            // Checked after the members are read, since the rule depends on the level and the
            // type, and on the name as converted rather than as written.
            if (NameFault(item.name, top) != nullptr) return false;
            // A walk lists a folder at the last depth it reaches without
            // its entries; deeper ones are no walk's.
            if (open && item.depth + 1 >= kMaxDepth) return false;
            if (!open) {
                // A folder without contents ends at once.
                const int depth = item.depth;
                // Consumers thus get a leave item for a childless folder as well. Add may move the
                // items, so the depth was copied beforehand and the folder's name is fetched by
                // index, two back from the new count.
                SnapshotItem& leave = block.Add();
                leave.kind = SnapshotItem::Kind::leave;
                leave.depth = depth;
                leave.name = block.items[block.count - 2].name;
            }
            return true;
        }
        case Type::file:
            item.kind = SnapshotItem::Kind::file;
            return !top && !open && NameFault(item.name, false) == nullptr;
        case Type::report:
            // A report stands alone after the separator, so it is at level 1 and has no comma. Its
            // shape is changed from leaf to report because Follows treats the two differently.
            if (!top || open || shape.comma) return false;
            item.kind = SnapshotItem::Kind::report;
            shape.shape = Shape::report;
            return true;
        case Type::none:
        case Type::other:
            return false;
    }
    return false;
}

// A folder's end: "]", the members that follow its contents, "}".
bool ReadClose(LineReader& line, LineShape& shape, LineBlock& block) {
    if (shape.level < 1) return false;
    SnapshotItem& leave = block.Add();
    leave.kind = SnapshotItem::Kind::leave;
    // The closing bracket is indented like the line that opened the folder, so the same sum gives
    // the same depth. The name is not known here; ReadLines supplies it.
    leave.depth = static_cast<int>(shape.level) - 2;
    // Members after the bracket begin with a comma, as in ],"size":5}, so none at all is fine too.
    while (line.Take(',')) {
        SnapshotMember key = SnapshotMember::other;
        if (!line.KeyOfMember(key) || !line.Detail(key, leave)) return false;
    }
    if (!line.Take('}')) return false;
    shape.comma = line.Take(',');
    shape.shape = Shape::close;
    return line.AtEnd();
}

bool ReadLine(const char* p, const char* end, LineShape& shape, LineBlock& block,
              std::string& scratch) {
    const char* text = p;
    while (text < end && *text == ' ') ++text;
    const auto indent = static_cast<std::size_t>(text - p);
    // A level is two spaces, so an odd indent belongs to no level.
    if (indent % 2 != 0) return false;
    shape = LineShape{Shape::none, false, static_cast<std::uint32_t>(indent / 2)};
    const auto rest = static_cast<std::size_t>(end - text);
    if (rest == 0) {
        shape.shape = Shape::empty;
        // A line of blanks only is refused; just a truly empty one counts.
        return indent == 0;
    }
    // The lone characters that frame the list stand at the margin. A carriage return before the
    // newline would make the rest two characters long, so such lines are not taken.
    if (indent == 0 && rest == 1) {
        shape.shape = *text == '['   ? Shape::start
                      : *text == ']' ? Shape::end
                      : *text == ',' ? Shape::separator
                                     : Shape::none;
        return shape.shape != Shape::none;
    }
    // The reader starts after the first character, which is what chooses between the two parsers
    // below.
    LineReader line(text + 1, end, scratch);
    if (*text == '{') return ReadEntry(line, shape, block);
    if (*text == ']') return ReadClose(line, shape, block);
    return false;
}

}  // namespace

// Parses whole lines of a snapshot without needing what came before them. A root line with
// contents, a file line and the line ]} give three items: the root at depth -1, the file at depth
// 0 and a leave at depth -1 that carries the root's name. Text of size 0 succeeds with no items.
bool ReadLines(const char* text, std::size_t size, LineBlock& block, std::string& scratch) {
    block.count = 0;
    block.first = block.last = LineShape{};
    block.known = false;
    // Holds the indexes of leave items whose folder was opened before this block; their names stay
    // empty here because the opening line was not seen.
    block.endsBefore.clear();
    // Works as a stack of the indexes of folders opened in this block. What is left on it at the
    // end are the folders whose close lies beyond the block.
    std::vector<std::size_t>& open = block.stillOpen;
    open.clear();
    const char* p = text;
    const char* const end = text + size;
    LineShape previous;
    while (p < end) {
        const auto* eol =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        // The text must be cut at line ends: a last line without its newline makes the whole block
        // fail.
        if (eol == nullptr) return false;
        LineShape shape;
        // The index of the item this line will add, if it adds one: the folder for an open, the
        // leave for a close.
        const std::size_t before = block.count;
        if (!ReadLine(p, eol, shape, block, scratch)) return false;
        if (shape.shape == Shape::open) {
            open.push_back(before);
        } else if (shape.shape == Shape::close) {
            if (open.empty()) {
                block.endsBefore.push_back(before);
            } else {
                // The innermost open folder is the one that ends, and Follows, checked below,
                // refuses a block whose levels do not fit that pairing.
                block.items[before].name = block.items[open.back()].name;
                open.pop_back();
            }
        }
        // The first line has no predecessor here, so its shape is only recorded; whether it fits
        // the text before the block is not checked.
        if (previous.shape == Shape::none) {
            block.first = shape;
        } else if (!Follows(previous, shape)) {
            return false;
        }
        previous = shape;
        p = eol + 1;
    }
    block.last = previous;
    // Set only after the last line has passed, so a false return leaves it unset.
    block.known = true;
    return true;
}

}  // namespace snapshotlines
}  // namespace folvex
