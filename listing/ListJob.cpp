#include "listing/ListJob.h"

#include <array>
#include <filesystem>

#include "platform/Console.h"
#include "platform/Encoding.h"
#include "platform/FileFind.h"
#include "platform/HostPath.h"
#include "platform/StdioFile.h"
#include "res/StringTable.h"

namespace folvex {

namespace {

// Month names and the formats of the POSIX locale, whatever the process
// locale is.
std::string CreationLine(const std::tm& t) {
    static constexpr std::array<const char*, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    char text[128];
    std::snprintf(text, sizeof text, "This file was created on %s %02d, %d, %02d:%02d,\n",
                  kMonths[static_cast<std::size_t>(month)], t.tm_mday, t.tm_year + 1900, t.tm_hour,
                  t.tm_min);
    return text;
}

std::string DepthText(int levelMode, int levels) {
    if (levelMode == 0) return "all levels.";
    if (levelMode == 1) return std::to_string(levels) + " level(s).";
    return "unknown error.";
}

std::string FullPath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace

std::string OpenFailureMessage(int cause) {
    switch (cause) {
        case causeFileNotFound:
            return "Invalid file name.\n";
        case causeBadPath:
            return "Invalid file path.\n";
        case causeAccessDenied:
            return "Access denied.\n";
        case causeInvalidFile:
            return "Invalid file.\n";
        case causeDirectoryFull:
            return "No such directory.\n";
        case causeDiskFull:
            return "No more disk space.\n";
        default:
            return "File error.\n";
    }
}

std::string RootLineName(const std::string& folder, char separator) {
    std::string_view rest = folder;
    if (!rest.empty() && rest.back() == separator) rest.remove_suffix(1);
    if (rest.empty() && !folder.empty()) return std::string(1, separator);
    const auto cut = rest.rfind(separator);
    return std::string(cut == std::string_view::npos ? rest : rest.substr(cut + 1));
}

ListJobResult WriteTreeList(const std::string& folder, const std::string& listPath, int mode,
                            const std::string& ruleName, const std::vector<std::string>& extensions,
                            int levelMode, int levels, const ListJobEnvironment& environment) {
    ListJobResult result;
    CStdioFile file(environment.windowBytes != 0 ? environment.windowBytes
                                                 : CStdioFile::kDefaultWindowBytes);
    CFileException error;
    if (!file.Open(listPath, &error)) {
        result.outcome = ListJobResult::openFailed;
        result.cause = error.m_cause;
        result.message = OpenFailureMessage(error.m_cause);
        return result;
    }

    // The rule's data is copied before the walk: the window stays usable
    // while the walk runs, and edits to the rule apply to the next job.
    const std::vector<std::string> extensionCopy =
        mode == 2 ? extensions : std::vector<std::string>{};
    const std::string headerRule = mode == 0   ? "All Dirs and Files"
                                   : mode == 1 ? "Dirs only"
                                               : ruleName;

    const std::tm now = environment.now ? environment.now() : LocalTimeNow();
    std::string title;
    const bool haveTitle =
        environment.loadTitle ? environment.loadTitle(title) : LoadString(IDS_TITLE, title);
    if (!haveTitle) title = "Folvex";

    std::string header = CreationLine(now);
    header += "by ";
    header += title;
    header += ", using the rule [";
    AppendListText(header, headerRule);
    header += "].\nDirectory depth: ";
    header += DepthText(levelMode, levels);
    header += "\n\n";
    AppendListText(header, RootLineName(folder, kPathSeparator));
    header += '\n';

    DiskFolderSource disk;
    WalkContext context{
        environment.source != nullptr ? environment.source : &disk, environment.pump, {}};
    try {
        file.WriteString(header);
        g_depth = 0;
        ListFolder(mode, file, extensionCopy.data(), static_cast<int>(extensionCopy.size()), folder,
                   levelMode, levels, context);
        file.Close();
    } catch (const CFileException& failure) {
        file.Abort();
        ResetWalkState();
        result.outcome = ListJobResult::failedAfterOpen;
        result.cause = failure.m_cause;
        result.filePath = FullPath(listPath);
    }
    result.progress = context.progress;
    return result;
}

}  // namespace folvex
