#pragma once

#include <string_view>

namespace folvex {

// The licence declaration of the About page; LICENSE at the root of the
// sources holds the licence itself.
inline constexpr std::string_view kLicenceDeclaration =
    "Folvex is free software: you may use, copy, change and pass it on under the "
    "terms of the MIT License. It comes with no warranty of any kind.";

}  // namespace folvex
