/*
 * Parses an LS_COLORS value into a folder colour, a file colour and a list of suffix colours,
 * which For then looks up by name.
 */
#include "writers/NameColors.h"

namespace folvex {

NameColors::NameColors(std::string_view lsColors) {
    std::size_t at = 0;
    while (at <= lsColors.size()) {
        auto end = lsColors.find(':', at);
        if (end == std::string_view::npos) end = lsColors.size();
        const std::string_view item = lsColors.substr(at, end - at);
        at = end + 1;
        const auto equals = item.find('=');
        // Items without '=' are skipped, and so are keys other than di, fi and '*' with a suffix.
        if (equals == std::string_view::npos) continue;
        const std::string_view key = item.substr(0, equals);
        const std::string value(item.substr(equals + 1));
        if (key == "di") {
            m_folder = value;
        } else if (key == "fi") {
            m_file = value;
        } else if (key.size() > 1 && key[0] == '*') {
            // The last setting of a suffix wins, as in ls: searched first.
            m_suffixes.insert(m_suffixes.begin(), {std::string(key.substr(1)), value});
        }
    }
}

std::string_view NameColors::For(std::string_view name, bool isFolder) const {
    if (isFolder) return m_folder;
    // The first match wins, not the longest: after "*.tar.gz=31:*.gz=32" the list starts with
    // ".gz", so "a.tar.gz" gets 32.
    for (const auto& [suffix, color] : m_suffixes) {
        if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            return color;
    }
    return m_file;
}

}  // namespace folvex
