#include "rules/SettingsFile.h"

#include <cerrno>
#include <system_error>

#include "platform/Archive.h"
#include "platform/ProgramFiles.h"
#include "platform/SaveFailure.h"
#include "rules/SheetData.h"

namespace folvex {

std::string DefaultSettingsPath() { return SettingsFilePath(); }

std::string SettingsPathToRead() { return SettingsFileToRead(); }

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
    m_saveFailure = {};
    // Defaults saved over a file that could not be read would put the
    // user's settings out of reach; they stay as they are for the next run.
    if (!WillSave()) return m_saveResult = readOnly;
    std::string bytes;
    try {
        bytes = WriteSettings(sheet);
    } catch (const CArchiveException&) {
        m_saveFailure = {m_strPath, EOVERFLOW};  // a text too long for the layout
        return m_saveResult = failed;
    }
    ReplaceOptions options;
    for (int n = 0; n <= kMaxNumberedBackups; ++n) options.backupPaths.push_back(GetBackupPath(n));
    options.makeBackup = m_bKeepOld;
    options.write = m_write;
    options.lockWait = kLockWait;
    switch (ReplaceWholeFile(m_strPath, bytes, options, &m_saveFailure)) {
        case ReplaceResult::replaced:
            m_bKeepOld = false;
            return m_saveResult = saved;
        case ReplaceResult::locked:
            return m_saveResult = locked;
        case ReplaceResult::failed:
            break;
    }
    return m_saveResult = failed;
}

std::string CSettingsFile::SaveFailureText() const {
    if (m_saveResult == saved || m_saveResult == readOnly) return {};
    if (m_saveResult == locked) return "another program is using the file";
    const std::string systemText =
        m_saveFailure.error != 0 ? std::generic_category().message(m_saveFailure.error) : "";
    if (!m_saveFailure.path.empty() && m_saveFailure.path != m_strPath &&
        m_saveFailure.path.starts_with(m_strPath + ".bak")) {
        return "the damaged file could not be kept as " + m_saveFailure.path +
               (systemText.empty() ? "" : ": " + systemText);
    }
    // What the file and its folder show now names the folder where that is
    // the cause; else the system's answer to the call that failed.
    const std::string found = SaveFailureCause(m_strPath);
    if (found != kSaveFailureUnknown || systemText.empty()) return found;
    return systemText;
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
