/*
 * Extracts the desktop path from the text of a user-dirs file without running a shell. Each line
 * is trimmed and matched against the key, its value is unquoted by ShellValue, the home variable
 * is expanded, and the result is kept only if it is absolute. The scan runs to the end of the
 * text, so a later usable line replaces an earlier one.
 */
#include "platform/DesktopFolder.h"

namespace folvex {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value of a shell assignment: "double quoted" with \ escaping \ " $ `,
// 'single quoted', or bare. Nothing for a quote that is not closed.
std::optional<std::string> ShellValue(std::string_view text) {
    std::string value;
    if (text.starts_with('"')) {
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] == '"') return value;
            // A backslash before any other character stays in the value: \$ gives $, but \n stays
            // as both characters.
            if (text[i] == '\\' && i + 1 < text.size() &&
                std::string_view("\\\"$`").find(text[i + 1]) != std::string_view::npos) {
                ++i;
            }
            value += text[i];
        }
        return std::nullopt;
    }
    if (text.starts_with('\'')) {
        const auto close = text.find('\'', 1);
        if (close == std::string_view::npos) return std::nullopt;
        return std::string(text.substr(1, close - 1));
    }
    return std::string(text);
}

}  // namespace

std::optional<std::string> DesktopFromUserDirs(std::string_view userDirs, const std::string& home) {
    std::optional<std::string> desktop;
    std::size_t at = 0;
    while (at < userDirs.size()) {
        std::size_t stop = userDirs.find('\n', at);
        if (stop == std::string_view::npos) stop = userDirs.size();
        const std::string_view line = TrimBlanks(userDirs.substr(at, stop - at));
        // On a last line without a line feed this passes the size, which ends the loop.
        at = stop + 1;
        constexpr std::string_view key = "XDG_DESKTOP_DIR=";
        if (!line.starts_with(key)) continue;
        const auto quoted = ShellValue(line.substr(key.size()));
        if (!quoted) continue;
        std::string value = *quoted;
        for (const std::string_view variable : {"$HOME", "${HOME}"}) {
            // The name must end at a slash or at the end of the value: with home /home/u,
            // $HOME/Desk becomes /home/u/Desk, while $HOMES/Desk is left alone and then dropped as
            // not absolute.
            if (value.starts_with(variable) &&
                (value.size() == variable.size() || value[variable.size()] == '/')) {
                value = home + value.substr(variable.size());
                break;
            }
        }
        // A rejected value leaves the earlier result standing.
        if (!value.empty() && value[0] == '/' && value.find('\0') == std::string::npos) {
            desktop = value;
        }
    }
    return desktop;
}

}  // namespace folvex
