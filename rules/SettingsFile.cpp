#include "rules/SettingsFile.h"

#include <system_error>

#include "platform/ProgramFiles.h"
#include "rules/Archive.h"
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

std::string CSettingsFile::GetBackupPath(int n) const {
    return n == 0 ? m_strPath + ".bak" : m_strPath + ".bak." + std::to_string(n);
}

CSettingsFile::LoadResult CSettingsFile::Load(CSheetData& sheet) {
    m_bKeepOld = false;
    m_readFailure = {};
    m_loadResult = missing;
    std::string bytes;
    switch (ReadWholeFile(m_strPath, kMaxBytes, bytes, &m_readFailure)) {
        case FileReadResult::missing:
            return m_loadResult = missing;
        case FileReadResult::unavailable:
            return m_loadResult = unreadable;
        case FileReadResult::read:
            break;
    }
    if (!ReadSettings(bytes, sheet)) {
        m_bKeepOld = true;
        return m_loadResult = damaged;
    }
    return m_loadResult = loaded;
}

CSettingsFile::SaveResult CSettingsFile::Save(CSheetData& sheet) {
    // Defaults saved over a file that could not be read would put the
    // user's settings out of reach; they stay as they are for the next run.
    if (!WillSave()) return readOnly;
    std::string bytes;
    try {
        bytes = WriteSettings(sheet);
    } catch (const CArchiveException&) {
        return failed;  // a text too long for the layout
    }
    ReplaceOptions options;
    for (int n = 0; n <= kMaxNumberedBackups; ++n) options.backupPaths.push_back(GetBackupPath(n));
    options.makeBackup = m_bKeepOld;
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

std::string CSettingsFile::UnreadableCause() const {
    if (m_loadResult != unreadable) return {};
    switch (m_readFailure.kind) {
        case FileReadFailure::locked:
            return "another program holds it locked";
        case FileReadFailure::notRegularFile:
            return "it is not a regular file";
        case FileReadFailure::accessDenied:
            return "access to it was denied";
        case FileReadFailure::ioError:
            return "a hardware I/O error was reported";
        case FileReadFailure::none:
        case FileReadFailure::other:
            break;
    }
    if (m_readFailure.error == 0) return "an unknown error occurred";
    return "the system reported \"" + std::generic_category().message(m_readFailure.error) + "\"";
}

std::string CSettingsFile::ReadOnlyMessage() const {
    if (WillSave()) return {};
    return "The settings file " + m_strPath + " could not be read: " + UnreadableCause() +
           ".\n\nFolvex starts with the default settings. The settings are read-only for this "
           "run: when Folvex closes, nothing is saved over that file.";
}

}  // namespace folvex
