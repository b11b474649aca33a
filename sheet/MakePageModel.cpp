#include "sheet/MakePageModel.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "job/DefaultListPath.h"
#include "job/ListJob.h"
#include "job/MakeListCheck.h"
#include "listing/ListRequest.h"
#include "platform/DesktopFolder.h"
#include "platform/HostFile.h"
#include "platform/HostPath.h"
#include "res/StringTable.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"

namespace folvex {

namespace {

std::string StringResource(int id) {
    std::string text;
    LoadString(id, text);
    return text;
}

// "Please enter an integer between 1 and 10."
std::string LevelRangeMessage() {
    std::string text = StringResource(IDS_PARSE_INT_RANGE);
    const auto put = [&text](const std::string& mark, int value) {
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), std::to_string(value));
    };
    put("%1", kMinLevels);
    put("%2", kMaxLevels);
    return text;
}

// The extension of a chosen file's name: the text after the last dot of its
// last component, empty when that holds no dot.
std::string ChosenFileExtension(const std::string& path) {
    std::string name = path;
    const auto separator = name.find_last_of(std::string("/") + kPathSeparator);
    if (separator != std::string::npos) name.erase(0, separator + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Whether a file or folder of this name exists, a link included even when
// it leads nowhere.
bool PathExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(hostfile::FsPath(path), error));
}

// Where the focus goes after a failed check: an empty field is filled
// through its Browse button, a refused one is corrected in place.
MakeReply FocusFor(const MakeListVerdict& verdict) {
    switch (verdict.field) {
        case MakeListField::folder:
            if (verdict.check == MakeListCheck::noFolder) return {MakeControl::browseFolder};
            return {MakeControl::folder, true};
        case MakeListField::listPath:
            if (verdict.check == MakeListCheck::noListPath) return {MakeControl::browseList};
            return {MakeControl::listPath, true};
        case MakeListField::rule:
            return {MakeControl::ruleCombo};
        case MakeListField::none:
            break;
    }
    return {};
}

}  // namespace

std::string PathFieldForbiddenChars() {
    std::string set = "/*?\"<>|";
    std::erase(set, kPathSeparator);
    return set;
}

MakePageModel::MakePageModel(CSheetData& sheet, PagePrompter& prompter)
    : m_sheet(sheet), m_prompter(prompter) {
    LoadDesktopFolder();
}

MakePageModel::~MakePageModel() = default;

MakePageState MakePageModel::State() const {
    const CMakePageData& data = m_sheet.GetMakeData();
    MakePageState state;
    state.folder = data.m_strFolder;
    state.listPath = data.m_strListPath;
    state.folderError = m_strFolderError;
    state.pathError = m_strPathError;
    state.bUseDefault = data.m_bUseDefault;
    state.nLevelMode = data.m_nLevelMode;
    state.nLevels = data.m_nLevels;
    for (const char* name : kBuiltInRuleNames) state.rules.emplace_back(name);
    const CRuleList& rules = *m_sheet.GetRuleList();
    for (int i = 0; i < rules.GetCount(); ++i) state.rules.push_back(rules.GetAt(i)->GetName());
    // An index that names no entry selects nothing.
    state.rule = data.m_nRule >= 0 && data.m_nRule < static_cast<int>(state.rules.size())
                     ? data.m_nRule
                     : -1;
    // While the path is derived, it is not typed or browsed.
    state.bListPathReadOnly = data.m_bUseDefault;
    state.bBrowseListEnabled = !data.m_bUseDefault;
    state.bLevelsEnabled = m_bLevelsEnabled;
    state.bMakeListEnabled = !m_bBusy;
    return state;
}

void MakePageModel::SetDriveSource(std::shared_ptr<DriveSource> drives, PathRules rules) {
    m_pathChecker = CPathChecker(std::move(drives), rules);
}

bool MakePageModel::LoadDesktopFolder() { return folvex::LoadDesktopFolder(m_strDesktop); }

bool MakePageModel::LevelsInRange() const {
    const int nLevels = m_sheet.GetMakeData().m_nLevels;
    return nLevels >= kMinLevels && nLevels <= kMaxLevels;
}

MakeReply MakePageModel::Exchange() {
    // Only a settings file can bring a level outside its range; until the
    // arrows put it right, every exchange says so and keeps the focus there.
    if (!LevelsInRange()) {
        m_prompter.Show({LevelRangeMessage(), MessageKind::warning});
        return {MakeControl::levels, true, false};
    }
    m_sheet.UseMakeRule();
    return {};
}

void MakePageModel::CheckFolder() {
    const CMakePageData& data = m_sheet.GetMakeData();
    // An empty folder is no error for the label.
    if (m_pathChecker.IsValidPath(data.m_strFolder, false)) {
        m_strFolderError.clear();
        if (data.m_bUseDefault) MakeDefaultListPath();
    } else {
        m_strFolderError = StringResource(IDS_ILLEGAL_PATH);
    }
}

void MakePageModel::CheckListPath() {
    const std::string& listPath = m_sheet.GetMakeData().m_strListPath;
    if (listPath.empty() || m_pathChecker.IsValidPath(listPath, true)) {
        m_strPathError.clear();
    } else {
        // The drive exists but cannot be written, or the path is no path.
        m_strPathError =
            StringResource(m_pathChecker.m_bWritable ? IDS_ILLEGAL_PATH : IDS_UNWRITABLE_PATH);
    }
}

void MakePageModel::MakeDefaultListPath() {
    CMakePageData& data = m_sheet.GetMakeData();
    const std::optional<ListRule> rule = RuleFromIndex(*m_sheet.GetRuleList(), data.m_nRule);
    const std::string ruleName = ListPathRuleName(rule ? &*rule : nullptr);
    folvex::MakeDefaultListPath(m_pathChecker, data.m_strFolder, m_strDesktop, ruleName,
                                data.m_strListPath);
}

MakeReply MakePageModel::Enter() {
    m_sheet.UseMakeRule();
    m_bLevelsEnabled = m_sheet.GetMakeData().m_nLevelMode != 0;
    // Back from the Rules page: the labels and a derived path follow the
    // rules and drives as they are now.
    const MakeReply reply = Exchange();
    CheckFolder();
    CheckListPath();
    return reply;
}

MakeReply MakePageModel::Leave() { return Exchange(); }

MakeReply MakePageModel::SetFolder(const std::string& text) {
    m_sheet.GetMakeData().m_strFolder = text;
    const MakeReply reply = Exchange();
    CheckFolder();
    return reply;
}

MakeReply MakePageModel::SetListPath(const std::string& text) {
    m_sheet.GetMakeData().m_strListPath = text;
    const MakeReply reply = Exchange();
    CheckListPath();
    return reply;
}

MakeReply MakePageModel::SetUseDefault(bool bOn) {
    m_sheet.GetMakeData().m_bUseDefault = bOn;
    const MakeReply reply = Exchange();
    CheckFolder();
    CheckListPath();
    if (bOn) MakeDefaultListPath();
    return reply;
}

MakeReply MakePageModel::SetLevelMode(int nMode) {
    // The limit keeps its value while it is not in use.
    m_bLevelsEnabled = nMode != 0;
    m_sheet.GetMakeData().m_nLevelMode = nMode;
    return Exchange();
}

MakeReply MakePageModel::SetLevels(int nLevels) {
    m_sheet.GetMakeData().m_nLevels = nLevels;
    return Exchange();
}

MakeReply MakePageModel::ChooseRule(int nRule) {
    const MakeReply reply = Exchange();
    m_sheet.ChooseMakeRule(nRule);
    // The derived file name carries the new rule's name.
    if (m_sheet.GetMakeData().m_bUseDefault) MakeDefaultListPath();
    return reply;
}

MakeReply MakePageModel::SetBrowsedFolder(const std::string& path) {
    // A browsed path sends no change of its own: the labels stay as they
    // are until the next typing.
    CMakePageData& data = m_sheet.GetMakeData();
    data.m_strFolder = path;
    if (data.m_bUseDefault) MakeDefaultListPath();
    return {};
}

std::string MakePageModel::ListFileProposal() const {
    std::string proposed = m_sheet.GetMakeData().m_strListPath;
    if (!proposed.ends_with(".txt")) proposed += ".txt";
    return proposed;
}

MakeReply MakePageModel::SetBrowsedListFile(const std::string& path) {
    std::string& listPath = m_sheet.GetMakeData().m_strListPath;
    listPath = path;
    if (ChosenFileExtension(listPath) != "txt") listPath += ".txt";
    return {};
}

MakeReply MakePageModel::MakeList() {
    // Only a level outside 1 to 10 stops the exchange; no list is made
    // until it is put right.
    if (MakeReply reply = Exchange(); !reply.bGoOn) return reply;
    const CMakePageData& data = m_sheet.GetMakeData();
    const MakeListVerdict verdict =
        CheckMakeList(m_pathChecker, data.m_strFolder, data.m_strListPath, data.m_nRule);
    if (!verdict) {
        m_prompter.Show({MakeListCheckMessage(verdict.check), MessageKind::warning});
        MakeReply reply = FocusFor(verdict);
        reply.bGoOn = false;
        return reply;
    }
    if (PathExists(data.m_strListPath) &&
        !m_prompter.Show({"The file " + data.m_strListPath + " already exists.\n\nOverwrite it?",
                          MessageKind::question}))
        return {MakeControl::none, false, false};
    return {};
}

std::optional<ListRequest> MakePageModel::TakeJob() {
    std::optional<ListRule> rule = RuleFromIndex(*m_sheet.GetRuleList(), m_sheet.GetCurRuleIndex());
    if (!rule) {
        m_prompter.Show({"An error occurs, the operation failed.", MessageKind::warning});
        return std::nullopt;
    }
    const CMakePageData& data = m_sheet.GetMakeData();
    ListRequest request;
    request.folders = {{data.m_strFolder, {}}};
    request.output = ListDestination::File(data.m_strListPath);
    request.rule = std::move(*rule);
    SetLevelsFromMode(request, data.m_nLevelMode, data.m_nLevels);
    request.format = FormatOfChoice(m_encoding);
    return request;
}

MakeReply MakePageModel::JobEnded(const ListJobResult& result) {
    m_bBusy = false;
    switch (result.outcome) {
        case ListJobResult::openFailed:
            m_prompter.Show({result.message, MessageKind::warning});
            // The user corrects the path: the field is theirs again.
            m_sheet.GetMakeData().m_bUseDefault = false;
            return {MakeControl::listPath, true};
        case ListJobResult::failedAfterOpen:
            m_prompter.Show({FileErrorText(result.cause, result.filePath), MessageKind::failure});
            return {};
        case ListJobResult::success:
        case ListJobResult::stopped:
            // A stopped job says nothing: the window stops it only to close.
            break;
    }
    return {};
}

}  // namespace folvex
