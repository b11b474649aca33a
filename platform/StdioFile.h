#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileException.h"
#include "platform/OsFile.h"

namespace folvex {

// The list file: created or emptied, open for reading and writing, held
// exclusively, in text mode (every LF written reaches the file as CR LF, and
// reading turns CR LF back into LF). Positions are byte offsets in the file.
//
// Writes are collected in a window that holds the newest bytes of the file;
// the oldest part of the window goes to disk when it grows past its limit.
// Reads and overwrites behind the window go through one cached block. The
// bytes that reach the file are exactly those written, in their final state.
//
// After a successful Open, a failing write, seek, position query or read
// throws CFileException with the cause of that failure.
class CStdioFile {
  public:
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    static constexpr std::size_t kDefaultWindowBytes = std::size_t{8} << 20;
    static constexpr std::size_t kDefaultBlockBytes = std::size_t{64} << 10;

    explicit CStdioFile(std::size_t windowBytes = kDefaultWindowBytes,
                        std::size_t blockBytes = kDefaultBlockBytes);
    ~CStdioFile();
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // Creates the file or empties it. A file that another program holds
    // locked is neither emptied nor changed. On failure `error` receives the
    // cause, the errno value and the path, and nothing has been changed.
    bool Open(const std::string& path, CFileException* error);

    std::uint64_t GetPosition() const;
    std::uint64_t Seek(std::int64_t offset, int origin);
    void WriteString(std::string_view text);
    // Reads one line up to and including its line end; false at the end.
    bool ReadString(std::string& line);

    // Writes out what is buffered and closes; throws when that fails.
    void Close();
    // Writes out what it can and closes, reporting nothing.
    void Abort();

    bool IsOpen() const { return m_file != kNoFile; }
    const std::string& GetFilePath() const { return m_strPath; }

  private:
    // Memory that holds the file byte at `pos` and the bytes after it, up to
    // the end of the window or of the cached block.
    struct Span {
        char* data;
        std::size_t size;
    };
    Span Access(std::uint64_t pos, bool forWrite);
    void PutBytes(const char* data, std::size_t size);
    void FlushWindowHead(std::size_t bytes);
    void WriteBackBlock();
    void WriteAll(const char* data, std::size_t size, std::uint64_t offset);
    [[noreturn]] void Fail(int cause, int osError) const;

    OsHandle m_file = kNoFile;
    std::string m_strPath;
    std::size_t m_windowLimit;
    std::size_t m_blockBytes;

    std::uint64_t m_size = 0;         // logical file length
    std::uint64_t m_pos = 0;          // current position
    std::uint64_t m_windowStart = 0;  // file bytes [0, m_windowStart) are on disk
    std::vector<char> m_window;       // file bytes [m_windowStart, m_size)

    std::vector<char> m_block;  // cached file bytes behind the window
    std::uint64_t m_blockStart = 0;
    bool m_blockValid = false;
    bool m_blockDirty = false;
};

}  // namespace folvex
