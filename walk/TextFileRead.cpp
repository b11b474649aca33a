#include "walk/TextFileRead.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/HostFile.h"

namespace folvex {

bool ReadSmallTextFile(const std::string& path, std::string& text, std::string& error,
                       std::size_t limit) {
    text.clear();
    std::error_code status;
    const auto kind = std::filesystem::status(hostfile::FsPath(path), status);
    if (status) {
        error = status.message();
        return false;
    }
    // A folder has no text and a pipe may never end: the bytes of a regular
    // file, or of a character device such as /dev/null (tree's way to give
    // an empty intro), are read, and no more than the limit.
    if (!std::filesystem::is_regular_file(kind) && !std::filesystem::is_character_file(kind)) {
        error = "not a regular file";
        return false;
    }
    std::ifstream in(hostfile::FsPath(path), std::ios::binary);
    if (!in) {
        error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    text.resize(limit + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (in.bad()) {
        error = "read error";
        return false;
    }
    if (got > limit) {
        error = "larger than " + std::to_string(limit >> 10) + " KiB";
        text.clear();
        return false;
    }
    text.resize(got);
    return true;
}

}  // namespace folvex
