// folvex-list: the list job of the window, for scripts and terminals.

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/ListOptionTable.h"
#include "cli/ListOptions.h"
#include "job/DefaultListPath.h"
#include "job/ListJob.h"
#include "job/MakeListCheck.h"
#include "job/PathCheck.h"
#include "platform/Console.h"
#include "platform/DesktopFolder.h"
#include "platform/Encoding.h"
#include "platform/FileFind.h"
#include "platform/HostFile.h"
#include "platform/HostNames.h"
#include "res/StringTable.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "sheet/StatusLineModel.h"
#include "snapshot/SnapshotJobs.h"
#include "walk/FromFileSource.h"
#include "walk/TextFileRead.h"
#include "writers/LinkedHtmlWriter.h"
#include "writers/NameColors.h"

namespace {

using namespace folvex;

constexpr int kExitWritten = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// The list is written and whole but for the folders that could not be
// read and the sizes and times that could not be read: each was named on
// standard error, as find names them.
constexpr int kExitUnreadable = 3;

// Standard error, through the console's own call on a Windows console.
void Say(const std::string& text) { WriteStandard(StandardStream::error, text); }

int Usage(const std::string& error) {
    // The problem quotes what was given, which may hold anything.
    Say("folvex-list: " + TerminalText(error) + "\nTry 'folvex-list --help'.\n");
    return kExitUsage;
}

// Every message about a path goes out here, in the GNU form
// "folvex-list: PATH: text" (the window's texts end in a line feed).
void PrintProblem(const std::string& path, std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (path.empty()) {
        Say("folvex-list: " + text + "\n");
    } else {
        Say("folvex-list: " + TerminalText(path) + ": " + text + "\n");
    }
}

int Fail(const std::string& path, const std::string& message) {
    PrintProblem(path, message);
    return kExitFailed;
}

// A text on standard output (help, version) that could not be written all
// the way is a failure, as a list is: closed, a full disk, a broken pipe.
int StandardOutputWritten() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return kExitWritten;
    const int error = errno != 0 ? errno : EIO;
    Say(std::string("folvex-list: standard output could not be written: ") + std::strerror(error) +
        "\n");
    return kExitFailed;
}

std::string Absolute(const std::string& path) {
    return MakeAbsolutePath(path, hostfile::CurrentFolder());
}

// The settings file folvex-list reads rules from: --config, else the
// window's file, read only (nothing is made or copied for it).
CSettingsFile RuleSettings(const std::optional<std::string>& config) {
    return CSettingsFile(config ? *config : SettingsPathToRead());
}

// --list-rules: the built-in names, then the user rules in list order.
int ListRules(const std::optional<std::string>& config) {
    CSettingsFile file = RuleSettings(config);
    CSheetData settings;
    file.Load(settings);
    const CRuleList& userRules = *settings.GetRuleList();
    std::string names = std::string(kBuiltInRuleNames[0]) + "\n" + kBuiltInRuleNames[1] + "\n";
    // The completion reads the names through a pipe as they are; a terminal
    // gets them escaped, as every name shown there.
    const bool terminal = StdoutIsTerminal();
    for (int i = 0; i < userRules.GetCount(); ++i) {
        const std::string& name = userRules.GetAt(i)->GetName();
        names += (terminal ? TerminalText(name) : name) + "\n";
    }
    const bool written = WriteStandard(StandardStream::output, names);
    return written && std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitWritten : kExitFailed;
}

// A user rule of the settings file (the one the window uses, or --config),
// which folvex-list reads and never writes. An unknown name gets a message
// that lists the rules there are.
bool ChooseNamedRule(const std::string& name, const std::optional<std::string>& config,
                     ListRule& rule, std::string& error) {
    CSettingsFile file = RuleSettings(config);
    CSheetData settings;
    const CSettingsFile::LoadResult loaded = file.Load(settings);
    const CRuleList& userRules = *settings.GetRuleList();
    if (std::optional<ListRule> named = RuleFromName(userRules, name)) {
        rule = std::move(*named);
        return true;
    }
    std::string known =
        std::string("\"") + kBuiltInRuleNames[0] + "\", \"" + kBuiltInRuleNames[1] + "\"";
    for (int i = 0; i < userRules.GetCount(); ++i)
        known += ", \"" + TerminalText(userRules.GetAt(i)->GetName()) + "\"";
    const std::string path = TerminalText(file.GetPath());
    const std::string source = loaded == CSettingsFile::loaded    ? "user rules from " + path
                               : loaded == CSettingsFile::missing ? "no settings file " + path
                               : loaded == CSettingsFile::damaged
                                   ? "user rules from " + path + ", read up to a damaged part"
                                   : path + " could not be read: " + file.UnreadableCause();
    error = "unknown rule: " + TerminalText(name) + "\nrules: " + known + "\n(" + source + ")";
    return false;
}

bool ChooseRule(const ListOptions& options, ListRule& rule, std::string& error) {
    if (options.dirsOnly) {
        rule = FoldersOnlyRule{};
    } else if (options.extensionList) {
        rule = ExtensionRule{options.extRuleName.value_or(*options.extensionList),
                             SplitExtensionList(*options.extensionList)};
    } else if (options.patterns) {
        rule = GlobRule{options.extRuleName.value_or(*options.patterns), *options.patterns,
                        options.ignoreCase};
    } else if (options.ruleName) {
        return ChooseNamedRule(*options.ruleName, options.configFile, rule, error);
    } else {
        rule = AllEntriesRule{};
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
        const std::string line =
            std::to_string(progress.folders + progress.files) + " entries listed";
        Say("\r" + line);
        m_shown = line.size();
    }
    // Blanks over the line rather than an erase sequence, which a console
    // without virtual-terminal mode would show as text.
    void Clear() {
        if (m_shown > 0) Say("\r" + std::string(m_shown, ' ') + "\r");
        m_shown = 0;
    }

  private:
    bool m_enabled;
    std::size_t m_shown = 0;
    double m_next = 0;
};

// Colours of LS_COLORS on standard output: on a terminal, or when asked
// for; never in a list file, and not with NO_COLOR unless asked for.
std::shared_ptr<const NameColors> ChooseColors(const ListOptions& options, bool toStandardOutput) {
    if (!toStandardOutput || options.color == ColorWhen::never) return nullptr;
    if (options.color == ColorWhen::automatic) {
        const char* noColor = std::getenv("NO_COLOR");
        if ((noColor != nullptr && *noColor != '\0') || !StdoutIsTerminal()) return nullptr;
    }
    if (!StandardOutputTakesColors()) return nullptr;
    const char* lsColors = std::getenv("LS_COLORS");
    // Without LS_COLORS, the folders of dircolors' defaults.
    auto colors = std::make_shared<const NameColors>(
        lsColors != nullptr && *lsColors != '\0' ? lsColors : "di=01;34");
    return colors->Empty() ? nullptr : colors;
}

// The host of --hyperlink's URLs when names are links: on a terminal
// (auto), or when asked (always, also in a file); only in a folder's list.
std::optional<std::string> ChooseLinkHost(const ListOptions& options, bool toStandardOutput) {
    if (options.hyperlink == ColorWhen::never || options.kind != ListKind::list || options.diff ||
        options.catalog)
        return std::nullopt;
    if (options.hyperlink == ColorWhen::automatic && !(toStandardOutput && StdoutIsTerminal()))
        return std::nullopt;
    return options.linkAuthority.value_or(HostName());
}

ListFormat OutputFormat(const ListOptions& options, bool toStandardOutput) {
    ListFormat format;
    // A file is the window's file; a terminal or a pipe gets what the tools
    // there read.
    format.charset =
        options.charset.value_or(toStandardOutput ? ListCharset::utf8 : ListCharset::gb18030);
    // -A and -S draw their lines whatever --charset says, as in tree.
    if (options.lineSet) format.charset = *options.lineSet;
    format.crlf = options.crlf.value_or(!toStandardOutput);
    format.header = !options.noHeader;
    format.report = !options.noReport;
    format.nonPrintable = options.nonPrintable;
    format.terminal = toStandardOutput && StdoutIsTerminal();
    return format;
}

// The request of the options as given; the folder and a file output are
// still as typed, a derived output still to be derived.
bool MakeRequest(const ListOptions& options, ListRequest& request, std::string& error) {
    if (!ChooseRule(options, request.rule, error)) return false;
    for (const std::string& folder : options.folders) request.folders.push_back({folder, folder});
    if (options.ToStandardOutput()) {
        request.output = ListDestination::StandardOutput();
    } else if (options.listFile) {
        request.output = ListDestination::File(*options.listFile);
    } else {
        request.output = ListDestination::Derived();
    }
    if (options.levels > 0) request.levels = options.levels;
    if (options.follow) request.walk.followLinks = true;
    request.walk.oneFileSystem = options.oneFileSystem;
    request.walk.ignoreGlobs = options.ignores.value_or("");
    // -R's pages are not listed in the pages, as tree leaves them out.
    if (options.levelPages) {
        if (!request.walk.ignoreGlobs.empty()) request.walk.ignoreGlobs += '|';
        request.walk.ignoreGlobs += kLevelPageName;
    }
    request.walk.ignoreCase = options.ignoreCase;
    request.walk.threads = static_cast<unsigned>(options.threads);
    request.walk.order = options.order;
    request.walk.reverse = options.reverse;
    request.walk.groups = options.groups;
    request.walk.prune = options.prune;
    request.walk.fileLimit = options.fileLimit;
    request.walk.gitignore = options.gitignore;
    request.kind = options.kind;
    request.format = OutputFormat(options, options.ToStandardOutput());
    request.details = options.details;
    request.changeTimes = options.changeTimes;
    request.nameStyle.indent = !options.noIndent;
    request.nameStyle.fullPath = options.fullPath;
    request.nameStyle.colors = ChooseColors(options, options.ToStandardOutput());
    request.nameStyle.quote = options.quote;
    request.nameStyle.metaFirst = options.metaFirst;
    request.nameStyle.linkHost = ChooseLinkHost(options, options.ToStandardOutput());
    // tree's linked HTML, .info, --gitfile, --matchdirs and --fromfile; the
    // files they name are read in ReadGivenFiles.
    if (options.baseHref) request.linkedHtml.baseHref = *options.baseHref;
    request.linkedHtml.title = options.htmlTitle;
    request.linkedHtml.links = !options.noLinks;
    // A file of paths names no folder on disk to read .info files from.
    request.info.folderFiles = options.info && !options.fromFile;
    request.walk.matchDirs = options.matchDirs;
    if (!options.gitFiles.empty()) request.walk.gitignore = true;
    request.fromFile = options.fromFile;
    return true;
}

// The text of a file an option names, read whole (a regular file of at
// most 1 MiB); false, with the problem told, when it cannot be.
bool ReadGivenFile(const char* option, const std::string& path, std::string& text) {
    std::string error;
    if (ReadSmallTextFile(path, text, error)) return true;
    PrintProblem(path, std::string("the file of ") + option + " cannot be read: " + error);
    return false;
}

// --gitfile, --infofile, --hintro and --houtro: read before anything is
// written, so a missing file changes nothing.
bool ReadGivenFiles(const ListOptions& options, ListRequest& request) {
    for (const std::string& path : options.gitFiles) {
        std::string text;
        if (!ReadGivenFile("--gitfile", path, text)) return false;
        request.walk.gitFiles.push_back(std::move(text));
    }
    const std::pair<const char*, std::pair<const std::optional<std::string>*, std::optional<std::string>*>>
        files[] = {
            {"--infofile", {&options.infoFile, &request.info.fileText}},
            {"--hintro", {&options.htmlIntro, &request.linkedHtml.intro}},
            {"--houtro", {&options.htmlOutro, &request.linkedHtml.outro}},
        };
    for (const auto& [option, paths] : files) {
        if (!*paths.first) continue;
        std::string text;
        if (!ReadGivenFile(option, **paths.first, text)) return false;
        *paths.second = std::move(text);
    }
    return true;
}

// -R: a folder at the level limit whose page is still to be written, and
// the base of the links in it.
struct LevelPage {
    std::string folder;
    std::string baseHref;
};

// Whether the file at `path` ends as the pages of -R end.
bool EndsAsLevelPage(const std::string& path) {
    std::ifstream in(hostfile::FsPath(path), std::ios::binary);
    const auto markSize = static_cast<std::streamoff>(kLevelPageMark.size());
    if (!in.seekg(-markSize, std::ios::end)) return false;
    std::string tail(kLevelPageMark.size(), '\0');
    in.read(tail.data(), markSize);
    return in && tail == kLevelPageMark;
}

// Whether -R writes a page into `folder`, a folder at the level limit: a
// folder (a link to one only with -l) that has no page yet, or one that
// -R wrote, and is not paged already (a link back). A page that is there
// and not -R's is kept, and `problem` says so.
bool MayWriteLevelPage(const std::string& folder, bool follow, std::set<std::string>& paged,
                       std::string& problem) {
    std::error_code error;
    const auto own = std::filesystem::symlink_status(hostfile::FsPath(folder), error);
    if (error || (std::filesystem::is_symlink(own) && !follow)) return false;
    if (!std::filesystem::is_directory(hostfile::FsPath(folder), error) || !CanListFolder(folder))
        return false;
    const std::string canonical =
        hostfile::PathText(std::filesystem::weakly_canonical(hostfile::FsPath(folder), error));
    if (error || paged.contains(canonical)) return false;
    const std::string page = folder + kPathSeparator + std::string(kLevelPageName);
    const auto there = std::filesystem::symlink_status(hostfile::FsPath(page), error);
    if (std::filesystem::exists(there) &&
        (!std::filesystem::is_regular_file(there) || !EndsAsLevelPage(page))) {
        problem = "kept: folvex-list -R did not write it, so it is not replaced";
        return false;
    }
    paged.insert(canonical);
    return true;
}

// --fromfile: every operand's paths, read before the list is opened.
bool ReadPathFiles(const ListOptions& options, FromFileSource& source) {
    for (const std::string& operand : options.folders) {
        std::string error;
        if (!source.Read(operand, error)) {
            PrintProblem(operand == "-" || operand == "." ? "standard input" : operand, error);
            return false;
        }
    }
    return true;
}

// A derived list-file name for a snapshot: its own extension instead of .txt.
void SnapshotExtension(ListKind kind, std::string& path) {
    if (kind == ListKind::list || !path.ends_with(".txt")) return;
    path.resize(path.size() - 4);
    path += kind == ListKind::json ? ".json" : kind == ListKind::xml ? ".xml" : ".html";
}

// An operand that names a file, not a folder: the list file of another
// habit. Refused before anything is written.
bool RefuseFileOperands(const ListRequest& request) {
    for (const ListedFolder& folder : request.folders) {
        std::error_code error;
        const std::filesystem::path operand = hostfile::FsPath(folder.shown);
        if (std::filesystem::exists(operand, error) &&
            !std::filesystem::is_directory(operand, error)) {
            PrintProblem(
                folder.shown,
                "not a folder; folvex-list lists folders (write a list file with -o FILE)");
            return true;
        }
    }
    return false;
}

// The checks of "Make list", in their order, for each folder: the folders
// made absolute, a derived list path derived as the window derives it with
// "Use default " on. kExitWritten when the job may run.
int CheckRequest(ListRequest& request) {
    if (RefuseFileOperands(request)) return kExitUsage;
    CPathChecker checker;
    for (ListedFolder& listed : request.folders) listed.path = Absolute(listed.path);
    std::string& listPath = request.output.path;
    if (request.output.kind == ListDestination::Kind::file) listPath = Absolute(listPath);
    if (request.output.kind == ListDestination::Kind::derived) {
        const std::string& folder = request.folders.front().path;
        std::string desktop;
        LoadDesktopFolder(desktop);
        if (!MakeDefaultListPath(checker, folder, desktop, ListPathRuleName(&request.rule),
                                 listPath)) {
            return Fail(request.folders.front().shown,
                        MakeListCheckMessage(MakeListCheck::invalidFolder));
        }
        request.output.kind = ListDestination::Kind::file;
        SnapshotExtension(request.kind, listPath);
        Say("List file: " + TerminalText(listPath) + "\n");
    }
    for (const ListedFolder& listed : request.folders) {
        const std::string& folder = listed.path;
        if (folder.empty())
            return Fail(listed.shown, MakeListCheckMessage(MakeListCheck::noFolder));
        if (request.output.kind == ListDestination::Kind::standardOutput) {
            // Standard output has no path to judge; the folder's checks stay
            // in the window's order.
            if (!checker.IsValidPath(folder, false))
                return Fail(listed.shown, MakeListCheckMessage(MakeListCheck::invalidFolder));
            if (!CanListFolder(folder))
                return Fail(listed.shown, MakeListCheckMessage(MakeListCheck::folderNotSearchable));
        } else if (auto verdict = CheckMakeList(checker, folder, listPath, 0); !verdict) {
            // The list file's own checks name the list file.
            const bool aboutFolder = verdict.check == MakeListCheck::noFolder ||
                                     verdict.check == MakeListCheck::invalidFolder ||
                                     verdict.check == MakeListCheck::folderNotSearchable;
            return Fail(aboutFolder ? listed.shown : listPath, MakeListCheckMessage(verdict.check));
        }
    }
    return kExitWritten;
}

// The output of --diff and --catalog: -o FILE made absolute, or standard
// output. False, with the message given, for a file that is a device.
bool SnapshotOutput(ListRequest& request) {
    if (request.output.kind == ListDestination::Kind::file) {
        request.output.path = Absolute(request.output.path);
        if (CPathChecker().Rules() == PathRules::windows &&
            IsWindowsDeviceName(request.output.path)) {
            PrintProblem(request.output.path, kDeviceNameMessage);
            return false;
        }
    }
    if (request.output.kind == ListDestination::Kind::standardOutput)
        SetConsoleCharset(request.format.charset != ListCharset::gb18030);
    return true;
}

// --diff OLD NEW: exit status as diff's, 0 same, 1 different, 2 trouble.
int RunDiff(const ListOptions& options, ListRequest& request) {
    constexpr int kExitSame = 0;
    constexpr int kExitDifferent = 1;
    constexpr int kExitTrouble = 2;
    if (!SnapshotOutput(request)) return kExitTrouble;
    const std::string older = options.folders[0];
    const std::string newer = options.folders[1];
    // The folder compared is walked with the list's messages.
    ListJobHooks hooks;
    hooks.skippedIgnoreFile = [](const std::string& path, const std::string& why) {
        PrintProblem(path, why);
    };
    hooks.unreadableStatus = [](const std::string& path, int osError) {
        PrintProblem(path, std::strerror(osError));
    };
    const SnapshotJobResult result =
        WriteSnapshotDiffJob(request, older, newer, options.all, hooks);
    if (result.outcome == SnapshotJobResult::trouble) {
        PrintProblem(result.path, result.message);
        return kExitTrouble;
    }
    if (!options.quiet && !options.noReport) {
        Say(std::to_string(result.counts.folders) +
            (result.counts.folders == 1 ? " folder, " : " folders, ") +
            std::to_string(result.counts.files) +
            (result.counts.files == 1 ? " file " : " files ") +
            (result.outcome == SnapshotJobResult::same ? "(no change)" : "shown") + "\n");
    }
    return result.outcome == SnapshotJobResult::same ? kExitSame : kExitDifferent;
}

// --catalog SNAPSHOT...: one page of them all.
int RunCatalog(const ListOptions& options, ListRequest& request) {
    if (!SnapshotOutput(request)) return kExitFailed;
    const SnapshotJobResult result = WriteCatalogJob(request, options.folders);
    if (result.outcome == SnapshotJobResult::trouble) return Fail(result.path, result.message);
    return kExitWritten;
}

// -R: the page of FOLDER (-o FILE) first, then one in each folder at the
// level limit, breadth first, each with the links below it; one summary.
int WriteLevelPages(const ListOptions& options, ListRequest request, const ListJobHooks& hooks,
                    Progress& progress) {
    // -R: the page of FOLDER first, then one in each folder at the level
    // limit, breadth first.
    std::deque<LevelPage> pending;
    std::set<std::string> paged;
    bool pageRefused = false;
    if (options.levelPages) {
        std::error_code unresolved;
        paged.insert(hostfile::PathText(std::filesystem::weakly_canonical(
            hostfile::FsPath(request.folders.front().path), unresolved)));
    }
    WalkProgress total;
    std::vector<std::string> unreadable;
    for (bool first = true; first || !pending.empty(); first = false) {
        std::string pageFolder = request.folders.front().path;
        if (!first) {
            LevelPage page = std::move(pending.front());
            pending.pop_front();
            pageFolder = page.folder;
            request.folders = {{page.folder, page.folder}};
            request.output =
                ListDestination::File(page.folder + kPathSeparator + std::string(kLevelPageName));
            request.linkedHtml.baseHref = page.baseHref;
            request.linkedHtml.levelPageMark = true;
        }
        if (options.levelPages) {
            const std::string base = request.linkedHtml.baseHref;
            request.linkedHtml.levelPage = [&, pageFolder, base](const ListEntry& entry) {
                const std::string folder = entry.find.GetFilePath();
                std::string problem;
                if (!MayWriteLevelPage(folder, options.follow, paged, problem)) {
                    if (!problem.empty()) {
                        PrintProblem(folder + kPathSeparator + std::string(kLevelPageName),
                                     problem);
                        pageRefused = true;
                    }
                    return false;
                }
                std::string below = base + "/";
                AppendUrlPath(below, std::string_view(folder).substr(pageFolder.size() +
                                                                      (pageFolder.ends_with(kPathSeparator) ? 0 : 1)),
                              false);
                pending.push_back({folder, below});
                return true;
            };
        }
        // -R writes files only (-o FILE and the pages).
        const std::string pagePath = request.output.path;
        const ListJobResult result = WriteTreeList(request, hooks);
        progress.Clear();
        switch (result.outcome) {
            case ListJobResult::openFailed:
                return Fail(pagePath, result.message);
            case ListJobResult::failedAfterOpen:
                return Fail({}, FileErrorText(result.cause, TerminalText(result.filePath)));
            case ListJobResult::stopped:
                // Nothing here asks the walk to stop; were it stopped, the list
                // would not be whole.
                return Fail(pagePath, "the list was stopped before its end.");
            case ListJobResult::success:
                break;
        }
        total.folders += result.progress.folders;
        total.files += result.progress.files;
        total.unreadable += result.progress.unreadable;
        for (const std::string& folder : result.unreadableFolders) {
            if (unreadable.size() < kNamedUnreadable) unreadable.push_back(folder);
        }
    }
    if (!options.quiet && !options.noReport) {
        const auto folders = static_cast<unsigned long long>(total.folders);
        const auto files = static_cast<unsigned long long>(total.files);
        std::fprintf(stderr, "%llu %s, %llu %s\n", folders, folders == 1 ? "folder" : "folders",
                     files, files == 1 ? "file" : "files");
        ListJobResult counted;
        counted.progress = total;
        counted.unreadableFolders = unreadable;
        const std::string unreadableText = StatusLineModel::UnreadableText(counted);
        if (!unreadableText.empty())
            std::fprintf(stderr, "%s\n", TerminalText(unreadableText).c_str());
    }
    if (pageRefused) return kExitFailed;
    return total.unreadable > 0 ? kExitUnreadable : kExitWritten;
}

int Run(int argc, char** argv) {
    // --sort=name compares names in the user's locale, as tree does.
    std::setlocale(LC_COLLATE, "");
    // -D and --timefmt name months and days in the user's language, as tree
    // and ls do; the list file's header keeps its own fixed words.
    std::setlocale(LC_TIME, "");
    KeepConsoleState();
    UseBinaryStandardStreams();
    std::string error;
    const auto options = ParseListOptions(ProgramArguments(argc, argv), error);
    if (!options) return Usage(error);
    if (options->help) {
        WriteStandard(StandardStream::output, ListUsage());
        return StandardOutputWritten();
    }
    if (options->version) {
        // "program (package) version", the form manual-page tools read.
        std::string title;
        if (!LoadString(IDS_TITLE, title)) title = "Folvex";
        const std::string version = title.starts_with("Folvex") ? title.substr(6) : title;
        WriteStandard(StandardStream::output, "folvex-list (Folvex) " + version + "\n");
        return StandardOutputWritten();
    }

    if (options->listRules) return ListRules(options->configFile);

    ListRequest request;
    if (!MakeRequest(*options, request, error)) {
        PrintProblem({}, error);
        return kExitUsage;
    }

    if (!ReadGivenFiles(*options, request)) return kExitUsage;
    if (options->diff) return RunDiff(*options, request);
    if (options->catalog) return RunCatalog(*options, request);

    FromFileSource pathFiles(options->fromFileLinks);
    if (options->fromFile) {
        // The operands are files of paths, not folders to check.
        if (!ReadPathFiles(*options, pathFiles)) return kExitUsage;
        if (request.output.kind == ListDestination::Kind::file)
            request.output.path = Absolute(request.output.path);
    } else if (const int refused = CheckRequest(request); refused != kExitWritten) {
        return refused;
    }
    const std::string& listPath = request.output.path;

    // The progress line shares the terminal with the list only when the
    // list goes elsewhere.
    const bool toStandardOutput = request.output.kind == ListDestination::Kind::standardOutput;
    Progress progress(!options->quiet && StderrIsTerminal() &&
                      !(toStandardOutput && StdoutIsTerminal()));
    if (toStandardOutput) SetConsoleCharset(request.format.charset != ListCharset::gb18030);
    ListJobHooks hooks;
    if (options->fromFile) hooks.source = &pathFiles;
    hooks.pump = [&progress](const WalkProgress& p) { progress.Update(p); };
    hooks.refused = [&progress](const RefusedFolder& folder) {
        progress.Clear();
        PrintProblem(folder.path, std::strerror(folder.osError));
    };
    // Named as find names them; the exit status tells, as for a folder.
    hooks.unreadableStatus = [&progress](const std::string& path, int osError) {
        progress.Clear();
        PrintProblem(path, std::strerror(osError));
    };
    // As git does, the list goes on without such a file, and says so.
    hooks.skippedIgnoreFile = [&progress](const std::string& path, const std::string& why) {
        progress.Clear();
        PrintProblem(path, why);
    };
    if (options->levelPages) return WriteLevelPages(*options, request, hooks, progress);
    const ListJobResult result = WriteTreeList(request, hooks);
    progress.Clear();
    switch (result.outcome) {
        case ListJobResult::openFailed:
            return Fail(listPath, result.message);
        case ListJobResult::failedAfterOpen:
            return Fail({}, FileErrorText(result.cause, TerminalText(result.filePath)));
        case ListJobResult::stopped:
            // Nothing here asks the walk to stop; were it stopped, the list
            // would not be whole.
            return Fail(toStandardOutput ? std::string("standard output") : listPath,
                        "the list was stopped before its end.");
        case ListJobResult::success:
            break;
    }
    if (!options->quiet && !options->noReport) {
        const auto folders = static_cast<unsigned long long>(result.progress.folders);
        const auto files = static_cast<unsigned long long>(result.progress.files);
        Say(std::to_string(folders) + (folders == 1 ? " folder, " : " folders, ") +
            std::to_string(files) + (files == 1 ? " file\n" : " files\n"));
        const std::string unreadable = StatusLineModel::UnreadableText(result);
        if (!unreadable.empty()) Say(TerminalText(unreadable) + "\n");
    }
    return result.progress.unreadable > 0 || result.unreadableStatuses > 0 ? kExitUnreadable
                                                                            : kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // What a job meets is told by the job; this is what runs out
        // anywhere else (reading the settings or a snapshot, say).
        std::fputs("folvex-list: out of memory\n", stderr);
        return kExitFailed;
    }
}
