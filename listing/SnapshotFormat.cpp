#include "listing/SnapshotFormat.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <limits>

namespace folvex {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// 0: passes as it is; 1: needs a JSON escape; 2: starts a multi-byte
// sequence to be checked. The html flavour also escapes '<', '>' and '&'.
constexpr std::array<unsigned char, 256> ByteClasses(bool html) {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (c < 0x20 || c == '"' || c == '\\') {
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

void AppendEscape(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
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

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::int64_t SecondsOf(const std::tm& t) {
    return DaysFromCivil(std::int64_t{t.tm_year} + 1900, t.tm_mon + 1, t.tm_mday) * 86400 +
           t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

void AppendJsonString(std::string& out, std::string_view hostText, JsonFlavor flavor) {
    const auto& classes = flavor == JsonFlavor::html ? kHtmlClasses : kPlainClasses;
    out += '"';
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
            const std::size_t length = Utf8SequenceLength(hostText.substr(i));
            if (length != 0) {
                i += length;
                continue;
            }
        }
        out.append(hostText.data() + run, i - run);
        if (kind == 2) {
            out += "\\\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            AppendEscape(out, c);
        }
        run = ++i;
    }
    out.append(hostText.data() + run, hostText.size() - run);
    out += '"';
}

std::string HumanSize(std::uint64_t size) {
    // tree's rule: the value is divided by 1024 in whole numbers while it is
    // at least 1024 * 1024, then printed as a fraction of 1024 with the unit
    // of one step more; so 10239 is "10.0K" but 10240 is "10K".
    static constexpr char kUnits[] = "BKMGTPE";
    constexpr std::uint64_t kStep = 1024;
    if (size < kStep) return std::to_string(size);
    int unit = 1;
    while (size >= kStep * kStep) {
        size /= kStep;
        ++unit;
    }
    const double value = static_cast<double>(size) / static_cast<double>(kStep);
    char text[32];
    std::snprintf(text, sizeof text, size / kStep >= 10 ? "%.0f%c" : "%.1f%c", value, kUnits[unit]);
    return text;
}

void AppendSizeField(std::string& out, std::uint64_t size, bool human) {
    const std::string text = human ? HumanSize(size) : std::to_string(size);
    const std::size_t width = human ? 4 : 11;
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

std::string IsoLocalTime(int year, int month, int day, int hour, int minute, int second,
                         long offsetSeconds) {
    const char sign = offsetSeconds < 0 ? '-' : '+';
    const long offset = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", year, month, day,
                  hour, minute, second, sign, offset / 3600, offset / 60 % 60);
    return text;
}

EntryTimeFormatter::EntryTimeFormatter(std::string format) : m_format(std::move(format)) {}

const std::string& EntryTimeFormatter::Format(std::int64_t seconds) {
    if (m_valid && seconds == m_seconds) return m_text;
    m_seconds = seconds;
    m_valid = true;
    m_text.clear();
    if (seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max()) {
        return m_text;
    }
    const auto time = static_cast<std::time_t>(seconds);
    // Copied at once: both calls hand out the same static record.
    const std::tm* localRecord = std::localtime(&time);
    if (localRecord == nullptr) return m_text;
    const std::tm local = *localRecord;
    if (m_format.empty()) {
        const std::tm* utcRecord = std::gmtime(&time);
        if (utcRecord == nullptr) return m_text;
        const long offset = static_cast<long>(SecondsOf(local) - SecondsOf(*utcRecord));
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

void FolderSums::Open(std::uint64_t ownSize) { m_open.push_back(ownSize); }

void FolderSums::Add(std::uint64_t size) {
    if (m_open.empty()) return;
    std::uint64_t& sum = m_open.back();
    sum = size > std::numeric_limits<std::uint64_t>::max() - sum
              ? std::numeric_limits<std::uint64_t>::max()
              : sum + size;
}

std::uint64_t FolderSums::Close() {
    if (m_open.empty()) return 0;
    const std::uint64_t total = m_open.back();
    m_open.pop_back();
    Add(total);
    return total;
}

}  // namespace folvex
