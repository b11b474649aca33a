#include "platform/StdioFile.h"

#include <cerrno>
#include <cstring>

namespace folvex {

CStdioFile::CStdioFile(bool textMode) : m_textMode(textMode) {}

CStdioFile::~CStdioFile() { Abort(); }

bool CStdioFile::Open(const std::string& path, CFileException* error) {
    Abort();
    int cause = causeNone;
    int osError = 0;
    const OsListFile opened = OsOpenListFile(path, cause, osError);
    if (opened.handle == kNoFile) {
        if (error != nullptr) *error = CFileException(cause, osError, path);
        return false;
    }
    m_file = opened.handle;
    m_opened = opened;
    m_writeFailed = false;
    m_ownsFile = true;
    m_strPath = path;
    m_buffer.clear();
    m_buffer.reserve(kBufferBytes);
    return true;
}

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
    Put(m_textMode ? kCrLf : kCrLf + 1, m_textMode ? 2 : 1);
}

void CStdioFile::Put(const char* data, std::size_t size) {
    if (m_buffer.size() + size > kBufferBytes) Flush();
    m_buffer.insert(m_buffer.end(), data, data + size);
}

void CStdioFile::Flush() {
    const char* data = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0) {
        // A write that takes nothing and reports nothing has no room left.
        int osError = ENOSPC;
        const std::int64_t put = OsWrite(m_file, data, left, osError);
        if (put <= 0) {
            // What could not be written is dropped: a retry at the next
            // write would put bytes out of order.
            m_buffer.clear();
            Fail(WriteErrorCause(osError), osError);
        }
        data += put;
        left -= static_cast<std::size_t>(put);
    }
    m_buffer.clear();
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
    const OsHandle file = m_file;
    const bool owns = m_ownsFile;
    m_file = kNoFile;
    m_ownsFile = false;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    int osError = 0;
    // A close can be where a network file system reports the failed write.
    const bool closed = !owns || OsClose(file, osError);
    if (!closed) m_writeFailed = true;
    if (m_writeFailed && m_opened.created) OsRemoveCreatedFile(m_strPath, m_opened);
    m_opened = OsListFile{};
    if (!closed && report) throw CFileException(WriteErrorCause(osError), osError, m_strPath);
}

}  // namespace folvex
