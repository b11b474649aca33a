/*
 * Orders names byte by byte with ASCII letters compared as upper case, and packs the start of a
 * name into an integer that sorts the same way.
 */
#include "platform/NameOrder.h"

#include <algorithm>
#include <cstddef>

namespace folvex {

namespace {

inline unsigned char FoldAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

// The first byte lands highest and short names are padded with zeros: "ab" gives
// 0x4142000000000000. Differing keys agree with NameOrderLess; equal keys decide nothing.
std::uint64_t FoldedNameKey(std::string_view name) {
    std::uint64_t key = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    for (std::size_t i = 0; i < n; ++i)
        key |= std::uint64_t{FoldAscii(static_cast<unsigned char>(name[i]))} << (56 - 8 * i);
    return key;
}

bool NameOrderLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = FoldAscii(static_cast<unsigned char>(a[i]));
        const auto cb = FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Reached only by names equal but for case; the exact bytes put "A" before "a".
    return a < b;
}

}  // namespace folvex
