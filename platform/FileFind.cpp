#include "platform/FileFind.h"

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "platform/FileException.h"
#include "platform/ReadAheadHost.h"

namespace folvex {

int FolderErrorCause(int osError) {
    switch (osError) {
        case EMFILE:
        case ENFILE:
            return causeTooManyOpenFiles;
        case EIO:
            return causeHardIO;
        case ENOMEM:
            return causeOutOfMemory;
        default:
            return causeGeneric;
    }
}

bool StatusOfVanishedEntry(int osError) {
    return osError == 0 || osError == ENOENT || osError == ENOTDIR;
}

std::unique_ptr<CFileFind> FolderNotRead(int osError, const std::string& folder) {
    switch (osError) {
        case EACCES:
        case EPERM:
        // Gone, or replaced by something else, since its parent was read;
        // ESRCH is what a folder of /proc gives whose process has ended.
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ESRCH:
            return nullptr;
        default:
            throw FolderReadError{FolderErrorCause(osError), osError, folder};
    }
}

std::unique_ptr<CFileFind> FolderSource::NotRead(int osError, const std::string& folder) {
    if (osError == EACCES || osError == EPERM) m_refused.push_back({folder, osError});
    return FolderNotRead(osError, folder);
}

DiskFolderSource::DiskFolderSource() = default;
DiskFolderSource::DiskFolderSource(const Options& options) : m_options(options) {}

// Each host's source hands the filter to its read-ahead.
void DiskFolderSource::SetWalkFilter(std::function<bool(std::string_view, int)> enters) {
    m_walkFilter = std::move(enters);
}

void DiskFolderSource::SetWalkOrder(WalkOrder order) { m_walkOrder = std::move(order); }

// Each host's source does the work where each folder is read.
void DiskFolderSource::SetFolderWork(FolderWork work) { m_folderWork = std::move(work); }

unsigned DiskFolderSource::DefaultReadThreads() {
    // A thread reading a folder that is not in memory waits for the disk,
    // not for a core, and the disk answers faster with several requests at
    // once: more threads than cores pay off there. The read-ahead lets only
    // one per core (at most 8) work until reads wait for the disk, so the
    // threads past those read only then: on the bench tree with a cold
    // cache, on 15 cores, 16 took 0.96 of the 8-thread floor's time where
    // 8 took 1.28, and with the tree in memory the same as 8. Where the
    // host does not tell a thread's disk reads every thread reads from the
    // start: there it stays at 8.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(4 * cores, ThreadDiskReadsSoFar() < 0 ? 8u : 16u);
}

}  // namespace folvex
