#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileException.h"
#include "platform/OsFile.h"

namespace folvex {

// The list file, written front to back and never read or sought: a file,
// a device, a pipe or standard output. In text mode every LF written
// reaches the output as CR LF.
//
// Writes are gathered in a small buffer and go out in order; nothing is
// written twice. After a successful Open, a failing write or close throws
// CFileException with the cause of that failure (a full disk, a hardware
// I/O error, a bad seek, or the generic cause) and the path. What went out
// before stays, except in a file that this Open made: a list that could not
// be written leaves no file behind that was not there before.
class CStdioFile {
  public:
    static constexpr std::size_t kBufferBytes = std::size_t{64} << 10;

    explicit CStdioFile(bool textMode = true);
    ~CStdioFile();
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // Opens the path for writing, locked against other openers, emptied
    // when it is a file (see OsOpenListFile). On failure `error` receives
    // the cause, the errno value and the path, and nothing has been changed.
    bool Open(const std::string& path, CFileException* error);
    // Opens to replace the file at `path` (through a link: the link's
    // target) whole: what is written goes into a new file beside it, which
    // takes its name at a Close that succeeds, with the old file's
    // permissions. A failure, an Abort or a kill leaves the old file as it
    // was. A file that could not be written in place (read-only, locked by
    // another program) is refused as Open refuses it; a device, a pipe or a
    // folder is opened as Open opens it, and so is a file in a folder where
    // no new file can be made.
    bool OpenReplacing(const std::string& path, CFileException* error);
    // The path written until Close replaces the target (OpenReplacing);
    // empty when the file is written in place.
    const std::string& WritingPath() const { return m_newPath; }
    // Writes to the process's standard output; `name` stands for it in
    // failures. Close flushes it and leaves it open.
    void OpenStandardOutput(const std::string& name);

    void WriteString(std::string_view text);
    // Writes a text that holds no line feed, then a line end: the same as
    // WriteString of the text and "\n", without looking for line feeds in it.
    void WriteLine(std::string_view text);
    // Writes bytes as they are, also in text mode: lines already made with
    // the file's own line ends (LineEnd()).
    void WriteBytes(std::string_view bytes);
    // What a line feed written in this file's mode reaches it as.
    std::string_view LineEnd() const { return m_textMode ? "\r\n" : "\n"; }

    // Whether the files that Open and OpenReplacing open from here on are
    // written behind: their buffers go out on a thread of their own, in
    // order, while the caller fills the next, so that the caller only copies
    // bytes and the host's writes (and their wait for the page cache or the
    // disk) run beside it; the emptying of a file written in place runs
    // there too, before the first write. At most 16 buffers wait. A
    // failure of either is thrown by the write that hands over the next
    // buffer, or by Close; what follows it is dropped, as without. Where no
    // thread can be started, the caller writes itself.
    void SetWriteBehind(bool behind) { m_writeBehind = behind; }

    // Writes out what is buffered and closes; throws when that fails.
    void Close();
    // Writes out what it can and closes, reporting nothing. A file that
    // Open made and that a write failed on is removed.
    void Abort();

    bool IsOpen() const { return m_file != kNoFile; }
    const std::string& GetFilePath() const { return m_strPath; }

  private:
    struct Behind;

    void Put(const char* data, std::size_t size);
    void Flush();
    void WriteOut(const char* data, std::size_t size);
    // WriteOut without throwing: false with the host's error number.
    bool WriteAll(const char* data, std::size_t size, int& osError);
    // Written behind: starts the thread; gives it the buffer and takes an
    // empty one; waits until every buffer given is written; ends the thread.
    void StartBehind();
    void HandOver();
    void Drain();
    void EndBehind();
    void WriteBehindLoop();
    void Release(bool report);
    [[noreturn]] void Fail(int cause, int osError);

    bool m_textMode;
    OsHandle m_file = kNoFile;
    OsListFile m_opened;
    bool m_writeFailed = false;
    bool m_ownsFile = false;
    std::string m_strPath;
    std::vector<char> m_buffer;
    bool m_writeBehind = false;
    std::unique_ptr<Behind> m_behind;
    // OpenReplacing: the file written, the one it replaces at Close, and
    // that one's permission bits (-1 when none are carried over).
    std::string m_newPath;
    std::string m_replacedPath;
    int m_replacedMode = -1;
};

}  // namespace folvex
