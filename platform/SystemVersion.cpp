/*
 * Turns version data that the caller has already fetched into one line of text for a Windows or a
 * Linux system. The Append functions only add to `text`, so what the caller put there stays in
 * front. The Windows side picks words by platform id and version numbers; the Linux side takes the
 * name from os-release text through OsReleaseValue and adds the kernel release.
 */
#include "platform/SystemVersion.h"

#include "platform/Encoding.h"

namespace folvex {

namespace {

// The service-pack text's second character; the zero byte that ends a
// shorter text counts as none.
char SecondCharacter(const std::string& text) { return text.size() > 1 ? text[1] : '\0'; }

// Only the low 16 bits count as the build: 0x040A08AE gives 0x08AE, which is 2222.
std::string Build(const OsVersionRecord& version) {
    return std::to_string(static_cast<int>(version.dwBuildNumber & 0xFFFF));
}

}  // namespace

void AppendWindowsVersion(std::string& text, const OsVersionRecord& version,
                          const std::optional<std::string>& productType) {
    switch (version.dwPlatformId) {
        case 0:
            text += "Microsoft Win32s ";
            break;
        case 1:
            if (version.dwMajorVersion != 4) break;
            if (version.dwMinorVersion == 0) {
                text += "Microsoft Windows 95 ";
                // The letter is looked for behind a leading character: " B" gives 'B' and so
                // "Microsoft Windows 95 OSR2 ".
                const char c = SecondCharacter(version.szCSDVersion);
                if (c == 'C' || c == 'B') text += "OSR2 ";
            } else if (version.dwMinorVersion == 10) {
                text += "Microsoft Windows 98 ";
                if (SecondCharacter(version.szCSDVersion) == 'A') text += "SE ";
            } else if (version.dwMinorVersion == 90) {
                text += "Microsoft Windows Me ";
            }
            break;
        case 2:
            if (version.dwMajorVersion <= 4) {
                text += "Microsoft Windows NT ";
            } else if (version.dwMajorVersion == 5 && version.dwMinorVersion == 0) {
                text += "Microsoft Windows 2000 ";
            } else if (version.dwMajorVersion == 5 && version.dwMinorVersion == 1) {
                text += "Microsoft Windows XP ";
            }
            // A value that matches none of the three words adds nothing, just like a value that
            // could not be read.
            if (productType) {
                if (EqualNoCase(*productType, "WINNT")) {
                    text += "Professional ";
                } else if (EqualNoCase(*productType, "LANMANNT")) {
                    text += "Server ";
                } else if (EqualNoCase(*productType, "SERVERNT")) {
                    text += "Advanced Server ";
                }
            }
            // Up to major version 4 the numbers are spelled out, as in "Microsoft Windows NT
            // version 4.0 Service Pack 6 (Build 1381)". From 5 on only the service pack and build
            // follow. An empty service-pack text leaves two blanks before the bracket.
            if (version.dwMajorVersion <= 4) {
                text += "version " + std::to_string(version.dwMajorVersion) + "." +
                        std::to_string(version.dwMinorVersion) + " " + version.szCSDVersion +
                        " (Build " + Build(version) + ")\n";
            } else {
                text += version.szCSDVersion + " (Build " + Build(version) + ")\n";
            }
            break;
        default:
            break;
    }
}

std::optional<std::string> OsReleaseValue(std::string_view osRelease, std::string_view key) {
    std::optional<std::string> found;
    std::size_t at = 0;
    while (at < osRelease.size()) {
        std::size_t stop = osRelease.find('\n', at);
        if (stop == std::string_view::npos) stop = osRelease.size();
        std::string_view line = osRelease.substr(at, stop - at);
        at = stop + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The key must start the line and be followed directly by '=', so "NAME" matches neither
        // "PRETTY_NAME=x" nor "NAMES=x". Blanks around the key are not skipped.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        const std::string_view raw = line.substr(key.size() + 1);
        std::string value;
        if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
            const char quote = raw[0];
            // The value ends at the matching quote, or at the end of the line when there is none;
            // the rest of the line is ignored. A backslash is dropped and the next character kept
            // only inside double quotes: "a\"b" gives a"b, while in single quotes the backslash
            // stays.
            for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
                if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
                value += raw[i];
            }
        } else {
            value = raw;
        }
        // The search goes on after a match, so the last of several lines with the same key wins.
        found = value;
    }
    return found;
}

void AppendLinuxVersion(std::string& text, std::string_view osRelease,
                        std::string_view kernelRelease) {
    auto name = OsReleaseValue(osRelease, "PRETTY_NAME");
    // An empty value counts as absent. With neither name given and kernel release 6.1.0 the line
    // reads "Linux (Kernel 6.1.0)".
    if (!name || name->empty()) name = OsReleaseValue(osRelease, "NAME");
    if (!name || name->empty()) name = "Linux";
    text += *name;
    if (!kernelRelease.empty()) {
        text += " (Kernel ";
        text += kernelRelease;
        text += ")";
    }
    text += "\n";
}

}  // namespace folvex
