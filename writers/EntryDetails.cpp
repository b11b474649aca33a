/*
 * Turns file statuses into the size, time and owner details that the writers print beside an
 * entry. HostEntryStatus asks the host, and EntryDetails keeps the answer for the current entry
 * along with a stack of the folders still open. The order is Begin, then Entry for what the walk
 * meets and LeaveFolder for the folders it entered, then End. AheadStatus and AheadTime form a
 * second path that leaves this current state alone, so other threads can use it during the walk.
 */
#include "writers/EntryDetails.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "platform/FileFind.h"

namespace folvex {

namespace {

// The pre-increment makes serials start at 1, so 0 stays free for a thread's cache in AheadTime
// that has not been filled yet.
std::atomic<std::uint64_t> g_detailsMade{0};

}  // namespace

EntryStatus HostEntryStatus::StatusOf(const FileStatus& status) const {
    EntryStatus entry;
    entry.size = status.size;
    entry.mtime = m_changeTime ? status.ctime : status.mtime;
    entry.known = true;
    entry.mode = status.mode;
    entry.inode = status.inode;
    entry.device = status.device;
    // StatusOfRead brings several threads here and they share one m_owners, hence the lock. With
    // no names asked for, it is not taken.
    if (m_userNames || m_groupNames) {
        const std::lock_guard<std::mutex> lock(m_ownersLock);
        if (m_userNames) entry.user = m_owners.UserName(status.uid);
        if (m_groupNames) entry.group = m_owners.GroupName(status.gid);
    }
    return entry;
}

EntryStatus HostEntryStatus::StatusOfRead(const FileStatus* status) const {
    return status != nullptr ? StatusOf(*status) : EntryStatus{};
}

void HostEntryStatus::NotRead(const std::string& path, int osError) {
    if (unreadable) unreadable(path, osError);
}

EntryStatus HostEntryStatus::RootStatus(const ListRoot& root) {
    FileStatus status;
    const std::string path(root.fullPath);
    if (!GetFileStatus(path, status)) {
        if (unreadable && !StatusOfVanishedEntry(status.osError)) unreadable(path, status.osError);
        return {};
    }
    return StatusOf(status);
}

EntryStatus HostEntryStatus::Status(const ListEntry& entry) {
    FileStatus status;
    if (!entry.find.GetStatus(status)) {
        if (unreadable && !StatusOfVanishedEntry(status.osError))
            unreadable(entry.find.GetFilePath(), status.osError);
        return {};
    }
    return StatusOf(status);
}

EntryDetails::EntryDetails(EntryDetailOptions options, EntryStatusSource* source)
    : m_options(std::move(options)),
      m_source(source),
      m_times(m_options.timeFormat),
      m_serial(++g_detailsMade) {}

bool EntryDetails::Ahead() const {
    if (m_options.du) return false;
    // With no detail asked for there is no status to fetch, so not even a missing source rules out
    // text made ahead.
    return !m_options.Any() || (m_source != nullptr && m_source->TakesReadStatuses());
}

EntryStatus EntryDetails::AheadStatus(const FileStatus* status) const {
    return m_source != nullptr ? m_source->StatusOfRead(status) : EntryStatus{};
}

// The view points into the calling thread's own buffer, so it must be used before that thread asks
// for another time.
std::string_view EntryDetails::AheadTime(const EntryStatus& status) const {
    if (!status.known) return {};
    // Each thread keeps the last time it formatted for these details, as
    // neighbouring entries often share one. In storage without a destructor:
    // a thread_local object that owns memory is freed as its thread leaves,
    // and on the Windows runtime that has corrupted the heap.
    struct Last {
        std::uint64_t serial;
        std::int64_t seconds;
        std::size_t size;
        char text[4096];  // EntryTimeFormatter gives at most 4,095 bytes
    };
    thread_local Last last{};
    // The serial keeps two EntryDetails with different time formats from sharing a cached text on
    // one thread, even if the second is built at the address of the first.
    if (last.serial != m_serial || last.seconds != status.mtime) {
        EntryTimeFormatter times(m_options.timeFormat);
        const std::string& text = times.Format(status.mtime);
        last.size = std::min(text.size(), sizeof last.text);
        std::memcpy(last.text, text.data(), last.size);
        last.serial = m_serial;
        last.seconds = status.mtime;
    }
    return {last.text, last.size};
}

void EntryDetails::NotRead(const std::string& path, int osError) {
    if (m_source != nullptr) m_source->NotRead(path, osError);
}

void EntryDetails::Begin(const ListRoot& root) {
    m_current = m_options.Any() && m_source != nullptr ? m_source->RootStatus(root) : EntryStatus{};
    m_sizeState = m_current.known ? SizeState::known : SizeState::unknown;
    // The root is the bottom of the stack. With --du, m_sums opens a level for each push here and
    // in Entry, so each pop in LeaveFolder has its Close.
    m_open.assign(1, m_current);
    if (m_options.du) m_sums.Open(m_current.size, m_current.known);
}

bool EntryDetails::Entry(const ListEntry& entry) {
    m_current = m_options.Any() && m_source != nullptr ? m_source->Status(entry) : EntryStatus{};
    m_sizeState = m_current.known ? SizeState::known : SizeState::unknown;
    if (entry.isFolder && entry.entered) {
        m_open.push_back(m_current);
        if (m_options.du) m_sums.Open(m_current.size, m_current.known);
        return m_options.du;
    }
    // A file, or a folder that is listed but not entered, is a leaf: its own size is added at once
    // and nothing is pushed.
    if (m_options.du) m_sums.Add(m_current.size, m_current.known);
    return false;
}

void EntryDetails::LeaveFolder() {
    if (m_open.empty()) return;
    m_current = m_open.back();
    m_open.pop_back();
    m_sizeState = m_current.known ? SizeState::known : SizeState::unknown;
    if (m_options.du) {
        const FolderSums::Sum sum = m_sums.Close();
        // Just the size is replaced: the time and facts stay those of the folder's own status, and
        // known still says whether that was read.
        m_current.size = sum.size;
        m_sizeState = sum.complete ? SizeState::known : SizeState::partial;
    }
}

// Folders still open are closed on the way, innermost first. The root was pushed first, so it is
// popped last and stays current.
void EntryDetails::End() {
    while (!m_open.empty()) LeaveFolder();
}

const std::string& EntryDetails::Time() {
    static const std::string kUnknown;
    return m_current.known ? m_times.Format(m_current.mtime) : kUnknown;
}

void EntryDetails::AppendJsonSize(std::string& out, bool partialAsText) const {
    AppendJsonSize(out, m_options, m_current.size, m_sizeState, partialAsText);
}

// Without -h, a partial sum of 12290 becomes the string "12290+" with partialAsText. If
// partialAsText is false, the shortfall is not shown: the result is the plain number, or the human
// string with -h.
void EntryDetails::AppendJsonSize(std::string& out, const EntryDetailOptions& options,
                                  std::uint64_t size, SizeState state, bool partialAsText) {
    if (state == SizeState::unknown) {
        out += "null";
    } else if (state == SizeState::partial && partialAsText) {
        out += '"';
        out += options.human ? HumanSize(size, options.si) : std::to_string(size);
        out += "+\"";
    } else if (options.human) {
        out += '"';
        out += HumanSize(size, options.si);
        out += '"';
    } else {
        out += std::to_string(size);
    }
}

void EntryDetails::AppendJsonFacts(std::string& out, JsonFlavor flavor) const {
    AppendJsonFacts(out, m_options, m_current, flavor);
}

// Each member brings its own leading comma, so the text can follow other members directly, and a
// caller that starts an object with it must drop the first character. Permissions give two
// members, mode and prot.
void EntryDetails::AppendJsonFacts(std::string& out, const EntryDetailOptions& options,
                                   const EntryStatus& status, JsonFlavor flavor) {
    const bool known = status.known;
    const auto text = [&out, known, flavor](std::string_view value) {
        if (known) {
            AppendJsonString(out, value, flavor);
        } else {
            out += "null";
        }
    };
    if (options.inode) {
        out += ",\"inode\":";
        out += known ? std::to_string(status.inode) : "null";
    }
    if (options.device) {
        out += ",\"dev\":";
        out += known ? std::to_string(status.device) : "null";
    }
    if (options.permissions) {
        out += ",\"mode\":";
        text(ModeOctal(status.mode));
        out += ",\"prot\":";
        text(PermissionText(status.mode));
    }
    if (options.user) {
        out += ",\"user\":";
        text(status.user);
    }
    if (options.group) {
        out += ",\"group\":";
        text(status.group);
    }
}

}  // namespace folvex
