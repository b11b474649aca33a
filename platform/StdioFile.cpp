/*
 * Buffers output for one file or standard output and writes it on the caller's thread or on a
 * thread of its own. Put gathers data in m_buffer; without the thread Flush writes it directly,
 * with it HandOver queues buffers for WriteBehindLoop and Drain waits for them. A failed write
 * surfaces as a CFileException on the caller's thread, with write-behind possibly at a later call.
 * Close and Abort both end in Release, which joins the thread, closes the file and, after
 * OpenReplacing, renames the new file over the target or removes it.
 */
#include "platform/StdioFile.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/HostFile.h"

namespace folvex {

// The writing thread of SetWriteBehind and the buffers between it and the
// caller. Every buffer holds kBufferBytes; there are never more than
// kWaiting + 2 of them, so that the vectors here never grow after the start.
struct CStdioFile::Behind {
    // The most buffers that may be queued; the other two are the one the caller fills and the one
    // the thread writes.
    static constexpr std::size_t kWaiting = 16;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<char>> queued;  // to write, the first first
    std::vector<std::vector<char>> spare;   // written, to fill again
    bool writing = false;                   // the thread holds a buffer
    bool ending = false;                    // no more buffers come
    bool failed = false;                    // a write failed: the rest is dropped
    int osError = 0;
    std::thread thread;
};

CStdioFile::CStdioFile(bool textMode) : m_textMode(textMode) {}

CStdioFile::~CStdioFile() { Abort(); }

bool CStdioFile::Open(const std::string& path, CFileException* error) {
    Abort();
    int cause = causeNone;
    int osError = 0;
    OsListFile opened = OsOpenListFile(path, cause, osError, m_writeBehind);
    if (opened.handle == kNoFile) {
        if (error != nullptr) *error = CFileException(cause, osError, path);
        return false;
    }
    // The handle and m_opened must be in place before StartBehind, because the new thread reads
    // both at once, without the lock.
    m_file = opened.handle;
    m_opened = opened;
    m_writeFailed = false;
    m_ownsFile = true;
    m_strPath = path;
    m_buffer.clear();
    m_buffer.reserve(kBufferBytes);
    if (m_writeBehind) StartBehind();
    if (!m_behind && opened.toEmpty) {
        // No thread to empty it: here, as an open that fails.
        if (!OsEmptyListFile(m_file, osError)) {
            m_writeFailed = true;
            Release(false);
            if (error != nullptr) *error = CFileException(OpenErrorCause(osError), osError, path);
            return false;
        }
        m_opened.toEmpty = false;
    }
    return true;
}

// Output goes to a new file beside the target, which Release renames over it only after a
// successful Close. A target that is no regular file, or an existing one whose folder refuses the
// new file, is written in place through Open, without that protection.
bool CStdioFile::OpenReplacing(const std::string& path, CFileException* error) {
    Abort();
    const std::string target = hostfile::ResolveLink(path);
    std::error_code statusError;
    const std::filesystem::file_status status =
        std::filesystem::status(hostfile::FsPath(target), statusError);
    const bool exists = !statusError && std::filesystem::exists(status);
    if (exists && !std::filesystem::is_regular_file(status)) return Open(path, error);
    const auto refuse = [&](int cause, int osError) {
        if (error != nullptr) *error = CFileException(cause, osError, path);
        return false;
    };
    int mode = -1;
    if (exists) {
        int fd = -1;
        errno = 0;
        // Nothing is written through this handle. It yields the mode to carry over and shows a
        // locked target early.
        const hostfile::OpenStatus opened = hostfile::OpenExisting(target, true, fd);
        const int osError = errno;
        if (opened == hostfile::OpenStatus::opened) mode = hostfile::FileMode(fd);
        if (fd >= 0) hostfile::CloseFile(fd);
        if (opened == hostfile::OpenStatus::locked) return refuse(causeSharingViolation, 0);
        if (opened == hostfile::OpenStatus::failed)
            return refuse(OpenErrorCause(osError), osError);
    }
    // The counter is atomic and shared by the whole process, so files opened on several threads
    // get different names. In process 42 the first name for a.txt is a.txt.new-42-1.
    static std::atomic<unsigned> made{0};
    std::string newPath;
    do {
        newPath = target + ".new-" + std::to_string(hostfile::ProcessId()) + "-" +
                  std::to_string(++made);
    } while (hostfile::NameExists(newPath));
    if (!Open(newPath, error)) {
        // A folder where no file can be made, holding a file that can be
        // written: written in place, as a list.
        if (exists) return Open(path, error);
        if (error != nullptr) error->m_strFileName = path;
        return false;
    }
    // Set only now, since Open stored the temporary name and later errors are to name the caller's
    // path. A nonempty m_replacedPath is what makes Release rename.
    m_strPath = path;
    m_newPath = std::move(newPath);
    m_replacedPath = target;
    m_replacedMode = mode;
    return true;
}

// With m_ownsFile false Release does not close the process's output. No writing thread is started
// here, even when m_writeBehind is set.
void CStdioFile::OpenStandardOutput(const std::string& name) {
    Abort();
    m_file = OsStandardOutput();
    m_opened = OsListFile{};
    m_writeFailed = false;
    m_ownsFile = false;
    m_strPath = name;
    m_buffer.clear();
    m_buffer.reserve(kBufferBytes);
}

void CStdioFile::WriteString(std::string_view text) {
    if (m_file == kNoFile) throw CFileException(causeInvalidFile, EBADF, m_strPath);
    if (!m_textMode) {
        Put(text.data(), text.size());
        return;
    }
    static constexpr char kCrLf[2] = {'\r', '\n'};
    while (!text.empty()) {
        const auto lf = text.find('\n');
        const std::size_t plain = lf == std::string_view::npos ? text.size() : lf;
        Put(text.data(), plain);
        if (lf == std::string_view::npos) break;
        Put(kCrLf, 2);
        text.remove_prefix(lf + 1);
    }
}

void CStdioFile::WriteLine(std::string_view text) {
    if (m_file == kNoFile) throw CFileException(causeInvalidFile, EBADF, m_strPath);
    static constexpr char kCrLf[2] = {'\r', '\n'};
    Put(text.data(), text.size());
    // kCrLf + 1 points at the LF alone, for binary mode. Unlike in WriteString, line feeds inside
    // the text are not translated.
    Put(m_textMode ? kCrLf : kCrLf + 1, m_textMode ? 2 : 1);
}

void CStdioFile::WriteBytes(std::string_view bytes) {
    if (m_file == kNoFile) throw CFileException(causeInvalidFile, EBADF, m_strPath);
    Put(bytes.data(), bytes.size());
}

void CStdioFile::StartBehind() {
    try {
        auto behind = std::make_unique<Behind>();
        behind->queued.reserve(Behind::kWaiting);
        behind->spare.reserve(Behind::kWaiting + 2);
        // Moved into m_behind before the thread starts, because the loop dereferences it first. If
        // starting the thread throws, m_behind is emptied again and writing falls back to the
        // caller's thread.
        m_behind = std::move(behind);
        m_behind->thread = std::thread([this] { WriteBehindLoop(); });
    } catch (const std::system_error&) {
        m_behind.reset();
    } catch (const std::bad_alloc&) {
        m_behind.reset();
    }
}

// Runs on the writing thread. Write failures are recorded in Behind rather than thrown, as an
// exception leaving a thread function ends the program; HandOver and Drain turn them into
// exceptions for the caller.
void CStdioFile::WriteBehindLoop() {
    Behind& behind = *m_behind;
    int emptyError = 0;
    const bool emptied = !m_opened.toEmpty || OsEmptyListFile(m_file, emptyError);
    std::unique_lock<std::mutex> lock(behind.mutex);
    if (!emptied) {
        behind.failed = true;
        behind.osError = emptyError;
    }
    for (;;) {
        behind.changed.wait(lock, [&behind] { return !behind.queued.empty() || behind.ending; });
        if (behind.queued.empty()) return;
        std::vector<char> buffer = std::move(behind.queued.front());
        behind.queued.erase(behind.queued.begin());
        behind.writing = true;
        const bool drop = behind.failed;
        // The write runs unlocked so that the caller can go on queueing. Meanwhile writing stays
        // true, since an empty queue alone would look finished to Drain.
        lock.unlock();
        int osError = 0;
        const bool written = drop || WriteAll(buffer.data(), buffer.size(), osError);
        buffer.clear();
        lock.lock();
        if (!written) {
            behind.failed = true;
            behind.osError = osError;
        }
        behind.writing = false;
        behind.spare.push_back(std::move(buffer));
        lock.unlock();
        behind.changed.notify_all();
        lock.lock();
    }
}

// Queues m_buffer and gives the caller a written buffer to refill, or a new one when none is
// spare. It blocks while kWaiting buffers are queued, which bounds the memory; after a failure
// m_buffer is dropped instead.
void CStdioFile::HandOver() {
    Behind& behind = *m_behind;
    std::vector<char> next;
    bool failed = false;
    int osError = 0;
    {
        std::unique_lock<std::mutex> lock(behind.mutex);
        behind.changed.wait(lock, [&behind] {
            return behind.queued.size() < Behind::kWaiting || behind.failed;
        });
        failed = behind.failed;
        osError = behind.osError;
        if (!failed && !m_buffer.empty()) behind.queued.push_back(std::move(m_buffer));
        if (!behind.spare.empty()) {
            next = std::move(behind.spare.back());
            behind.spare.pop_back();
        }
    }
    behind.changed.notify_all();
    m_buffer = std::move(next);
    m_buffer.clear();
    if (failed) Fail(WriteErrorCause(osError), osError);
    m_buffer.reserve(kBufferBytes);
}

// Waits until the queued buffers have been dealt with. This ends after a failure too, because the
// loop keeps taking buffers and drops them.
void CStdioFile::Drain() {
    Behind& behind = *m_behind;
    bool failed = false;
    int osError = 0;
    {
        std::unique_lock<std::mutex> lock(behind.mutex);
        behind.changed.wait(lock, [&behind] { return behind.queued.empty() && !behind.writing; });
        failed = behind.failed;
        osError = behind.osError;
    }
    if (failed) Fail(WriteErrorCause(osError), osError);
}

// The flag is set under the mutex so that the thread cannot miss it between testing its condition
// and sleeping. Behind may be destroyed only after the join.
void CStdioFile::EndBehind() {
    if (!m_behind) return;
    {
        const std::lock_guard<std::mutex> lock(m_behind->mutex);
        m_behind->ending = true;
    }
    m_behind->changed.notify_all();
    m_behind->thread.join();
    m_behind.reset();
}

void CStdioFile::Put(const char* data, std::size_t size) {
    if (m_behind) {
        // Each buffer filled to the brim and handed over: a large piece
        // goes buffer by buffer, never whole into one.
        while (m_buffer.size() + size > kBufferBytes) {
            // With 10 bytes of room and 25 to add, 10 complete this buffer and 15 go into the
            // next. A buffer filled exactly stays here until more data or a flush comes.
            const std::size_t room = kBufferBytes - m_buffer.size();
            m_buffer.insert(m_buffer.end(), data, data + room);
            data += room;
            size -= room;
            HandOver();
        }
        m_buffer.insert(m_buffer.end(), data, data + size);
        return;
    }
    if (m_buffer.size() + size > kBufferBytes) {
        Flush();
        // What would fill the buffer on its own goes out at once, from
        // where it is.
        if (size >= kBufferBytes) {
            WriteOut(data, size);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

void CStdioFile::Flush() {
    if (m_behind) {
        HandOver();
        Drain();
        return;
    }
    try {
        WriteOut(m_buffer.data(), m_buffer.size());
    } catch (...) {
        // Cleared on failure too, so that the Flush in a later Abort does not write these bytes
        // again.
        m_buffer.clear();
        throw;
    }
    m_buffer.clear();
}

void CStdioFile::WriteOut(const char* data, std::size_t size) {
    // What could not be written is dropped: a retry at the next write would
    // put bytes out of order.
    int osError = 0;
    if (!WriteAll(data, size, osError)) Fail(WriteErrorCause(osError), osError);
}

bool CStdioFile::WriteAll(const char* data, std::size_t left, int& osError) {
    while (left > 0) {
        // A write that takes nothing and reports nothing has no room left.
        osError = ENOSPC;
        const std::int64_t put = OsWrite(m_file, data, left, osError);
        if (put <= 0) return false;
        data += put;
        left -= static_cast<std::size_t>(put);
    }
    return true;
}

void CStdioFile::Close() {
    if (m_file == kNoFile) return;
    try {
        Flush();
    } catch (...) {
        Release(false);
        throw;
    }
    Release(true);
}

// Still writes what is buffered, then closes without reporting. A new file from OpenReplacing is
// discarded; one from Open is removed only if writing failed and the open had made it.
void CStdioFile::Abort() {
    if (m_file == kNoFile) return;
    try {
        Flush();
    } catch (const CFileException&) {
        // The caller has a failure to report already.
    }
    Release(false);
}

void CStdioFile::Fail(int cause, int osError) {
    m_writeFailed = true;
    throw CFileException(cause, osError, m_strPath);
}

void CStdioFile::Release(bool report) {
    // The thread writes what it was given before it ends (or drops it
    // after a failure), and nothing after the close.
    EndBehind();
    const OsHandle file = m_file;
    const bool owns = m_ownsFile;
    // Forgotten before anything below can throw, so a later Close or the destructor finds nothing
    // left to do.
    m_file = kNoFile;
    m_ownsFile = false;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    int osError = 0;
    // A close can be where a network file system reports the failed write.
    const bool closed = !owns || OsClose(file, osError);
    if (!closed) m_writeFailed = true;
    if (!m_replacedPath.empty()) {
        const std::string newPath = std::exchange(m_newPath, {});
        const std::string target = std::exchange(m_replacedPath, {});
        bool named = false;
        int renameError = 0;
        if (report && !m_writeFailed) {
            std::error_code ignored;
            // The old file's mode is applied while the new file still has its temporary name;
            // failing to set it does not stop the rename.
            if (m_replacedMode > 0)
                std::filesystem::permissions(hostfile::FsPath(newPath),
                                             static_cast<std::filesystem::perms>(m_replacedMode),
                                             ignored);
            errno = 0;
            named = hostfile::RenameOver(newPath, target);
            renameError = errno;
        }
        if (!named) OsRemoveCreatedFile(newPath, m_opened);
        m_opened = OsListFile{};
        // A failed close also leaves named false, so it is tested first to report the real cause.
        if (!closed && report) throw CFileException(WriteErrorCause(osError), osError, m_strPath);
        if (report && !named)
            throw CFileException(OpenErrorCause(renameError), renameError, m_strPath);
        return;
    }
    if (m_writeFailed && m_opened.created) OsRemoveCreatedFile(m_strPath, m_opened);
    m_opened = OsListFile{};
    if (!closed && report) throw CFileException(WriteErrorCause(osError), osError, m_strPath);
}

}  // namespace folvex
