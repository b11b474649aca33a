/*
 * Ranks names by their letters without case, then by length, and by raw bytes only when both are
 * equal, so names that differ only in case still have a fixed order.
 */
#include "platform/NameOrder.h"

#include <algorithm>
#include <cstddef>

namespace folvex {

namespace {

inline unsigned char FoldAscii(unsigned char c) {
    // Folding up, not down, decides where '_' (0x5F) goes: after the letters, not before them.
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

bool NameOrderLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = FoldAscii(static_cast<unsigned char>(a[i]));
        const auto cb = FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace folvex
