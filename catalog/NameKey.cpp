/*
 * Builds the lowercase, valid UTF-8 form in which names are compared, and takes extensions and
 * character counts from names or keys. AppendNameKey walks the name once: ASCII is handled inline,
 * other sequences are checked by SequenceLength and lowered by Lower, and bytes that do not decode
 * are escaped.
 */
#include "catalog/NameKey.h"

#include <cstdint>

#include "platform/Gb18030.h"

namespace folvex {

namespace {

// The length of the valid UTF-8 sequence at `at` (1 to 4), 0 when the bytes
// there are not one: overlong forms, surrogates and values past U+10FFFF
// are not.
std::size_t SequenceLength(std::string_view text, std::size_t at, std::uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    const char32_t c = DecodeUtf8(text.substr(at), length);
    // A zero byte has already returned above as ASCII, so 0 here means a failed decode; `code` is
    // then left unset.
    if (c == 0) return 0;
    code = c;
    return length;
}

std::uint32_t Lower(std::uint32_t code) {
    if (code >= 'A' && code <= 'Z') return code + 0x20;
    // 0xD7 is the multiplication sign; adding 0x20 would turn it into the division sign.
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 0x20;     // Latin-1
    // 0x3A2 is unassigned, and 0x20 above it is the final sigma, which has no capital of its own.
    if (code >= 0x391 && code <= 0x3AB && code != 0x3A2) return code + 0x20;  // Greek
    if (code >= 0x410 && code <= 0x42F) return code + 0x20;                   // Cyrillic
    // This block lies 0x50 below its small letters: 0x401 becomes 0x451.
    if (code >= 0x400 && code <= 0x40F) return code + 0x50;
    return code;
}

}  // namespace

std::string NameKey(std::string_view name) {
    std::string key;
    AppendNameKey(key, name);
    return key;
}

void AppendNameKey(std::string& key, std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    key.reserve(key.size() + name.size());
    for (std::size_t at = 0; at < name.size();) {
        // Most names are ASCII: letters lowered, a backslash doubled.
        const char ascii = name[at];
        if (static_cast<unsigned char>(ascii) < 0x80) {
            if (ascii == '\\') {
                // Without doubling, a name containing the four characters \xff would get the same
                // key as one holding the raw byte 0xFF.
                key += "\\\\";
            } else {
                key += ascii >= 'A' && ascii <= 'Z' ? static_cast<char>(ascii + 0x20) : ascii;
            }
            ++at;
            continue;
        }
        std::uint32_t code = 0;
        const std::size_t length = SequenceLength(name, at, code);
        // Only one byte is escaped before decoding is tried again, so valid text right after a
        // broken sequence is kept.
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(name[at]);
            key += "\\x";
            key += kHex[byte >> 4];
            key += kHex[byte & 0x0F];
            ++at;
            continue;
        }
        if (code == '\\') {
            key += "\\\\";
        } else {
            AppendUtf8(key, Lower(code));
        }
        at += length;
    }
}

std::string ExtensionKey(std::string_view name) {
    const auto dot = name.rfind('.');
    // "a.tar.gz" gives "gz"; ".profile" and "name." give nothing.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return NameKey(name.substr(dot + 1));
}

// The result points into `key` and is valid only as long as that text is.
std::string_view KeyExtension(std::string_view key) {
    const auto dot = key.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size()) return {};
    return key.substr(dot + 1);
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
        // once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace folvex
