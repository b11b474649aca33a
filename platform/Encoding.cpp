#include "platform/Encoding.h"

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
bool AppendUtf8(std::string_view gb18030, std::string& out) {
    return Convert(kCodePageGb18030, CP_UTF8, gb18030, out);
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
bool AppendUtf8(std::string_view gb18030, std::string& out) {
    static thread_local Converter toUtf8("UTF-8", "GB18030");
    return toUtf8.Append(gb18030, out);
}

#endif

}  // namespace

void AppendListText(std::string& out, std::string_view hostText) {
    bool ascii = true;
    bool control = false;
    for (const char ch : hostText) {
        const auto c = static_cast<unsigned char>(ch);
        ascii = ascii && c < 0x80;
        control = control || IsControl(c);
    }
    const std::size_t start = out.size();
    if (ascii) {
        out.append(hostText);
    } else {
        if (!AppendGb18030(hostText, out)) out.append(hostText);
    }
    // GB18030 never uses these bytes inside a multi-byte character, so they
    // can be replaced after the conversion as well as before it.
    if (control) {
        for (std::size_t i = start; i < out.size(); ++i) {
            if (IsControl(static_cast<unsigned char>(out[i]))) out[i] = '?';
        }
    }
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

bool ListTextToUtf8(std::string_view listText, std::string& out) {
    return AppendUtf8(listText, out);
}

}  // namespace folvex
