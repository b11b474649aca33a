#include "rules/SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/ProgramFiles.h"
#include "rules/Archive.h"
#include "rules/Rule.h"
#include "rules/SaveFailure.h"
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

namespace {

struct RuleValue {
    std::string name;
    std::vector<std::string> extensions;
    bool operator==(const RuleValue&) const = default;
};

std::vector<RuleValue> RulesOf(const CSheetData& sheet) {
    std::vector<RuleValue> rules;
    const CRuleList& list = *sheet.GetRuleList();
    for (int i = 0; i < list.GetCount(); ++i) {
        const CRule& rule = *list.GetAt(i);
        RuleValue value{rule.GetName(), {}};
        for (int e = 0; e < rule.GetCount(); ++e) value.extensions.push_back(rule.GetExtension(e));
        rules.push_back(std::move(value));
    }
    return rules;
}

const RuleValue* Find(const std::vector<RuleValue>& rules, const std::string& name) {
    const auto it = std::find_if(rules.begin(), rules.end(),
                                 [&name](const RuleValue& rule) { return rule.name == name; });
    return it != rules.end() ? &*it : nullptr;
}

// A rule index as something that survives a merge of the lists: the
// built-in and out-of-range indices as they are, a user rule by its name.
struct RuleKey {
    int index;
    std::string name;  // set for a user rule that exists
    bool operator==(const RuleKey&) const = default;
};

RuleKey KeyOf(int index, const std::vector<RuleValue>& rules) {
    if (index >= 2 && index - 2 < static_cast<int>(rules.size()))
        return {-2, rules[static_cast<std::size_t>(index - 2)].name};
    return {index, {}};
}

// The index of `key` in the merged list; when its rule is gone, the index
// of `other`'s rule, and when that is gone too, the first rule.
int IndexOf(const RuleKey& key, const RuleKey& other, const std::vector<RuleValue>& rules) {
    for (const RuleKey* k : {&key, &other}) {
        if (k->name.empty()) return k->index;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            if (rules[i].name == k->name) return static_cast<int>(i) + 2;
        }
    }
    return 0;
}

std::vector<RuleValue> MergeRules(const std::vector<RuleValue>& base,
                                  const std::vector<RuleValue>& mine,
                                  const std::vector<RuleValue>& theirs) {
    std::vector<RuleValue> merged;
    // Their list in its order, without what this run removed, with what it
    // added or changed.
    for (const RuleValue& rule : theirs) {
        const RuleValue* was = Find(base, rule.name);
        const RuleValue* now = Find(mine, rule.name);
        if (was != nullptr && now == nullptr) continue;
        merged.push_back(now != nullptr && !(was != nullptr && *was == *now) ? *now : rule);
    }
    // Then this run's rules they do not have: its additions, and rules they
    // removed that this run changed.
    for (const RuleValue& rule : mine) {
        if (Find(theirs, rule.name) != nullptr) continue;
        const RuleValue* was = Find(base, rule.name);
        if (was == nullptr || !(*was == rule)) merged.push_back(rule);
    }
    return merged;
}

template <typename T>
const T& Pick(const T& base, const T& mine, const T& theirs) {
    return mine == base ? theirs : mine;
}

}  // namespace

std::string MergeSettings(std::string_view base, std::string_view mine, std::string_view theirs) {
    if (theirs == base || mine == theirs) return std::string(mine);
    CSheetData b;
    CSheetData m;
    CSheetData t;
    ReadSettings(base, b);
    ReadSettings(mine, m);
    if (!ReadSettings(theirs, t)) return std::string(mine);

    const std::vector<RuleValue> baseRules = RulesOf(b);
    const std::vector<RuleValue> mineRules = RulesOf(m);
    const std::vector<RuleValue> theirRules = RulesOf(t);
    const std::vector<RuleValue> rules = MergeRules(baseRules, mineRules, theirRules);

    CSheetData merged;
    CMakePageData& make = merged.GetMakeData();
    const CMakePageData& bm = b.GetMakeData();
    const CMakePageData& mm = m.GetMakeData();
    const CMakePageData& tm = t.GetMakeData();
    make.m_bUseDefault = Pick(bm.m_bUseDefault, mm.m_bUseDefault, tm.m_bUseDefault);
    make.m_nLevels = Pick(bm.m_nLevels, mm.m_nLevels, tm.m_nLevels);
    make.m_nLevelMode = Pick(bm.m_nLevelMode, mm.m_nLevelMode, tm.m_nLevelMode);
    make.m_strFolder = Pick(bm.m_strFolder, mm.m_strFolder, tm.m_strFolder);
    make.m_strListPath = Pick(bm.m_strListPath, mm.m_strListPath, tm.m_strListPath);

    // Each rule index by what it names; the side whose choice is kept
    // gives the fallback the other side's choice.
    const auto mergeIndex = [&](int baseIndex, int mineIndex, int theirIndex) {
        const RuleKey was = KeyOf(baseIndex, baseRules);
        const RuleKey mineKey = KeyOf(mineIndex, mineRules);
        const RuleKey theirKey = KeyOf(theirIndex, theirRules);
        return mineKey == was ? IndexOf(theirKey, mineKey, rules)
                              : IndexOf(mineKey, theirKey, rules);
    };
    make.m_nRule = mergeIndex(bm.m_nRule, mm.m_nRule, tm.m_nRule);
    // The Rules page's selection and its control state go together.
    const CSetPageData& bs = b.GetSetData();
    const CSetPageData& ms = m.GetSetData();
    const CSetPageData& ts = t.GetSetData();
    const bool selectionChanged = ms.m_nState != bs.m_nState || !(KeyOf(ms.m_nRuleSel, mineRules) ==
                                                                  KeyOf(bs.m_nRuleSel, baseRules));
    const CSetPageData& set = selectionChanged ? ms : ts;
    merged.GetSetData().m_nState = set.m_nState;
    merged.GetSetData().SetRuleSel(mergeIndex(bs.m_nRuleSel, ms.m_nRuleSel, ts.m_nRuleSel));
    merged.SetCurRule(mergeIndex(b.GetCurRuleIndex(), m.GetCurRuleIndex(), t.GetCurRuleIndex()));

    for (const RuleValue& value : rules) {
        auto rule = std::make_unique<CRule>(value.name);
        for (const std::string& extension : value.extensions) rule->AddExtension(extension);
        merged.GetRuleList()->AddTail(std::move(rule));
    }
    return WriteSettings(merged);
}

CSettingsFile::CSettingsFile(std::string path) : m_strPath(std::move(path)) {}

std::string CSettingsFile::GetBackupPath(int n) const {
    return n == 0 ? m_strPath + ".bak" : m_strPath + ".bak." + std::to_string(n);
}

CSettingsFile::LoadResult CSettingsFile::Load(CSheetData& sheet) {
    m_bKeepOld = false;
    m_bLoaded = false;
    m_readFailure = {};
    m_loadResult = missing;
    std::string bytes;
    switch (ReadWholeFile(m_strPath, kMaxBytes, bytes, &m_readFailure)) {
        case FileReadResult::missing:
            m_base = WriteSettings(sheet);
            m_bLoaded = true;
            return m_loadResult = missing;
        case FileReadResult::unavailable:
            return m_loadResult = unreadable;
        case FileReadResult::read:
            break;
    }
    const bool sound = ReadSettings(bytes, sheet);
    m_base = WriteSettings(sheet);
    m_bLoaded = true;
    if (!sound) {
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
    // What another Folvex saved since this run's Load joins this run's
    // changes; a damaged file is kept aside, not merged.
    if (m_bLoaded && !m_bKeepOld) {
        options.merge = [this, &bytes](std::string_view current) {
            return MergeSettings(m_base, bytes, current);
        };
    }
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
