/*
 * Keeps the user's list encoding as one line of text and turns it into the ListFormat a list is
 * written with; loading matches the very words that saving writes.
 */
#include "sheet/ListEncodingChoice.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/HostFile.h"

namespace folvex {

namespace {

constexpr char kGb18030Crlf[] = "gb18030-crlf";
constexpr char kUtf8Lf[] = "utf-8-lf";

}  // namespace

ListFormat FormatOfChoice(ListEncodingChoice choice) {
    ListFormat format;
    // The other choice leaves ListFormat untouched, so it relies on that type's defaults being
    // GB18030 with CR LF.
    if (choice == ListEncodingChoice::utf8Lf) {
        format.charset = ListCharset::utf8;
        format.crlf = false;
    }
    return format;
}

std::string ListEncodingPathBeside(const std::string& settingsPath) {
    return hostfile::PathText(hostfile::LexicalPath(settingsPath).parent_path() /
                              "ListEncoding.cfg");
}

ListEncodingChoice LoadListEncoding(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return ListEncodingChoice::gb18030Crlf;
    // Binary mode keeps a CR, so "utf-8-lf\r" from a file with CR LF ends still matches.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line == kUtf8Lf ? ListEncodingChoice::utf8Lf : ListEncodingChoice::gb18030Crlf;
}

bool SaveListEncoding(const std::string& path, ListEncodingChoice choice) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << (choice == ListEncodingChoice::utf8Lf ? kUtf8Lf : kGb18030Crlf) << '\n';
        // Closing flushes, so a failed open or write shows in the stream before the rename can
        // replace the old file.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::remove(temporary.c_str());
    return !error;
}

}  // namespace folvex
