#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/WholeFile.h"

namespace folvex {

class CSheetData;

// "Folvex.cfg" beside the executable of a portable copy; the per-user file
// of an installed one (its folder made, and seeded from a file beside the
// executable when there is none yet).
std::string DefaultSettingsPath();

// The settings record as bytes.
std::string WriteSettings(CSheetData& sheet);

// Reads a settings record into `sheet`, which holds the defaults, as far as
// it is sound: the fields read before a fault keep their values, every rule
// read whole stays in the list, the rest keep their defaults. Bytes after
// field 11 are not looked at. True when the record was read to its end.
bool ReadSettings(std::string_view bytes, CSheetData& sheet);

// The settings file: read once when the sheet is built, written once when
// it goes. Nothing is reported either way; the results are for callers
// that want them.
//
// A file that could not be read whole (damaged, locked, unreadable) is kept
// as "<path>.bak" before the next save replaces it, so nothing the user had
// is lost. A save writes a new file beside the old one and renames it over
// the old one, so an interrupted save leaves the old file whole.
class CSettingsFile {
  public:
    // Larger files are read up to this size; the record never needs more.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    enum LoadResult { loaded, missing, unreadable, damaged };
    enum SaveResult { saved, locked, failed };

    explicit CSettingsFile(std::string path = DefaultSettingsPath());

    LoadResult Load(CSheetData& sheet);
    SaveResult Save(CSheetData& sheet);

    const std::string& GetPath() const { return m_strPath; }
    std::string GetBackupPath() const { return m_strPath + ".bak"; }
    // True after a load that found a file it could not read whole, until a
    // save has kept that file as the backup.
    bool MustKeepOldFile() const { return m_bKeepOld; }

    // Test seam: the writes of Save go through this function.
    void SetWriteFunction(FileWriteFunction write) { m_write = std::move(write); }

  private:
    std::string m_strPath;
    bool m_bKeepOld = false;
    FileWriteFunction m_write;
};

}  // namespace folvex
