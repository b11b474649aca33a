#pragma once

namespace folvex {

// The nine characters that file names may not contain, in the order in which
// the Rules page looks for them. Rule names are kept free of them when typed;
// the extension message names all nine in this order.
inline constexpr char kFileNameForbiddenChars[] = "\\/:*?\"<>|";

// Extensions are typed without their dot.
inline constexpr char kExtensionForbiddenChars[] = "\\/:*?\"<>|.";

}  // namespace folvex
