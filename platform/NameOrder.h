#pragma once

#include <cstdint>
#include <string_view>

namespace folvex {

// The order in which the host's file system delivers the names of a folder:
// ASCII letters compared without case, ties broken byte by byte (the order
// of an NTFS volume). Every disk enumeration sorts its entries by it.
bool NameOrderLess(std::string_view a, std::string_view b);

// The first eight bytes of a name, ASCII letters folded as NameOrderLess
// folds them, as one number (the first byte highest, a shorter name padded
// with zeros): of two names with different keys, the one with the smaller
// key comes first in NameOrderLess; equal keys say nothing.
std::uint64_t FoldedNameKey(std::string_view name);

}  // namespace folvex
