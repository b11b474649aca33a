#include "rules/SettingsFile.h"

#include "platform/Archive.h"
#include "platform/ProgramFiles.h"
#include "rules/SheetData.h"

namespace folvex {

std::string DefaultSettingsPath() { return SettingsFilePath(); }

std::string WriteSettings(CSheetData& sheet) {
    std::string bytes;
    CArchive ar(&bytes);
    sheet.Serialize(ar);
    return bytes;
}

bool ReadSettings(std::string_view bytes, CSheetData& sheet) {
    CArchive ar(bytes);
    bool sound = true;
    try {
        sheet.Serialize(ar);
    } catch (const CArchiveException&) {
        sound = false;
    }
    // This program never stores a level limit outside 1 to 10; the Make page
    // would greet such a value with its range message at every keystroke.
    // It counts as damage: the default stands and the file is kept aside.
    CMakePageData& make = sheet.GetMakeData();
    if (make.m_nLevels < kMinLevels || make.m_nLevels > kMaxLevels) {
        make.m_nLevels = CMakePageData().m_nLevels;
        sound = false;
    }
    return sound;
}

CSettingsFile::CSettingsFile(std::string path) : m_strPath(std::move(path)) {}

CSettingsFile::LoadResult CSettingsFile::Load(CSheetData& sheet) {
    std::string bytes;
    switch (ReadWholeFile(m_strPath, kMaxBytes, bytes)) {
        case FileReadResult::missing:
            return missing;
        case FileReadResult::unavailable:
            m_bKeepOld = true;
            return unreadable;
        case FileReadResult::read:
            break;
    }
    if (!ReadSettings(bytes, sheet)) {
        m_bKeepOld = true;
        return damaged;
    }
    return loaded;
}

CSettingsFile::SaveResult CSettingsFile::Save(CSheetData& sheet) {
    std::string bytes;
    try {
        bytes = WriteSettings(sheet);
    } catch (const CArchiveException&) {
        return failed;  // a text too long for the layout
    }
    ReplaceOptions options;
    if (m_bKeepOld) options.backupPath = GetBackupPath();
    options.write = m_write;
    switch (ReplaceWholeFile(m_strPath, bytes, options)) {
        case ReplaceResult::replaced:
            m_bKeepOld = false;
            return saved;
        case ReplaceResult::locked:
            return locked;
        case ReplaceResult::failed:
            break;
    }
    return failed;
}

}  // namespace folvex
