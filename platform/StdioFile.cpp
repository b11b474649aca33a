#include "platform/StdioFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/OsFile.h"

namespace folvex {

CStdioFile::CStdioFile(std::size_t windowBytes, std::size_t blockBytes)
    : m_windowLimit(std::max<std::size_t>(windowBytes, 16)),
      m_blockBytes(std::max<std::size_t>(blockBytes, 1)) {}

CStdioFile::~CStdioFile() { Abort(); }

bool CStdioFile::Open(const std::string& path, CFileException* error) {
    Abort();
    int cause = causeNone;
    int osError = 0;
    const OsHandle file = OsOpenListFile(path, cause, osError);
    if (file == kNoFile) {
        if (error != nullptr) *error = CFileException(cause, osError, path);
        return false;
    }
    m_file = file;
    m_strPath = path;
    m_size = m_pos = m_windowStart = 0;
    m_window.clear();
    // Room for a full window and the write that overfills it, so the window
    // never reallocates to twice its size.
    m_window.reserve(m_windowLimit + 64 * 1024);
    m_blockValid = m_blockDirty = false;
    return true;
}

std::uint64_t CStdioFile::GetPosition() const {
    if (m_file == kNoFile) Fail(causeInvalidFile, EBADF);
    return m_pos;
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, int origin) {
    if (m_file == kNoFile) Fail(causeBadSeek, EBADF);
    std::int64_t base = 0;
    switch (origin) {
        case begin:
            base = 0;
            break;
        case current:
            base = static_cast<std::int64_t>(m_pos);
            break;
        case end:
            base = static_cast<std::int64_t>(m_size);
            break;
        default:
            Fail(causeBadSeek, EINVAL);
    }
    const std::int64_t target = base + offset;
    if (target < 0) Fail(causeBadSeek, EINVAL);
    m_pos = static_cast<std::uint64_t>(target);
    return m_pos;
}

void CStdioFile::WriteString(std::string_view text) {
    if (m_file == kNoFile) Fail(causeDiskFull, EBADF);
    static constexpr char kCrLf[2] = {'\r', '\n'};
    while (!text.empty()) {
        const auto lf = text.find('\n');
        const std::size_t plain = lf == std::string_view::npos ? text.size() : lf;
        PutBytes(text.data(), plain);
        if (lf == std::string_view::npos) break;
        PutBytes(kCrLf, 2);
        text.remove_prefix(lf + 1);
    }
}

bool CStdioFile::ReadString(std::string& line) {
    if (m_file == kNoFile) Fail(causeGeneric, EBADF);
    line.clear();
    if (m_pos >= m_size) return false;
    while (m_pos < m_size) {
        const Span span = Access(m_pos, false);
        const auto* lf = static_cast<const char*>(std::memchr(span.data, '\n', span.size));
        const std::size_t take =
            lf != nullptr ? static_cast<std::size_t>(lf - span.data) + 1 : span.size;
        line.append(span.data, take);
        m_pos += take;
        if (lf != nullptr) break;
    }
    if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') {
        line.erase(line.size() - 2, 1);
    }
    return true;
}

void CStdioFile::Close() {
    if (m_file == kNoFile) return;
    try {
        WriteBackBlock();
        FlushWindowHead(m_window.size());
    } catch (...) {
        Abort();
        throw;
    }
    const OsHandle file = m_file;
    m_file = kNoFile;
    int osError = 0;
    if (!OsClose(file, osError)) throw CFileException(causeDiskFull, osError, m_strPath);
}

void CStdioFile::Abort() {
    if (m_file == kNoFile) return;
    try {
        WriteBackBlock();
        FlushWindowHead(m_window.size());
    } catch (const CFileException&) {
        // The caller has a failure to report already.
    }
    int ignored = 0;
    OsClose(m_file, ignored);
    m_file = kNoFile;
    m_window.clear();
    m_window.shrink_to_fit();
    m_block.clear();
    m_block.shrink_to_fit();
    m_blockValid = m_blockDirty = false;
}

CStdioFile::Span CStdioFile::Access(std::uint64_t pos, bool forWrite) {
    if (pos >= m_windowStart) {
        const auto offset = static_cast<std::size_t>(pos - m_windowStart);
        return {m_window.data() + offset, m_window.size() - offset};
    }
    if (!m_blockValid || pos < m_blockStart || pos >= m_blockStart + m_block.size()) {
        WriteBackBlock();
        const std::uint64_t start = pos - pos % m_blockBytes;
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_blockBytes, m_windowStart - start));
        m_block.resize(length);
        std::size_t done = 0;
        while (done < length) {
            int osError = EIO;
            const std::int64_t got =
                OsReadAt(m_file, m_block.data() + done, length - done, start + done, osError);
            if (got <= 0) Fail(forWrite ? causeDiskFull : causeGeneric, osError);
            done += static_cast<std::size_t>(got);
        }
        m_blockStart = start;
        m_blockValid = true;
    }
    if (forWrite) m_blockDirty = true;
    const auto offset = static_cast<std::size_t>(pos - m_blockStart);
    return {m_block.data() + offset, m_block.size() - offset};
}

void CStdioFile::PutBytes(const char* data, std::size_t size) {
    // Overwrites of bytes that exist, wherever they are.
    while (size > 0 && m_pos < m_size) {
        const Span span = Access(m_pos, true);
        const std::size_t take = std::min(size, span.size);
        std::memcpy(span.data, data, take);
        data += take;
        size -= take;
        m_pos += take;
    }
    if (size == 0) return;
    // A write past the end first fills the gap with zero bytes.
    if (m_pos > m_size) {
        m_window.resize(m_window.size() + static_cast<std::size_t>(m_pos - m_size), '\0');
        m_size = m_pos;
    }
    m_window.insert(m_window.end(), data, data + size);
    m_size += size;
    m_pos += size;
    if (m_window.size() > m_windowLimit) {
        // Keep the newer half in memory: the glyph fixes of the folders
        // being left touch the most recent lines most.
        FlushWindowHead(m_window.size() - m_windowLimit / 2);
    }
}

void CStdioFile::FlushWindowHead(std::size_t bytes) {
    if (bytes == 0) return;
    WriteAll(m_window.data(), bytes, m_windowStart);
    m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(bytes));
    m_windowStart += bytes;
}

void CStdioFile::WriteBackBlock() {
    if (!m_blockValid || !m_blockDirty) return;
    m_blockDirty = false;
    WriteAll(m_block.data(), m_block.size(), m_blockStart);
}

void CStdioFile::WriteAll(const char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        int osError = ENOSPC;
        const std::int64_t put = OsWriteAt(m_file, data, size, offset, osError);
        if (put <= 0) Fail(causeDiskFull, osError);
        data += put;
        size -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
}

void CStdioFile::Fail(int cause, int osError) const {
    throw CFileException(cause, osError, m_strPath);
}

}  // namespace folvex
