/*
 * Sorts file names into kinds by their extension and gives each kind its text and colour. One
 * table, indexed by the numeric value of the kind, serves both directions: a name is looked up in
 * it, and a kind's list is handed out from it. A new kind therefore needs its place in the enum,
 * the table and both switches.
 */
#include "sheet/CatalogFileKind.h"

#include <array>

namespace folvex {

namespace {

// Only the part after the last dot counts: "a.tar.GZ" gives "gz". A name without a dot, one whose
// only dot comes first (".profile") and one ending in a dot give an empty string.
std::string LowerExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

const std::array<std::vector<std::string>, kCatalogFileKinds>& KindExtensions() {
    // The rows stand in the order of the enum, since their index is cast to a kind and back. Built
    // on first use and kept until the program ends, so references into it stay valid.
    static const std::array<std::vector<std::string>, kCatalogFileKinds> table = {{
        {},
        {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp", "heic", "raw", "cr2", "nef",
         "svg", "ico"},
        {"mp3", "flac", "wav", "ogg", "m4a", "aac", "wma", "ape", "opus"},
        {"mp4", "mkv", "avi", "mov", "wmv", "flv", "webm", "m4v", "mpg", "mpeg", "rmvb", "ts"},
        {"txt", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pdf", "odt", "ods", "odp", "rtf",
         "htm", "html", "md", "csv", "epub", "chm"},
        {"zip", "rar", "7z", "tar", "gz", "bz2", "xz", "zst", "iso", "cab", "tgz"},
        {"exe", "dll", "msi", "bat", "cmd", "sh", "so", "deb", "rpm", "apk", "jar", "py", "c",
         "cpp", "h", "js"},
        {},
    }};
    return table;
}

}  // namespace

// Never answers folder, whose row is empty; a caller that knows an entry is a folder must decide
// that itself.
CatalogFileKind KindOfFileName(std::string_view name) {
    const std::string ext = LowerExtension(name);
    if (ext.empty()) return CatalogFileKind::other;
    const auto& table = KindExtensions();
    for (std::size_t kind = 0; kind < table.size(); ++kind) {
        for (const std::string& known : table[kind]) {
            if (known == ext) return static_cast<CatalogFileKind>(kind);
        }
    }
    return CatalogFileKind::other;
}

const std::vector<std::string>& ExtensionsOfKind(CatalogFileKind kind) {
    return KindExtensions()[static_cast<std::size_t>(kind)];
}

std::string KindText(CatalogFileKind kind) {
    switch (kind) {
        case CatalogFileKind::folder:
            return "Folders";
        case CatalogFileKind::picture:
            return "Pictures";
        case CatalogFileKind::music:
            return "Music";
        case CatalogFileKind::video:
            return "Videos";
        case CatalogFileKind::document:
            return "Documents";
        case CatalogFileKind::archive:
            return "Archives";
        case CatalogFileKind::program:
            return "Programs";
        case CatalogFileKind::other:
            break;
    }
    return "Other files";
}

// The values must fit in 24 bits, because the map page prints them as six hex digits.
unsigned KindColour(CatalogFileKind kind) {
    switch (kind) {
        case CatalogFileKind::folder:
            return 0x8C8C8C;
        case CatalogFileKind::picture:
            return 0x3C9D5D;
        case CatalogFileKind::music:
            return 0xC0598F;
        case CatalogFileKind::video:
            return 0xD9822B;
        case CatalogFileKind::document:
            return 0x4A7FC1;
        case CatalogFileKind::archive:
            return 0xB8A13A;
        case CatalogFileKind::program:
            return 0x8E63C7;
        case CatalogFileKind::other:
            break;
    }
    return 0x6FA3A8;
}

}  // namespace folvex
