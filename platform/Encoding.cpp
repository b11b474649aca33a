#include "platform/Encoding.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace folvex {

namespace {

inline bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

#ifdef _WIN32

constexpr UINT kCodePageGb18030 = 54936;

// Converts through UTF-16 with the system's code page calls; false on any
// fault, with `out` as it was.
bool Convert(UINT from, UINT to, std::string_view in, std::string& out) {
    if (in.empty()) return true;
    const int wideLength = ::MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(),
                                                 static_cast<int>(in.size()), nullptr, 0);
    if (wideLength <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()),
                          wide.data(), wideLength);
    const int length =
        ::WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    ::WideCharToMultiByte(to, 0, wide.data(), wideLength, out.data() + start, length, nullptr,
                          nullptr);
    return true;
}

bool AppendGb18030(std::string_view utf8, std::string& out) {
    return Convert(CP_UTF8, kCodePageGb18030, utf8, out);
}

#else

// One converter per direction and thread, reset before each use.
class Converter {
  public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Appends the converted text; false (and `out` as it was) on any fault.
    bool Append(std::string_view in, std::string& out) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return false;
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t start = out.size();
        out.resize(start + in.size() * 4 + 8);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data() + start;
        std::size_t dstLeft = out.size() - start;
        const bool ok =
            ::iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
            ::iconv(m_cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
        out.resize(ok ? out.size() - dstLeft : start);
        return ok;
    }

  private:
    iconv_t m_cd;
};

bool AppendGb18030(std::string_view utf8, std::string& out) {
    static thread_local Converter toList("GB18030", "UTF-8");
    return toList.Append(utf8, out);
}

#endif

void AppendEscapedByte(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

// The one escape scheme of every output: runs of valid UTF-8 go to `run`;
// a backslash becomes two, and a byte that is not part of valid UTF-8 or is
// a control byte (00-1F, 7F) becomes \xHH. So every result maps back to
// exactly one host text. For a terminal, the bytes of C1 and bidirectional
// controls are escaped too.
template <typename AppendRun>
void AppendWithEscapes(std::string& out, std::string_view hostText, TextTarget target,
                       AppendRun run) {
    while (!hostText.empty()) {
        std::size_t valid = 0;
        std::size_t escaped = 0;  // bytes after `valid` written as escapes
        while (valid < hostText.size()) {
            const auto c = static_cast<unsigned char>(hostText[valid]);
            if (c < 0x80) {
                if (IsControl(c) || c == '\\') {
                    escaped = 1;
                    break;
                }
                ++valid;
                continue;
            }
            const std::size_t length = Utf8SequenceLength(hostText.substr(valid));
            if (length == 0) {
                escaped = 1;
                break;
            }
            if (target == TextTarget::terminal &&
                IsTerminalControl(hostText.substr(valid, length))) {
                escaped = length;
                break;
            }
            valid += length;
        }
        if (valid > 0) run(out, hostText.substr(0, valid));
        for (std::size_t i = valid; i < valid + escaped; ++i) {
            const auto c = static_cast<unsigned char>(hostText[i]);
            if (c == '\\') {
                out += "\\\\";
            } else {
                AppendEscapedByte(out, c);
            }
        }
        hostText.remove_prefix(valid + escaped);
    }
}

bool IsAscii(std::string_view text) {
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = at(0);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;   // overlong
        if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;   // overlong
        if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return length;
}

bool IsTerminalControl(std::string_view sequence) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 2)
        return (at(0) == 0xC2 && at(1) <= 0x9F) || (at(0) == 0xD8 && at(1) == 0x9C);
    if (sequence.size() != 3 || at(0) != 0xE2) return false;
    if (at(1) == 0x80) return at(2) == 0x8E || at(2) == 0x8F || (at(2) >= 0xAA && at(2) <= 0xAE);
    return at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9;
}

void AppendListText(std::string& out, std::string_view hostText, TextTarget target) {
    if (IsAscii(hostText)) {
        AppendWithEscapes(out, hostText, target,
                          [](std::string& o, std::string_view r) { o.append(r); });
        return;
    }
    AppendWithEscapes(out, hostText, target, [](std::string& o, std::string_view run) {
        if (IsAscii(run)) {
            o.append(run);
            return;
        }
        if (AppendGb18030(run, o)) return;
        // Valid UTF-8 that the converter refuses: its bytes are escaped, so
        // the file stays valid text.
        for (const char ch : run) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x80) {
                o += ch;
            } else {
                AppendEscapedByte(o, c);
            }
        }
    });
}

void AppendUtf8ListText(std::string& out, std::string_view hostText, TextTarget target) {
    AppendWithEscapes(out, hostText, target,
                      [](std::string& o, std::string_view run) { o.append(run); });
}

std::string TerminalText(std::string_view hostText) {
    std::string out;
    AppendUtf8ListText(out, hostText, TextTarget::terminal);
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string ToListText(std::string_view hostText) {
    std::string out;
    AppendListText(out, hostText);
    return out;
}

}  // namespace folvex
