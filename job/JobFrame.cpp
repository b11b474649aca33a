#include "job/JobFrame.h"

#include <filesystem>
#include <new>

#include "platform/Console.h"
#include "platform/FileFind.h"
#include "platform/HostFile.h"
#include "res/StringTable.h"

namespace folvex {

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

std::string FullPathText(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(hostfile::LexicalPath(path), error);
    return error ? path : hostfile::PathText(absolute);
}

JobFrame::JobFrame(const ListRequest& request, ListKind written, std::function<std::tm()> now,
                   std::function<bool(std::string&)> loadTitle)
    : m_request(request),
      m_written(written),
      m_now(std::move(now)),
      m_loadTitle(std::move(loadTitle)),
      // Only a text list has line ends of its own; everything else is LF
      // wherever it goes.
      m_file(written == ListKind::list && request.format.crlf),
      m_outputName(request.output.kind == ListDestination::Kind::standardOutput
                       ? std::string("standard output")
                       : request.output.path) {}

bool JobFrame::Open() {
    if (m_opened) return true;
    if (m_openFailed) return false;
    if (m_request.output.kind == ListDestination::Kind::standardOutput) {
        m_file.OpenStandardOutput(m_outputName);
        m_opened = true;
        return true;
    }
    CFileException error;
    // Beside a walk that reads ahead on other threads, the file is emptied
    // and written on one more, off the walk's; a walk on one thread stays
    // on it.
    m_file.SetWriteBehind(m_request.walk.threads != 1);
    if (m_request.output.kind == ListDestination::Kind::derived) {
        // The front derives the path before it runs the job.
        error.m_cause = causeBadPath;
    } else if (m_written == ListKind::list) {
        m_opened = m_file.Open(m_outputName, &error);
    } else {
        m_opened = m_file.OpenReplacing(m_outputName, &error);
    }
    if (!m_opened) {
        m_openFailed = true;
        m_openFailure.kind = JobOutcome::openFailed;
        m_openFailure.cause = error.m_cause;
        m_openFailure.message = OpenFailureMessage(error.m_cause);
    }
    return m_opened;
}

const ListRoot& JobFrame::Header() {
    if (m_haveHeader) return m_header;
    const bool haveTitle = m_loadTitle ? m_loadTitle(m_title) : LoadString(IDS_TITLE, m_title);
    if (!haveTitle) m_title = "Folvex";
    m_ruleName = HeaderRuleName(m_request.rule);
    m_header.title = m_title;
    m_header.ruleName = m_ruleName;
    m_header.levels = m_request.levels;
    m_header.unknownLevelMode = m_request.unknownLevelMode;
    m_header.created = m_now ? m_now() : LocalTimeNow();
    m_haveHeader = true;
    return m_header;
}

JobOutcome JobFrame::Run(const std::function<JobBodyEnd()>& body, bool openFirst) {
    if (openFirst && !Open()) return m_openFailure;
    JobOutcome outcome;
    try {
        switch (body()) {
            case JobBodyEnd::whole:
                if (m_opened) m_file.Close();
                break;
            case JobBodyEnd::stopped:
                // A stopped snapshot is no snapshot: the old file stays.
                if (m_written == ListKind::list) {
                    m_file.Close();
                } else {
                    m_file.Abort();
                }
                outcome.kind = JobOutcome::stopped;
                break;
            case JobBodyEnd::refused:
                m_file.Abort();
                if (m_openFailed) return m_openFailure;
                outcome.kind = JobOutcome::refused;
                break;
        }
    } catch (const CFileException& failure) {
        m_file.Abort();
        outcome.kind = JobOutcome::failedAfterOpen;
        outcome.cause = failure.m_cause;
        outcome.path = m_request.output.kind == ListDestination::Kind::standardOutput
                           ? m_outputName
                           : FullPathText(m_outputName);
    } catch (const FolderReadError& failure) {
        // The job stops where the folder could not be read: what was
        // written stays, and the failure names the folder instead of the
        // output.
        m_file.Abort();
        outcome.kind = JobOutcome::failedAfterOpen;
        outcome.cause = failure.m_cause;
        outcome.path = FullPathText(failure.m_strFolder);
    } catch (const std::bad_alloc&) {
        m_file.Abort();
        if (m_reading.empty()) throw;
        // Out of memory on the walk's thread (the read-ahead's threads hand
        // theirs over as reads that failed, which the walk then makes
        // itself): the job stops as for a folder that could not be read.
        outcome.kind = JobOutcome::failedAfterOpen;
        outcome.cause = causeOutOfMemory;
        outcome.path = m_reading;
    }
    return outcome;
}

}  // namespace folvex
