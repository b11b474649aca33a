#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folvex {

// A name as searches compare it, always valid UTF-8 so that both engines
// hold and index it as text: letters lowered (ASCII, Latin-1, Greek and
// Cyrillic capitals, which have a one-to-one small letter), a backslash
// doubled and a byte that is not part of valid UTF-8 written as \xhh, so
// that different names keep different keys. A query is put through the same
// function, so "FOTO" finds "foto.JPG" and a query of raw bytes finds the
// names that hold them.
std::string NameKey(std::string_view name);
// The same, appended to `key`.
void AppendNameKey(std::string& key, std::string_view name);

// The key of a file's extension: what follows the last '.', when the name
// does not begin with it; empty for none.
std::string ExtensionKey(std::string_view name);
// The same taken from the name's key: a '.' of a key is always one of the
// name, so KeyExtension(NameKey(name)) is ExtensionKey(name).
std::string_view KeyExtension(std::string_view key);

// Characters (code points) in a valid UTF-8 text.
std::size_t CharacterCount(std::string_view text);

}  // namespace folvex
