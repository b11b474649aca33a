#include "sheet/SheetSession.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/HostFile.h"
#include "platform/ProgramFiles.h"
#include "rules/SaveFailure.h"

namespace folvex {

namespace {

bool IsFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(hostfile::FsPath(path), error);
}

}  // namespace

SheetSession::SheetSession(std::string settingsPath, SheetView& view)
    : m_view(view), m_settingsFile(std::move(settingsPath)) {
    // A missing or damaged file leaves the defaults; one that cannot be read
    // now makes the run read-only, which start-up reports.
    m_settingsFile.Load(m_data);
    m_strEncodingPath = ListEncodingPathBeside(m_settingsFile.GetPath());
    m_loadedEncoding = LoadListEncoding(m_strEncodingPath);
    m_encoding = m_loadedEncoding;
}

SheetSession::~SheetSession() {
    m_runner.RequestStop();
    m_runner.Wait();
}

void SheetSession::AttachMakePage(MakePageModel& page) {
    m_pMakePage = &page;
    page.SetListEncoding(m_encoding);
}

void SheetSession::DetachMakePage() {
    if (m_pMakePage != nullptr) m_encoding = m_pMakePage->GetListEncoding();
    m_pMakePage = nullptr;
}

MakeReply SheetSession::MakeList() {
    if (m_pMakePage == nullptr || IsBusy()) return {MakeControl::none, false, false};
    const MakeReply checked = m_pMakePage->MakeList();
    if (!checked.bGoOn) return checked;
    // The request is copied now: what the user changes while the job runs
    // applies to the next one.
    std::optional<ListRequest> request = m_pMakePage->TakeJob();
    if (!request) return {MakeControl::none, false, false};
    m_pMakePage->SetBusy(true);
    m_view.ShowBusy(true);
    m_status.JobStarted(request->output.path, request->format);
    m_view.ShowStatus(m_status.State());

    ListJobHooks hooks;
    hooks.source = m_pFolderSource;
    ListJobRunner::Events events;
    // On the worker thread: the mailbox is filled under its lock, then the
    // window is woken.
    events.progress = [this](const WalkProgress& progress) {
        {
            const std::lock_guard<std::mutex> lock(m_mailboxMutex);
            m_postedProgress = progress;
        }
        m_view.Wake();
    };
    events.finished = [this](const ListJobResult& result) {
        {
            const std::lock_guard<std::mutex> lock(m_mailboxMutex);
            m_postedResult = result;
        }
        m_view.Wake();
    };
    m_runner.Start(std::move(*request), std::move(hooks), std::move(events));
    return checked;
}

void SheetSession::Stop() {
    if (!IsBusy()) return;
    m_runner.RequestStop();
    m_status.StopPressed();
    m_view.ShowStatus(m_status.State());
}

void SheetSession::TakeJobReports() {
    std::optional<WalkProgress> progress;
    std::optional<ListJobResult> result;
    {
        const std::lock_guard<std::mutex> lock(m_mailboxMutex);
        progress.swap(m_postedProgress);
        result.swap(m_postedResult);
    }
    if (!IsBusy()) return;
    if (result) {
        JobEnded(*result);
    } else if (progress) {
        m_status.Progress(*progress);
        m_view.ShowStatus(m_status.State());
    }
}

void SheetSession::JobEnded(const ListJobResult& result) {
    // `finished` is the worker's last call: it has ended or is about to.
    m_runner.Wait();
    m_status.JobEnded(result);
    m_view.ShowStatus(m_status.State());
    // The icon stops before a failure's message box comes.
    m_view.ShowBusy(false);
    MakeReply reply;
    if (m_pMakePage != nullptr) reply = m_pMakePage->JobEnded(result);
    m_view.ShowMakePage(reply);
}

void SheetSession::AskDesktop(const std::function<bool(std::function<void()>)>& ask,
                              const std::string& message) {
    SheetView& view = m_view;
    if (!ask([&view, message] { view.ShowMessage(message); })) view.ShowMessage(message);
}

std::string SheetSession::ListNotOpenedMessage(const std::string& path) {
    if (!IsFile(path)) return "The list file was not found. It was written here:\n" + path;
    return "No program could open the list file. It is the file\n" + path;
}

std::string SheetSession::ListNotShownMessage(const std::string& path) {
    if (!IsFile(path)) return "The list file was not found. It was written here:\n" + path;
    return "No file manager could show the list file. It is the file\n" + path;
}

void SheetSession::OpenList() {
    const std::string path = m_status.State().listPath;
    if (path.empty() || !m_status.State().bListButtonsShown) return;
    AskDesktop(
        [this, &path](std::function<void()> refused) {
            return m_view.OpenFile(path, std::move(refused));
        },
        ListNotOpenedMessage(path));
}

void SheetSession::ShowListInFolder() {
    const std::string path = m_status.State().listPath;
    if (path.empty() || !m_status.State().bListButtonsShown) return;
    AskDesktop(
        [this, &path](std::function<void()> refused) {
            return m_view.ShowInFolder(path, std::move(refused));
        },
        ListNotShownMessage(path));
}

void SheetSession::OpenManual() {
    const std::string path = ManualPath();
    AskDesktop(
        [this, &path](std::function<void()> refused) {
            return m_view.OpenFile(path, std::move(refused));
        },
        ManualNotOpenedMessage(path));
}

bool SheetSession::End() {
    if (m_bEnded) return false;
    m_bEnded = true;
    // A job still running stops at its next folder; its file keeps what was
    // written.
    m_runner.RequestStop();
    m_runner.Wait();
    TakeJobReports();
    const ListEncodingChoice encoding =
        m_pMakePage != nullptr ? m_pMakePage->GetListEncoding() : m_encoding;
    if (encoding != m_loadedEncoding && SaveListEncoding(m_strEncodingPath, encoding))
        m_loadedEncoding = encoding;
    const CSettingsFile::SaveResult result = m_settingsFile.Save(m_data);
    if (result == CSettingsFile::saved || result == CSettingsFile::readOnly) return true;
    // The file layer's own account: the backup that could not be made, a
    // lock held by another program, or what the file and its folder show.
    m_view.ShowMessage(
        SettingsNotSavedMessage(m_settingsFile.GetPath(), m_settingsFile.SaveFailureText()));
    return true;
}

}  // namespace folvex
