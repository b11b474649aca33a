#include "listing/ListCharset.h"

#include <cstdio>
#include <fstream>

#include "platform/Encoding.h"

namespace folvex {

namespace {

constexpr int kHeaderLines = 5;

// The UTF-8 text of a line part, or the part itself when it is not GB18030
// (a name that was not valid in the host encoding and was written as is).
void AppendAsUtf8(std::string& out, std::string_view part) {
    if (!ListTextToUtf8(part, out)) out.append(part);
}

}  // namespace

std::string ConvertListLine(const std::string& line, bool treeLine, ListCharset charset) {
    if (charset == ListCharset::gb18030) return line;
    std::string out;
    std::string_view rest = line;
    if (treeLine) {
        const bool ascii = charset == ListCharset::ascii;
        // Prefix groups, then the entry's glyph; the name follows.
        for (;;) {
            if (rest.starts_with("\xA9\xA6\t")) {
                out += ascii ? "| \t" : "\u2502\t";
                rest.remove_prefix(3);
            } else if (rest.starts_with("  \t")) {
                out += "  \t";
                rest.remove_prefix(3);
            } else {
                break;
            }
        }
        if (rest.starts_with("\xA9\xC0")) {
            out += ascii ? "|-" : "\u251C";
            rest.remove_prefix(2);
        } else if (rest.starts_with("\xA9\xB8")) {
            out += ascii ? "`-" : "\u2514";
            rest.remove_prefix(2);
        }
    }
    AppendAsUtf8(out, rest);
    return out;
}

bool ConvertListFile(const std::string& path, ListCharset charset) {
    if (charset == ListCharset::gb18030) return true;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string temp = path + ".converting";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number;
        out << ConvertListLine(line, number > kHeaderLines, charset) << "\r\n";
    }
    out.close();
    if (in.bad() || !out || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace folvex
