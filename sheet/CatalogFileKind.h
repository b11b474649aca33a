#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folvex {

// What a catalog window calls an entry by its name: the type filter offers
// the kinds, the map colours each rectangle by its kind.
enum class CatalogFileKind { folder, picture, music, video, document, archive, program, other };

inline constexpr int kCatalogFileKinds = 8;

// The kind of a file by its extension, ASCII letters without case.
CatalogFileKind KindOfFileName(std::string_view name);

// The extensions (lower case, no dot) a kind is made of; empty for folder
// and other.
const std::vector<std::string>& ExtensionsOfKind(CatalogFileKind kind);

// "Pictures", "Music", ...: as the map's legend and the type filter show it.
std::string KindText(CatalogFileKind kind);

// A colour of the map for each kind, 0xRRGGBB, told apart on a light and a
// dark background alike.
unsigned KindColour(CatalogFileKind kind);

}  // namespace folvex
