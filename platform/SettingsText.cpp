/*
 * Converts strings between UTF-8 and the settings file's GB18030 by testing the bytes themselves,
 * since nothing in a string tells its encoding. Both directions copy pure ASCII unchanged.
 */
#include "platform/SettingsText.h"

#include "platform/Encoding.h"
#include "platform/Gb18030.h"

namespace folvex {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace

std::string SettingsBytesToUtf8(std::string_view bytes) {
    if (IsAscii(bytes) || IsUtf8(bytes)) return std::string(bytes);
    std::string text;
    // Only a count equal to the whole input is accepted; otherwise the partly filled text is
    // dropped.
    if (AppendUtf8OfGb18030(text, bytes) == bytes.size()) return text;
    return std::string(bytes);
}

bool Utf8ToSettingsBytes(std::string_view text, std::string& bytes) {
    bytes.clear();
    // Bytes that are no UTF-8 (a POSIX name) are kept as they are.
    if (IsAscii(text) || !IsUtf8(text)) {
        bytes.assign(text);
        return true;
    }
    AppendGb18030(bytes, text);
    // On false, bytes still holds the GB18030 form, so callers must check the result.
    return !IsUtf8(bytes);
}

}  // namespace folvex
