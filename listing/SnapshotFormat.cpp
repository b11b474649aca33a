/*
 * Turns names, changes, sizes, modes and times into the short texts that listings and snapshots
 * are built from, and keeps the running size sums of open folders. Most functions here hold no
 * state: they return a text or append to the caller's string, so a writer can chain them on one
 * buffer. State lives in two classes. EntryTimeFormatter remembers the last second it formatted,
 * and FolderSums keeps a stack of open folders, so its Open and Close calls must pair up in walk
 * order, with each Add going to the innermost open folder.
 */
#include "listing/SnapshotFormat.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/Console.h"
#include "platform/Encoding.h"
#include "platform/FileFind.h"

namespace folvex {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// 0: passes as it is; 1: needs a JSON escape; 2: starts a multi-byte
// sequence to be checked. The html flavour also escapes '<', '>' and '&'.
constexpr std::array<unsigned char, 256> ByteClasses(bool html) {
    // Value-initialised, so a byte that no branch below names stays 0 and is copied unchanged.
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
            classes[static_cast<std::size_t>(c)] = 1;
        } else if (c >= 0x80) {
            classes[static_cast<std::size_t>(c)] = 2;
        } else if (html && (c == '<' || c == '>' || c == '&')) {
            classes[static_cast<std::size_t>(c)] = 1;
        }
    }
    return classes;
}

constexpr auto kPlainClasses = ByteClasses(false);
constexpr auto kHtmlClasses = ByteClasses(true);

// The reader takes the digits of \xHH in either case.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void AppendEscape(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            // A backslash of the name is two in the decoded string, as in
            // the list: \xHH there is always a byte that is not UTF-8.
            out += "\\\\\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
    }
}

// A C1 or bidirectional control as \uXXXX: the decoded string keeps it, and
// a terminal that shows the document is not told to act on it.
void AppendControlCharacter(std::string& out, std::string_view sequence) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned>(sequence[i]) & 0x3Fu; };
    const unsigned lead = static_cast<unsigned char>(sequence[0]);
    const unsigned code = sequence.size() == 2 ? ((lead & 0x1Fu) << 6) | at(1)
                                               : ((lead & 0x0Fu) << 12) | (at(1) << 6) | at(2);
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0x0Fu];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view hostText, JsonFlavor flavor,
                      BackslashRule backslash) {
    const auto& classes = flavor == JsonFlavor::html ? kHtmlClasses : kPlainClasses;
    out += '"';
    // The bytes from run up to i are accepted but not yet copied. Each branch that writes
    // something else must first append them and then move run past what it replaced, or text is
    // lost or doubled.
    std::size_t run = 0;  // start of the bytes that pass unchanged
    std::size_t i = 0;
    while (i < hostText.size()) {
        const auto c = static_cast<unsigned char>(hostText[i]);
        const unsigned char kind = classes[c];
        if (kind == 0) {
            ++i;
            continue;
        }
        if (kind == 2) {
            // A length of 0 means that no valid sequence starts here. A valid one that is not a
            // control simply joins the pending run.
            const std::size_t length = Utf8SequenceLength(hostText.substr(i));
            if (length != 0 && !IsTerminalControl(hostText.substr(i, length))) {
                i += length;
                continue;
            }
            if (length != 0) {
                out.append(hostText.data() + run, i - run);
                AppendControlCharacter(out, hostText.substr(i, length));
                i += length;
                run = i;
                continue;
            }
        }
        out.append(hostText.data() + run, i - run);
        if (kind == 2) {
            // Two backslashes in the document decode to one, so the byte 0xFF reads back as the
            // four characters \xFF. Just this one byte is consumed; the next is classified afresh.
            out += "\\\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else if (c == '\\' && backslash == BackslashRule::separator) {
            out += "\\\\";
            const std::string_view after = hostText.substr(i + 1);
            // A separator followed by x and two hex digits would read back as an escaped byte. The
            // x is therefore written as \x78, its own code: the decoded form of \x41 is a
            // backslash, then \x78, then 41. The extra ++i skips the x already written.
            if (after.size() >= 3 && after[0] == 'x' && IsHexDigit(after[1]) &&
                IsHexDigit(after[2])) {
                out += "\\\\x78";
                ++i;
            }
        } else {
            AppendEscape(out, c);
        }
        run = ++i;
    }
    out.append(hostText.data() + run, hostText.size() - run);
    out += '"';
}

// A text that is given wins and is returned unchanged. Otherwise the fields of std::tm are
// shifted, since its years count from 1900 and its months from 0: 124 and 2 give 2024-03.
std::string SnapshotCreatedText(const std::tm& created, std::string_view given) {
    if (!given.empty()) return std::string(given);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", created.tm_year + 1900,
                  created.tm_mon + 1, created.tm_mday, created.tm_hour, created.tm_min,
                  created.tm_sec);
    return text;
}

std::string_view ChangeWord(EntryChange change) {
    switch (change) {
        case EntryChange::same:
            return "unchanged";
        case EntryChange::added:
            return "added";
        case EntryChange::removed:
            return "removed";
        case EntryChange::changed:
            return "changed";
        case EntryChange::none:
            break;
    }
    return {};
}

// Marks are two columns wide, with blanks for an unchanged entry so that names stay aligned; a
// plain listing gets no column at all.
std::string_view ChangeMark(EntryChange change) {
    switch (change) {
        case EntryChange::same:
            return "  ";
        case EntryChange::added:
            return "+ ";
        case EntryChange::removed:
            return "- ";
        case EntryChange::changed:
            return "~ ";
        case EntryChange::none:
            break;
    }
    return {};
}

// Derived from the mark so the two cannot drift apart: "+ " gives "+", while unchanged and none
// both give an empty text.
std::string_view ChangeCode(EntryChange change) {
    const std::string_view mark = ChangeMark(change);
    return mark.empty() || mark[0] == ' ' ? std::string_view{} : mark.substr(0, 1);
}

std::string HumanSize(std::uint64_t size, bool si) {
    // tree's rule: the value is divided by 1024 in whole numbers while it is
    // at least 1024 * 1024, then printed as a fraction of 1024 with the unit
    // of one step more; so 10239 is "10.0K" but 10240 is "10K". --si is the
    // same rule with 1000: 9999 is "10.0k", 999999 is "1000k".
    const char* const kUnits = si ? "BkMGTPE" : "BKMGTPE";
    const std::uint64_t kStep = si ? 1000 : 1024;
    if (size < kStep) return std::to_string(size);
    int unit = 1;
    // Stops one step early to keep a fraction for the division below: 1048576 becomes 1024 with
    // unit M, then prints as "1.0M". The largest 64-bit value takes five rounds and ends at E, the
    // last unit.
    while (size >= kStep * kStep) {
        size /= kStep;
        ++unit;
    }
    const double value = static_cast<double>(size) / static_cast<double>(kStep);
    char text[32];
    std::snprintf(text, sizeof text, size / kStep >= 10 ? "%.0f%c" : "%.1f%c", value, kUnits[unit]);
    return text;
}

void AppendSizeField(std::string& out, std::uint64_t size, bool human, SizeState state, bool si) {
    std::string text = state == SizeState::unknown ? "?"
                       : human                     ? HumanSize(size, si)
                                                   : std::to_string(size);
    // Added before padding, so the sign counts towards the width. A text that is too long is not
    // cut: a partial 1536 in human form is "1.5K+", five characters in a field of four.
    if (state == SizeState::partial) text += '+';
    const std::size_t width = human ? 4 : 11;
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

std::string PermissionText(std::uint32_t mode) {
    char kind = '-';
    switch (mode & kModeKind) {
        case kModeFolder:
            kind = 'd';
            break;
        case kModeLink:
            kind = 'l';
            break;
        case kModeFifo:
            kind = 'p';
            break;
        case kModeSocket:
            kind = 's';
            break;
        case kModeCharDevice:
            kind = 'c';
            break;
        case kModeBlockDevice:
            kind = 'b';
            break;
        default:
            break;
    }
    std::string text(10, '-');
    text[0] = kind;
    static constexpr char kLetters[] = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) {
        // Bit 0 tests the owner's read permission and fills position 1, after the kind letter;
        // 0644 gives rw-r--r--.
        if ((mode & (0400u >> bit)) != 0) text[static_cast<std::size_t>(bit) + 1] = kLetters[bit];
    }
    // Set-user-id, set-group-id and sticky take the place of an x: lower
    // case over an x that is set, upper case where it is not.
    const auto special = [&text, mode](std::uint32_t flag, std::size_t at, char letter) {
        if ((mode & flag) == 0) return;
        text[at] = text[at] == 'x' ? letter : static_cast<char>(letter - 'a' + 'A');
    };
    // These must follow the loop, because they look at the x it left: 04755 gives rwsr-xr-x, 04644
    // gives rwSr--r--.
    special(04000, 3, 's');
    special(02000, 6, 's');
    special(01000, 9, 't');
    return text;
}

std::string ModeOctal(std::uint32_t mode) {
    // The mask drops the kind bits and leaves at most four octal digits, so 0100644 prints as
    // 0644.
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

char KindMark(std::uint32_t mode, bool isFolder) {
    switch (mode & kModeKind) {
        case kModeFolder:
            return '/';
        case kModeLink:
            return '@';
        case kModeFifo:
            return '|';
        case kModeSocket:
            return '=';
        case kModeFile:
            return (mode & 0111) != 0 ? '*' : '\0';
        // The mode carries no kind, so the caller's flag decides.
        case 0:
            return isFolder ? '/' : '\0';
        default:
            return '\0';
    }
}

std::string IsoLocalTime(int year, int month, int day, int hour, int minute, int second,
                         long offsetSeconds) {
    const char sign = offsetSeconds < 0 ? '-' : '+';
    // The sign is split off first so that the divisions work on a positive number: -12600 gives
    // -03:30. Odd seconds of the offset are dropped.
    const long offset = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", year, month, day,
                  hour, minute, second, sign, offset / 3600, offset / 60 % 60);
    return text;
}

EntryTimeFormatter::EntryTimeFormatter(std::string format) : m_format(std::move(format)) {}

const std::string& EntryTimeFormatter::Format(std::int64_t seconds) {
    // Entries with the same time in a row reuse the text. The returned reference is to the member,
    // so a later call with another time overwrites it.
    if (m_valid && seconds == m_seconds) return m_text;
    m_seconds = seconds;
    m_valid = true;
    m_text.clear();
    std::tm local{};
    long offset = 0;
    // A time that cannot be converted leaves an empty text, which is remembered like any other
    // result.
    if (!LocalTimeOf(seconds, local, offset)) return m_text;
    if (m_format.empty()) {
        m_text = IsoLocalTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min, local.tm_sec, offset);
        return m_text;
    }
    // strftime gives 0 both for a result that does not fit and for an empty
    // one: grow a few times, then take the result as empty.
    for (std::size_t capacity = 64; capacity <= 4096; capacity *= 4) {
        m_text.resize(capacity);
        const std::size_t length = std::strftime(m_text.data(), capacity, m_format.c_str(), &local);
        if (length != 0) {
            m_text.resize(length);
            return m_text;
        }
    }
    m_text.clear();
    return m_text;
}

void FolderSums::Open(std::uint64_t ownSize, bool known) {
    // An unknown own size counts as 0 and marks the sum incomplete from the start.
    m_open.push_back({known ? ownSize : 0, known});
}

void FolderSums::Add(std::uint64_t size, bool known) {
    if (m_open.empty()) return;
    Sum& sum = m_open.back();
    if (!known) {
        sum.complete = false;
        return;
    }
    // Compares against the room left, since adding first could wrap round; a sum that would
    // overflow stays at the maximum.
    sum.size = size > std::numeric_limits<std::uint64_t>::max() - sum.size
                   ? std::numeric_limits<std::uint64_t>::max()
                   : sum.size + size;
}

FolderSums::Sum FolderSums::Close() {
    if (m_open.empty()) return {};
    const Sum total = m_open.back();
    // Popped before Add, so that the total goes to the parent and not back into the folder being
    // closed. A folder of 4096 bytes holding a file of 100 passes 4196 up.
    m_open.pop_back();
    Add(total.size);
    // The partial size has been added above, so incompleteness travels separately and reaches
    // every folder further up as each one closes.
    if (!total.complete && !m_open.empty()) m_open.back().complete = false;
    return total;
}

}  // namespace folvex
