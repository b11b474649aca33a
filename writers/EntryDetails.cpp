#include "writers/EntryDetails.h"

#include "platform/FileFind.h"

namespace folvex {

EntryStatus HostEntryStatus::StatusOf(const FileStatus& status) {
    EntryStatus entry;
    entry.size = status.size;
    entry.mtime = m_changeTime ? status.ctime : status.mtime;
    entry.known = true;
    entry.mode = status.mode;
    entry.inode = status.inode;
    entry.device = status.device;
    if (m_userNames) entry.user = m_owners.UserName(status.uid);
    if (m_groupNames) entry.group = m_owners.GroupName(status.gid);
    return entry;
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
    : m_options(std::move(options)), m_source(source), m_times(m_options.timeFormat) {}

void EntryDetails::Begin(const ListRoot& root) {
    m_current = m_options.Any() && m_source != nullptr ? m_source->RootStatus(root) : EntryStatus{};
    m_sizeState = m_current.known ? SizeState::known : SizeState::unknown;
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
        m_current.size = sum.size;
        m_sizeState = sum.complete ? SizeState::known : SizeState::partial;
    }
}

void EntryDetails::End() {
    while (!m_open.empty()) LeaveFolder();
}

const std::string& EntryDetails::Time() {
    static const std::string kUnknown;
    return m_current.known ? m_times.Format(m_current.mtime) : kUnknown;
}

void EntryDetails::AppendJsonSize(std::string& out, bool partialAsText) const {
    if (m_sizeState == SizeState::unknown) {
        out += "null";
    } else if (m_sizeState == SizeState::partial && partialAsText) {
        out += '"';
        out += m_options.human ? HumanSize(m_current.size, m_options.si)
                               : std::to_string(m_current.size);
        out += "+\"";
    } else if (m_options.human) {
        out += '"';
        out += HumanSize(m_current.size, m_options.si);
        out += '"';
    } else {
        out += std::to_string(m_current.size);
    }
}

void EntryDetails::AppendJsonFacts(std::string& out, JsonFlavor flavor) const {
    const bool known = m_current.known;
    const auto text = [&out, known, flavor](std::string_view value) {
        if (known) {
            AppendJsonString(out, value, flavor);
        } else {
            out += "null";
        }
    };
    if (m_options.inode) {
        out += ",\"inode\":";
        out += known ? std::to_string(m_current.inode) : "null";
    }
    if (m_options.device) {
        out += ",\"dev\":";
        out += known ? std::to_string(m_current.device) : "null";
    }
    if (m_options.permissions) {
        out += ",\"mode\":";
        text(ModeOctal(m_current.mode));
        out += ",\"prot\":";
        text(PermissionText(m_current.mode));
    }
    if (m_options.user) {
        out += ",\"user\":";
        text(m_current.user);
    }
    if (m_options.group) {
        out += ",\"group\":";
        text(m_current.group);
    }
}

}  // namespace folvex
