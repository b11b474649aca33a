/*
 * Turns the text of a JSON snapshot back into values: names with their escapes undone, times as
 * UTC seconds, and member keys as enum values. The functions share no state and can be called in
 * any order. Malformed input is not an error here: a bad escape stays in the name as text, a bad
 * time gives nullopt, and an unknown key gives `other`.
 */
#include "snapshot/SnapshotItem.h"

namespace folvex {

namespace {

// Returns -1 for a character that is no hex digit, so the caller must check both digits before it
// combines them.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// `text` must not view into `name`, which is cleared before `text` is read.
void HostNameOfSnapshotText(std::string_view text, std::string& name, BackslashRule backslash) {
    if (text.find('\\') == std::string_view::npos) {
        name.assign(text);
        return;
    }
    name.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            // A doubled pair is consumed whole before the \x test, so \\x41 gives the four
            // characters \x41 and not a backslash followed by A.
            if (text[i + 1] == '\\' && backslash == BackslashRule::doubled) {
                name += '\\';
                ++i;
                continue;
            }
            // Both digits must lie within the text; a cut-off \x4 at the end is copied as it
            // stands.
            if (text[i + 1] == 'x' && i + 3 < text.size()) {
                const int high = HexValue(text[i + 2]);
                const int low = HexValue(text[i + 3]);
                if (high >= 0 && low >= 0) {
                    name += static_cast<char>(high * 16 + low);
                    i += 3;
                    continue;
                }
            }
        }
        name += c;
    }
}

std::string HostNameOfSnapshotText(std::string_view text, BackslashRule backslash) {
    std::string name;
    HostNameOfSnapshotText(text, name, backslash);
    return name;
}

std::optional<std::int64_t> ParseSnapshotTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS+hh:mm
    if (text.size() != 25) return std::nullopt;
    const auto digits = [&](std::size_t at, std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offH = 0, offM = 0;
    if (!digits(0, 4, year) || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day) || text[10] != 'T' || !digits(11, 2, hour) || text[13] != ':' ||
        !digits(14, 2, minute) || text[16] != ':' || !digits(17, 2, second) ||
        (text[19] != '+' && text[19] != '-') || !digits(20, 2, offH) || text[22] != ':' ||
        !digits(23, 2, offM))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    // Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
    const int y = year - (month <= 2 ? 1 : 0);
    // Years are counted from March, which puts the leap day last, in eras of 400 years (146097
    // days). For 2024-03-05: era 5, yoe 24, doy 4, doe 8770, so days is 19787.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    // Local time is UTC plus the offset, so the offset is subtracted: 09:07:00+01:00 becomes
    // 08:07:00 UTC.
    const std::int64_t offset = (offH * 3600 + offM * 60) * (text[19] == '-' ? -1 : 1);
    return days * 86400 + hour * 3600 + minute * 60 + second - offset;
}

SnapshotMember SnapshotMemberOf(std::string_view key) {
    using M = SnapshotMember;
    // The length picks the few keys worth comparing; a new key must go under the case of its own
    // length.
    switch (key.size()) {
        case 4:
            return key == "type"   ? M::type
                   : key == "name" ? M::name
                   : key == "size" ? M::size
                   : key == "time" ? M::time
                                   : M::other;
        case 5:
            return key == "files"   ? M::files
                   : key == "drive" ? M::drive
                   : key == "label" ? M::label
                                    : M::other;
        case 7:
            return key == "created" ? M::created : key == "partial" ? M::partial : M::other;
        case 8:
            return key == "contents" ? M::contents : M::other;
        case 11:
            return key == "directories" ? M::directories : M::other;
        default:
            return M::other;
    }
}

// A fact added to SnapshotItem needs a reset here too, or a reused item keeps the value of the one
// before.
void ClearItemFacts(SnapshotItem& item) {
    item.sizeListed = false;
    item.size.clear();
    item.sizeIsNumber = false;
    item.partial = false;
    item.timeListed = false;
    item.time.clear();
    item.bytes.reset();
    item.seconds.reset();
    item.directories = 0;
    item.files = 0;
    item.created.clear();
    item.driveLabel.reset();
    item.driveSize.reset();
}

}  // namespace folvex
