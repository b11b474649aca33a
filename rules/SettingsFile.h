#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "rules/WholeFile.h"

namespace folvex {

class CSheetData;

// "Folvex.cfg" beside the executable of a portable copy; the per-user file
// of an installed one (its folder made, and seeded from a file beside the
// executable when there is none yet).
std::string DefaultSettingsPath();

// The settings file that a run which only reads the settings (the command
// line's --rule) reads: the same file, but nothing is made or copied for it.
// An installed copy without a per-user file yet reads the starting settings
// beside the executable; with neither, it names the per-user file.
std::string SettingsPathToRead();

// The settings record as bytes.
std::string WriteSettings(CSheetData& sheet);

// Reads a settings record into `sheet`, which holds the defaults, as far as
// it is sound: the fields read before a fault keep their values, every rule
// read whole stays in the list, the rest keep their defaults. Bytes after
// field 11 are not looked at. True when the record was read to its end.
bool ReadSettings(std::string_view bytes, CSheetData& sheet);

// The record that keeps the changes of two runs that started from the same
// record `base`: `mine`, about to be saved, and `theirs`, what another run
// saved meanwhile. Field by field, a field `mine` changed from `base` takes
// its value from `mine`, any other from `theirs`. Rules are matched by name:
// each side's additions, removals and changed extensions stay, and where
// both changed the same thing `mine` wins, as the later save. A rule index
// (the Make page's rule, the Rules page's selection with its control state,
// the current rule) follows its rule to its place in the merged list.
// When `theirs` is not a sound record, `mine` is the result.
std::string MergeSettings(std::string_view base, std::string_view mine, std::string_view theirs);

// The settings file: read once when the sheet is built, written once when
// it goes. Nothing is reported here; the results are for callers that want
// them.
//
// A file that exists but cannot be read now (locked by another program, no
// permission, an I/O error, not a regular file) makes the settings
// read-only for the run: the defaults are used and Save leaves that file
// alone, so the user's settings are there again once it can be read.
//
// A file that was read but is damaged is kept as a backup before the next
// save replaces it: "<path>.bak", or, when that holds something else, the
// first free one of "<path>.bak.1" to "<path>.bak.5". When all six hold
// other contents, the oldest (".bak") goes, the others move down one name
// and the damaged file becomes ".bak.5". A save writes a new file beside the
// old one and renames it over the old one, so an interrupted save leaves the
// old file whole; leftovers of saves killed more than a minute ago are
// removed. Another Folvex that is saving holds the file locked for a moment:
// a save waits up to kLockWait for it; a lock held longer makes the save
// `locked`. A save after a Load merges, under the lock, what it writes with
// what another Folvex saved since that Load (MergeSettings), so two windows
// on one file both keep their changes.
class CSettingsFile {
  public:
    // Larger files are read up to this size; the record never needs more.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
    // Numbered backups after the first, ".bak.1" to ".bak.5".
    static constexpr int kMaxNumberedBackups = 5;
    // How long a save waits for another program's lock on the file.
    static constexpr std::chrono::milliseconds kLockWait{2000};

    enum LoadResult { loaded, missing, unreadable, damaged };
    // readOnly: the last load could not read the file; nothing was written.
    enum SaveResult { saved, locked, failed, readOnly };

    explicit CSettingsFile(std::string path = DefaultSettingsPath());

    LoadResult Load(CSheetData& sheet);
    SaveResult Save(CSheetData& sheet);

    const std::string& GetPath() const { return m_strPath; }
    // 0: "<path>.bak"; n from 1 to kMaxNumberedBackups: "<path>.bak.n".
    std::string GetBackupPath(int n = 0) const;

    // The result of the last load; `missing` before any.
    LoadResult GetLoadResult() const { return m_loadResult; }
    // False after a load that found a file it could not read: Save will not
    // write this run.
    bool WillSave() const { return m_loadResult != unreadable; }
    // Why the file could not be read, as a clause ("another program holds
    // it locked"); empty when it could.
    std::string UnreadableCause() const;
    // The message that tells the user, once at start, that the settings are
    // read-only for this run, and why; empty when Save will write.
    std::string ReadOnlyMessage() const;

    // Why the last save failed or was `locked`, as a clause for
    // SettingsNotSavedMessage: the backup that could not be made, or the
    // cause the system gave; empty after a save that wrote.
    std::string SaveFailureText() const;

    // True after a load that found a damaged file, until a save has kept
    // that file as a backup.
    bool MustKeepOldFile() const { return m_bKeepOld; }

    // Test seam: the writes of Save go through this function.
    void SetWriteFunction(FileWriteFunction write) { m_write = std::move(write); }

  private:
    std::string m_strPath;
    LoadResult m_loadResult = missing;
    FileReadFailure m_readFailure;
    bool m_bKeepOld = false;
    FileWriteFunction m_write;
    // The record as the last Load left the sheet (the defaults when there
    // was no file): what Save's changes are measured against. Empty before
    // a Load, when Save writes the sheet as it is.
    std::string m_base;
    bool m_bLoaded = false;
    SaveResult m_saveResult = saved;
    ReplaceFailure m_saveFailure;
};

}  // namespace folvex
