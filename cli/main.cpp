// folvex-list: the list job of the window, for scripts and terminals.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ListOptions.h"
#include "listing/DefaultListPath.h"
#include "listing/EntryDetails.h"
#include "listing/HtmlListWriter.h"
#include "listing/JsonListWriter.h"
#include "listing/ListJob.h"
#include "listing/MakeListCheck.h"
#include "listing/NameGlob.h"
#include "listing/PathCheck.h"
#include "listing/TextDetailsWriter.h"
#include "listing/TextListWriter.h"
#include "platform/Console.h"
#include "platform/DesktopFolder.h"
#include "platform/Encoding.h"
#include "platform/FileFind.h"
#include "platform/StdioFile.h"
#include "res/SnapshotViewer.h"
#include "res/StringTable.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"

namespace {

using namespace folvex;

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Usage(const std::string& error) {
    std::fprintf(stderr, "folvex-list: %s\nTry 'folvex-list --help'.\n", error.c_str());
    return kExitUsage;
}

int Fail(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
    return kExitFailed;
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const auto cwd = std::filesystem::current_path(error);
    return MakeAbsolutePath(path, error ? std::string() : cwd.string());
}

// The rule's name in a derived list-file name: the rule's own name in
// list mode 2, else the name the window's rule box gives the rule.
std::string DerivedPathRuleName(int mode, const std::string& name) {
    return mode == 2 ? ListPathRuleName(&name, mode) : ListPathRuleName(nullptr, mode);
}

struct ChosenRule {
    int mode = 0;
    std::string name;
    std::vector<std::string> extensions;
    std::optional<GlobList> patterns;  // -P: admits files instead of the extensions
};

// A user rule of the settings file (the one the window uses, or --config),
// which folvex-list reads and never writes. An unknown name gets a message
// that lists the rules there are.
bool ChooseUserRule(const std::string& name, const std::optional<std::string>& config,
                    ChosenRule& rule, std::string& error) {
    CSettingsFile file(config ? *config : DefaultSettingsPath());
    CSheetData settings;
    const CSettingsFile::LoadResult loaded = file.Load(settings);
    const CRuleList& userRules = *settings.GetRuleList();
    std::string known =
        std::string("\"") + kBuiltInRuleNames[0] + "\", \"" + kBuiltInRuleNames[1] + "\"";
    for (int i = 0; i < userRules.GetCount(); ++i) {
        const CRule& userRule = *userRules.GetAt(i);
        if (EqualNoCase(name, userRule.GetName())) {
            rule.mode = 2;
            rule.name = userRule.GetName();
            for (int e = 0; e < userRule.GetCount(); ++e) {
                rule.extensions.push_back(userRule.GetExtension(e));
            }
            return true;
        }
        known += ", \"" + userRule.GetName() + "\"";
    }
    const std::string& path = file.GetPath();
    const std::string source = loaded == CSettingsFile::loaded    ? "user rules from " + path
                               : loaded == CSettingsFile::missing ? "no settings file " + path
                               : loaded == CSettingsFile::damaged
                                   ? "user rules from " + path + ", read up to a damaged part"
                                   : path + " could not be read: " + file.UnreadableCause();
    error = "unknown rule: " + name + "\nrules: " + known + "\n(" + source + ")";
    return false;
}

bool ChooseRule(const ListOptions& options, ChosenRule& rule, std::string& error) {
    if (options.dirsOnly) {
        rule.mode = 1;
    } else if (options.extensionList) {
        rule.mode = 2;
        rule.extensions = SplitExtensionList(*options.extensionList);
        rule.name = options.extRuleName ? *options.extRuleName : *options.extensionList;
    } else if (options.patterns) {
        rule.mode = 2;
        rule.patterns.emplace(*options.patterns, options.ignoreCase);
        rule.name = options.extRuleName ? *options.extRuleName : *options.patterns;
    } else if (options.ruleName) {
        if (EqualNoCase(*options.ruleName, kBuiltInRuleNames[0])) {
            rule.mode = 0;
        } else if (EqualNoCase(*options.ruleName, kBuiltInRuleNames[1])) {
            rule.mode = 1;
        } else {
            return ChooseUserRule(*options.ruleName, options.configFile, rule, error);
        }
    }
    return true;
}

// Rewrites one progress line on the terminal, a few times a second.
class Progress {
  public:
    explicit Progress(bool enabled) : m_enabled(enabled) {}
    void Update(const WalkProgress& progress) {
        if (!m_enabled) return;
        const double now = MonotonicSeconds();
        if (now < m_next) return;
        m_next = now + 0.1;
        std::fprintf(stderr, "\r%llu entries listed",
                     static_cast<unsigned long long>(progress.folders + progress.files));
        m_shown = true;
    }
    void Clear() {
        if (m_shown) std::fputs("\r\033[K", stderr);
        m_shown = false;
    }

  private:
    bool m_enabled;
    bool m_shown = false;
    double m_next = 0;
};

ListFormat OutputFormat(const ListOptions& options, bool toStandardOutput) {
    ListFormat format;
    // A file is the window's file; a terminal or a pipe gets what the tools
    // there read.
    format.charset =
        options.charset.value_or(toStandardOutput ? ListCharset::utf8 : ListCharset::gb18030);
    format.crlf = options.crlf.value_or(!toStandardOutput);
    format.header = !options.noHeader;
    return format;
}

using MakeWriter = std::function<std::unique_ptr<ListOutput>(CStdioFile& file)>;

// The writer of --format with the sizes and times asked for; none for the
// plain list, which the job makes itself.
MakeWriter ChooseWriter(const ListOptions& options, const ListFormat& format,
                        EntryStatusSource& status) {
    const EntryDetailOptions& details = options.details;
    const auto sinkInto = [](CStdioFile& file) {
        return [&file](std::string_view bytes) { file.WriteString(bytes); };
    };
    switch (options.kind) {
        case ListKind::json:
            return [=, &status](CStdioFile& file) {
                return std::make_unique<JsonListWriter>(sinkInto(file), details, &status);
            };
        case ListKind::html:
            return [=, &status](CStdioFile& file) {
                return std::make_unique<HtmlListWriter>(sinkInto(file), details, &status,
                                                        SnapshotViewerPage());
            };
        case ListKind::list:
            break;
    }
    if (!details.Any()) return {};
    return [=, &status](CStdioFile& file) {
        return std::make_unique<TextDetailsWriter>(std::make_unique<TextListWriter>(file, format),
                                                   details, &status);
    };
}

// A derived list-file name for a snapshot: its own extension instead of .txt.
void SnapshotExtension(ListKind kind, std::string& path) {
    if (kind == ListKind::list || !path.ends_with(".txt")) return;
    path.resize(path.size() - 4);
    path += kind == ListKind::json ? ".json" : ".html";
}

}  // namespace

int main(int argc, char** argv) {
    UseBinaryStandardStreams();
    std::string error;
    const auto options = ParseListOptions(ProgramArguments(argc, argv), error);
    if (!options) return Usage(error);
    if (options->help) {
        std::fputs(kListUsage, stdout);
        return kExitWritten;
    }
    if (options->version) {
        // "program (package) version", the form manual-page tools read.
        std::string title;
        if (!LoadString(IDS_TITLE, title)) title = "Folvex";
        const std::string version = title.starts_with("Folvex") ? title.substr(6) : title;
        std::printf("folvex-list (Folvex) %s\n", version.c_str());
        return kExitWritten;
    }

    ChosenRule rule;
    if (!ChooseRule(*options, rule, error)) {
        std::fprintf(stderr, "folvex-list: %s\n", error.c_str());
        return kExitUsage;
    }

    // The checks of "Make list", in their order. With --default-name the
    // path is derived as the window derives it with "Use default " on.
    const bool toStandardOutput = options->ToStandardOutput();
    CPathChecker checker;
    const std::string folder = Absolute(options->folder);
    if (folder.empty()) return Fail(MakeListCheckMessage(MakeListCheck::noFolder));
    std::string listPath;
    if (toStandardOutput) {
        listPath = "standard output";
    } else if (options->listFile) {
        listPath = Absolute(*options->listFile);
    } else {
        std::string desktop;
        LoadDesktopFolder(desktop);
        if (!MakeDefaultListPath(checker, folder, desktop,
                                 DerivedPathRuleName(rule.mode, rule.name), listPath)) {
            return Fail(MakeListCheckMessage(MakeListCheck::invalidFolder));
        }
        SnapshotExtension(options->kind, listPath);
        std::fprintf(stderr, "List file: %s\n", listPath.c_str());
    }
    if (toStandardOutput) {
        // Standard output has no path to judge; the folder's checks stay in
        // the window's order.
        if (!checker.IsValidPath(folder, false))
            return Fail(MakeListCheckMessage(MakeListCheck::invalidFolder));
        if (!CanListFolder(folder))
            return Fail(MakeListCheckMessage(MakeListCheck::folderNotSearchable));
    } else if (auto verdict = CheckMakeList(checker, folder, listPath, 0); !verdict) {
        return Fail(MakeListCheckMessage(verdict.check));
    }

    // The progress line shares the terminal with the list only when the
    // list goes elsewhere.
    Progress progress(!options->quiet && StderrIsTerminal() &&
                      !(toStandardOutput && StdoutIsTerminal()));
    DiskFolderSource::Options walk;
    walk.followLinks = options->follow || DiskFolderSource::kFollowLinksByDefault;
    walk.oneFileSystem = options->oneFileSystem;
    if (options->threads > 0) walk.threads = static_cast<unsigned>(options->threads);
    walk.statuses = options->details.Any();
    DiskFolderSource source(walk);
    std::optional<GlobList> ignores;
    if (options->ignores) ignores.emplace(*options->ignores, options->ignoreCase);

    ListJobEnvironment environment;
    environment.pump = [&progress](const WalkProgress& p) { progress.Update(p); };
    environment.source = &source;
    environment.format = OutputFormat(*options, toStandardOutput);
    // Snapshots are UTF-8 and LF wherever they go.
    if (options->kind != ListKind::list) environment.format.crlf = false;
    HostEntryStatus hostStatus;
    environment.makeWriter = ChooseWriter(*options, environment.format, hostStatus);
    environment.standardOutput = toStandardOutput;
    if (toStandardOutput) SetConsoleCharset(environment.format.charset != ListCharset::gb18030);
    environment.ignore = ignores ? &*ignores : nullptr;
    environment.admit = rule.patterns ? &*rule.patterns : nullptr;
    const int levelMode = options->levels > 0 ? 1 : 0;
    const ListJobResult result =
        WriteTreeList(folder, listPath, rule.mode, rule.name, rule.extensions, levelMode,
                      options->levels, environment);
    progress.Clear();
    switch (result.outcome) {
        case ListJobResult::openFailed:
            return Fail(result.message);
        case ListJobResult::failedAfterOpen:
            return Fail(FileErrorText(result.cause, result.filePath));
        case ListJobResult::stopped:
            // Nothing here asks the walk to stop; were it stopped, the list
            // would not be whole.
            return Fail("The list " + listPath + " was stopped before its end.");
        case ListJobResult::success:
            break;
    }
    if (!options->quiet && !options->noReport) {
        const auto folders = static_cast<unsigned long long>(result.progress.folders);
        const auto files = static_cast<unsigned long long>(result.progress.files);
        std::fprintf(stderr, "%llu %s, %llu %s\n", folders, folders == 1 ? "folder" : "folders",
                     files, files == 1 ? "file" : "files");
    }
    return kExitWritten;
}
