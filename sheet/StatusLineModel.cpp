/*
 * Turns the events of a list job into the status line's text and button flags. JobStarted resets
 * the state and keeps the path and format; Progress and StopPressed rewrite the running text
 * through ShowRunning; JobEnded replaces it with the outcome and adds lines for what could not be
 * read. Outside a running job those later events change nothing, so JobStarted has to come first.
 */
#include "sheet/StatusLineModel.h"

#include "res/StringTable.h"

namespace folvex {

namespace {

// Only exactly 1 takes the singular: "0 files", "1 file", "2 files".
std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// A message of the job without the line feed that ends it.
std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

std::string StatusLineModel::EncodingText(const ListFormat& format) {
    std::string text;
    switch (format.charset) {
        case ListCharset::gb18030:
            text = "GB18030";
            break;
        case ListCharset::utf8:
            text = "UTF-8";
            break;
        case ListCharset::ascii:
            text = "ASCII";
            break;
        case ListCharset::vt100:
            text = "UTF-8 with VT100 lines";
            break;
        case ListCharset::cp437:
            text = "UTF-8 with CP437 lines";
            break;
    }
    return text + (format.crlf ? " with CR LF" : " with LF");
}

std::string StatusLineModel::CountText(std::uint64_t folders, std::uint64_t files) {
    return Counted(folders, "folder", "folders") + ", " + Counted(files, "file", "files");
}

// The counts are totals, while the path lists may hold fewer: a count of 3 with the paths /a and
// /b gives "3 folders could not be read: /a, /b, ...".
std::string StatusLineModel::UnreadableText(const ListJobResult& result) {
    const auto named = [](std::string text, std::uint64_t count,
                          const std::vector<std::string>& paths) {
        for (std::size_t i = 0; i < paths.size(); ++i) text += (i == 0 ? ": " : ", ") + paths[i];
        if (count > paths.size()) text += ", ...";
        return text;
    };
    std::string text;
    if (const std::uint64_t count = result.progress.unreadable; count != 0)
        text = named(Counted(count, "folder", "folders") + " could not be read", count,
                     result.unreadableFolders);
    if (const std::uint64_t count = result.unreadableStatuses; count != 0) {
        // The line feed goes only between the two parts, so a result with unreadable statuses
        // alone starts without an empty line.
        if (!text.empty()) text += '\n';
        text += named("the size and time of " + Counted(count, "entry", "entries") +
                          " could not be read",
                      count, result.unreadableStatusPaths);
    }
    return text;
}

void StatusLineModel::JobStarted(const std::string& listPath, const ListFormat& format) {
    m_format = format;
    m_progress = {};
    m_bRunning = true;
    m_bStopping = false;
    m_state = {};
    m_state.listPath = listPath;
    ShowRunning();
}

void StatusLineModel::Progress(const WalkProgress& progress) {
    // A report that comes after the end must not put the running text back over the outcome.
    if (!m_bRunning) return;
    m_progress = progress;
    ShowRunning();
}

void StatusLineModel::StopPressed() {
    if (!m_bRunning) return;
    // The job still counts as running until JobEnded; the flag keeps later progress reports on
    // "Stopping: " and the button disabled.
    m_bStopping = true;
    ShowRunning();
}

void StatusLineModel::ShowRunning() {
    m_state.text = (m_bStopping ? "Stopping: " : "Writing the list: ") +
                   CountText(m_progress.folders, m_progress.files) + " so far";
    m_state.bStopShown = true;
    m_state.bStopEnabled = !m_bStopping;
    m_state.bListButtonsShown = false;
}

void StatusLineModel::JobEnded(const ListJobResult& result) {
    if (!m_bRunning) return;
    m_bRunning = false;
    m_bStopping = false;
    m_state.bStopShown = false;
    m_state.bStopEnabled = false;
    // Stays valid below, since the cases assign the text and the flags but leave the path alone.
    const std::string& path = m_state.listPath;
    const std::string counts = CountText(result.progress.folders, result.progress.files);
    switch (result.outcome) {
        case ListJobResult::success:
            m_state.text =
                "List written: " + path + " (" + counts + ") in " + EncodingText(m_format);
            m_state.bListButtonsShown = true;
            break;
        case ListJobResult::stopped:
            m_state.text = "Stopped: " + path + " holds only what was written before the stop (" +
                           counts + ")";
            m_state.bListButtonsShown = true;
            break;
        case ListJobResult::openFailed:
            // A line feed left at the end would show as an empty line before the unreadable
            // entries.
            m_state.text = "No list written: " + OneLine(result.message);
            m_state.bListButtonsShown = false;
            break;
        case ListJobResult::failedAfterOpen:
            m_state.text =
                "The list is incomplete: " + FileErrorText(result.cause, result.filePath);
            m_state.bListButtonsShown = false;
            break;
    }
    const std::string unreadable = UnreadableText(result);
    // The outcome has to stay the first line: FitStatusLine looks for the list's path only there.
    if (!unreadable.empty()) m_state.text += '\n' + unreadable;
}

}  // namespace folvex
