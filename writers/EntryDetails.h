#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "listing/ListOutput.h"
#include "listing/SnapshotFormat.h"
#include "platform/HostNames.h"

namespace folvex {

struct FileStatus;

// Where sizes and times come from: the host for a real walk, a table in
// tests.
class EntryStatusSource {
  public:
    virtual ~EntryStatusSource() = default;
    virtual EntryStatus RootStatus(const ListRoot& root) = 0;
    virtual EntryStatus Status(const ListEntry& entry) = 0;
    // Whether Status tells what the walk's read of the entry's folder told,
    // so that text made ahead may take an entry's status from there
    // (StatusOfRead) instead; false for a source with statuses of its own.
    virtual bool TakesReadStatuses() const { return false; }
    // The entry's status from its folder's read (null: the host could not
    // tell), as Status tells it; safe on several threads at once.
    virtual EntryStatus StatusOfRead(const FileStatus* status) const {
        (void)status;
        return {};
    }
    // The walk could not read the status of the entry at `path` (not gone),
    // as Status meets it for an entry of text made ahead.
    virtual void NotRead(const std::string& path, int osError) {
        (void)path;
        (void)osError;
    }
};

// Sizes, times and the other facts from the host: one query per entry,
// asked of the walk's own enumeration, so the entry is found relative to
// its folder, or for text made ahead the status that folder's read asked.
// The owners' names are looked up each id once, on whichever thread asks
// first. A status that cannot be read for another reason than the entry
// having gone (an I/O error, a refused access) is told to `unreadable` with
// the entry's path and the errno value, on the walk's thread.
class HostEntryStatus final : public EntryStatusSource {
  public:
    // `changeTime`: each entry's time is its status change time, not its
    // modification time. `userNames`, `groupNames`: the owner's names are
    // looked up (-u, -g).
    explicit HostEntryStatus(bool changeTime = false, bool userNames = false,
                             bool groupNames = false)
        : m_changeTime(changeTime), m_userNames(userNames), m_groupNames(groupNames) {}
    EntryStatus RootStatus(const ListRoot& root) override;
    EntryStatus Status(const ListEntry& entry) override;
    bool TakesReadStatuses() const override { return true; }
    EntryStatus StatusOfRead(const FileStatus* status) const override;
    void NotRead(const std::string& path, int osError) override;

    std::function<void(const std::string& path, int osError)> unreadable;

  private:
    EntryStatus StatusOf(const FileStatus& status) const;

    bool m_changeTime;
    bool m_userNames;
    bool m_groupNames;
    // The names are looked up from the threads that make text ahead too.
    mutable std::mutex m_ownersLock;
    mutable OwnerNames m_owners;
};

// The size and time of each entry as the walk reports them, for the
// writers. Only what the options ask for is looked up: without -s, -h, --du
// and -D no entry is asked about at all. The details of every folder the
// walk enters are kept until it leaves it, where LeaveFolder makes them
// current again; with --du its size is final only then.
class EntryDetails {
  public:
    EntryDetails(EntryDetailOptions options, EntryStatusSource* source);

    const EntryDetailOptions& Options() const { return m_options; }

    void Begin(const ListRoot& root);
    // Makes `entry`'s details current; true when its size is a --du sum
    // that is final only at LeaveFolder.
    bool Entry(const ListEntry& entry);
    // Makes the details of the folder being left current.
    void LeaveFolder();
    // Makes the root's details current, with its final --du sum.
    void End();

    // Whether the entries' text may be made ahead, where their folders are
    // read, from the statuses those reads ask: not with --du, whose sums
    // come as the walk goes, nor from a source with statuses of its own.
    bool Ahead() const;
    // For text made ahead, on any thread: an entry's status from what its
    // folder's read told (null: the host could not tell), its size's state
    // and its time text (empty when not known).
    EntryStatus AheadStatus(const FileStatus* status) const;
    static SizeState StateOf(const EntryStatus& status) {
        return status.known ? SizeState::known : SizeState::unknown;
    }
    std::string_view AheadTime(const EntryStatus& status) const;
    // Tells the source that the walk could not read an entry's status.
    void NotRead(const std::string& path, int osError);

    // Whether the current entry's status (its time, and its size unless it
    // is a --du sum) could be read.
    bool Known() const { return m_current.known; }
    std::uint64_t Size() const { return m_current.size; }
    SizeState GetSizeState() const { return m_sizeState; }
    // The time text of the current entry (empty when not known).
    const std::string& Time();
    // The current entry's status: its kind, permissions, owner, inode and
    // device (when Known()).
    const EntryStatus& Current() const { return m_current; }
    // The size as JSON: a number of bytes, or with -h the human form as a
    // string (as tree -J writes it); null when it is not known. A short sum
    // is the number, or with `partialAsText` the text of the list's
    // brackets ("12290+").
    void AppendJsonSize(std::string& out, bool partialAsText = false) const;
    // The facts asked for (--inodes, --device, -p, -u, -g) as JSON members
    // with tree -J's names and forms, each after a comma: "inode":N,
    // "dev":N, "mode":"0755","prot":"drwxr-xr-x", "user":"name",
    // "group":"name"; null values when the status is not known.
    void AppendJsonFacts(std::string& out, JsonFlavor flavor = JsonFlavor::plain) const;
    // The same of a given size and status, for text made ahead.
    static void AppendJsonSize(std::string& out, const EntryDetailOptions& options,
                               std::uint64_t size, SizeState state, bool partialAsText);
    static void AppendJsonFacts(std::string& out, const EntryDetailOptions& options,
                                const EntryStatus& status, JsonFlavor flavor);

  private:
    EntryDetailOptions m_options;
    EntryStatusSource* m_source;
    EntryTimeFormatter m_times;
    FolderSums m_sums;
    EntryStatus m_current;
    SizeState m_sizeState = SizeState::unknown;
    std::vector<EntryStatus> m_open;  // the root and the entered folders, outermost first
    // Which details these are, for the time formatter each thread that
    // makes text ahead keeps (AheadTime).
    std::uint64_t m_serial;
};

}  // namespace folvex
