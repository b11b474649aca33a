#pragma once

// Colours of names on a terminal, from a LS_COLORS value (the dircolors
// format: "di=01;34:ln=01;36:*.tar=01;31:...").

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex {

class NameColors {
  public:
    explicit NameColors(std::string_view lsColors);

    // The SGR parameters for an entry ("01;34"); empty: no colour.
    std::string_view For(std::string_view name, bool isFolder) const;
    // The sequence that ends a coloured name.
    std::string_view Reset() const { return m_reset; }
    bool Empty() const { return m_folder.empty() && m_file.empty() && m_suffixes.empty(); }

  private:
    std::string m_folder;  // di
    std::string m_file;    // fi
    std::string m_reset = "\033[0m";
    std::vector<std::pair<std::string, std::string>> m_suffixes;  // *.ext, later ones first
};

}  // namespace folvex
