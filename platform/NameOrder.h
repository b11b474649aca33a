#pragma once

#include <string_view>

namespace folvex {

// The order in which the host's file system delivers the names of a folder:
// ASCII letters compared without case, ties broken byte by byte (the order
// of an NTFS volume). Every disk enumeration sorts its entries by it.
bool NameOrderLess(std::string_view a, std::string_view b);

}  // namespace folvex
