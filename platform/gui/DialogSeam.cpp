#include "platform/gui/DialogSeam.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace folvex {

namespace {

QString ToQt(const std::string& text) { return QString::fromStdString(text); }
std::string NativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

class DesktopFolderPicker : public FolderPicker {
  public:
    DesktopFolderPicker(QFileDialog& dialog, QLabel& status) : m_dialog(dialog), m_status(status) {}
    void SetSelection(const std::string& path) override {
        if (!path.empty()) m_dialog.setDirectory(ToQt(path));
    }
    void SetStatusText(const std::string& text) override { m_status.setText(ToQt(text)); }

  private:
    QFileDialog& m_dialog;
    QLabel& m_status;
};

// A URL with a scheme ("mailto:", "https:") goes to the desktop as it is, a
// path as a local file. The blank that the feedback link's head carries
// after "mailto:" means nothing to the desktop's mail handlers and is cut.
QUrl ShellUrl(const std::string& target) {
    const QString text = ToQt(target);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const bool hasScheme = colon > 1 && !text.startsWith(QLatin1Char('/'));
    if (!hasScheme) return QUrl::fromLocalFile(text);
    const QString scheme = text.left(colon);
    const QString rest = text.mid(colon + 1).trimmed();
    return QUrl(scheme + QLatin1Char(':') + rest, QUrl::TolerantMode);
}

// Set once the program is ending: no dialog of the desktop shows any more.
bool g_bEnding = false;

#ifndef _WIN32
// Runs the desktop's opener on `target` and waits for its answer without
// blocking: xdg-open reports a file type without a program, or a file it
// cannot open, in its exit status once it has run. False when it cannot be
// started at all; `refused` follows a start whose run failed.
//
// The process has no parent: an opener that runs the program in its own
// stead (xdg-open on a desktop it does not know) would be ended with it
// when the window closes.
bool RunOpener(const QString& opener, const QString& target, std::function<void()> refused) {
    auto* run = new QProcess;
    run->setProgram(opener);
    run->setArguments({target});
    run->setStandardInputFile(QProcess::nullDevice());
    run->setStandardOutputFile(QProcess::nullDevice());
    run->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(run, &QProcess::finished, run,
                     [run, refused](int code, QProcess::ExitStatus how) {
                         if ((how != QProcess::NormalExit || code != 0) && refused) refused();
                         run->deleteLater();
                     });
    run->start();
    if (!run->waitForStarted()) {
        delete run;
        return false;
    }
    return true;
}

// The freedesktop opener, where the host has one.
QString DesktopOpener() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }
#endif

class DesktopSeam : public DialogSeam {
  public:
    QMessageBox::StandardButton MessageBox(const MessageBoxRequest& request) override {
        QMessageBox box(request.icon, ToQt(request.caption), ToQt(request.text), request.buttons,
                        request.owner);
        if (!g_bEnding) box.exec();
        if (auto* clicked = box.clickedButton()) return box.standardButton(clicked);
        if (request.buttons == QMessageBox::Ok) return QMessageBox::Ok;
        return request.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                             : QMessageBox::No;
    }

    bool SaveAs(SaveAsRequest& request) override {
        QFileDialog dialog(request.owner, ToQt(request.title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The program asks before it replaces a file, when it makes the list.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilter(ToQt(request.filter));
        dialog.setDefaultSuffix(ToQt(request.defaultExt));
        dialog.selectFile(ToQt(request.fileName));
        if (g_bEnding || dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        request.fileName = NativePath(dialog.selectedFiles().first());
        return true;
    }

    bool BrowseFolder(FolderRequest& request) override {
        // The desktop's own picker has no status line, so the portable one
        // is used, with a line added under it.
        QFileDialog dialog(request.owner, ToQt(request.title));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QLabel status;
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
            grid != nullptr && request.bStatusText)
            grid->addWidget(&status, grid->rowCount(), 0, 1, grid->columnCount());
        DesktopFolderPicker picker(dialog, status);
        if (request.onInitialized) request.onInitialized(picker);
        if (request.onSelChanged) {
            QObject::connect(
                &dialog, &QFileDialog::currentChanged, &dialog,
                [&](const QString& path) { request.onSelChanged(picker, NativePath(path)); });
        }
        const bool accepted = !g_bEnding && dialog.exec() == QDialog::Accepted;
        status.setParent(nullptr);
        if (!accepted || dialog.selectedFiles().isEmpty()) return false;
        request.path = NativePath(dialog.selectedFiles().first());
        return !request.path.empty();
    }

    bool ShellOpen(const std::string& target) override {
        return QDesktopServices::openUrl(ShellUrl(target));
    }

#ifndef _WIN32
    bool ShellOpenWatched(const std::string& target, std::function<void()> refused) override {
        const QString opener = DesktopOpener();
        if (opener.isEmpty()) return ShellOpen(target);
        const QUrl url = ShellUrl(target);
        return RunOpener(opener, url.isLocalFile() ? url.toLocalFile() : url.toString(),
                         std::move(refused));
    }
#endif

    bool ShowInFileManager(const std::string& path) override {
#ifdef _WIN32
        return QProcess::startDetached(
            QStringLiteral("explorer.exe"),
            {QStringLiteral("/select,") + QDir::toNativeSeparators(ToQt(path))});
#else
        return AskFileManager(path, nullptr);
#endif
    }

#ifndef _WIN32
    bool ShowInFileManagerWatched(const std::string& path, std::function<void()> refused) override {
        return AskFileManager(path, std::move(refused));
    }

  private:
    // The desktops' file managers take the freedesktop request to show
    // items; where none answers it, the folder opens instead, watched when
    // `refused` is given.
    static bool AskFileManager(const std::string& path, std::function<void()> refused) {
        const QString file = ToQt(path);
        auto* ask = new QProcess(qApp);
        const QString folder = QFileInfo(file).absolutePath();
        const auto openFolder = [folder, refused] {
            const QString opener = DesktopOpener();
            const bool asked = refused && !opener.isEmpty()
                                   ? RunOpener(opener, folder, refused)
                                   : QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            if (!asked && refused) refused();
        };
        QObject::connect(ask, &QProcess::finished, ask,
                         [ask, openFolder](int code, QProcess::ExitStatus how) {
                             if (how != QProcess::NormalExit || code != 0) openFolder();
                             ask->deleteLater();
                         });
        QObject::connect(ask, &QProcess::errorOccurred, ask,
                         [ask, openFolder](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart) return;
                             openFolder();
                             ask->deleteLater();
                         });
        ask->start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.FileManager1"),
                    QStringLiteral("/org/freedesktop/FileManager1"),
                    QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                    QStringLiteral("array:string:") + QUrl::fromLocalFile(file).toString(),
                    QStringLiteral("string:")});
        return true;
    }
#endif
};

DesktopSeam g_desktopSeam;
DialogSeam* g_pSeam = nullptr;

}  // namespace

bool DialogSeam::ShowInFileManager(const std::string& path) {
    return ShellOpen(QFileInfo(ToQt(path)).absolutePath().toStdString());
}

bool DialogSeam::ShellOpenWatched(const std::string& target, std::function<void()>) {
    return ShellOpen(target);
}

bool DialogSeam::ShowInFileManagerWatched(const std::string& path, std::function<void()>) {
    return ShowInFileManager(path);
}

bool DialogSeam::StartProgram(const std::string& path) {
    return QProcess::startDetached(ToQt(path), {});
}

DialogSeam& Seam() { return g_pSeam != nullptr ? *g_pSeam : g_desktopSeam; }

void InstallSeam(DialogSeam* seam) { g_pSeam = seam; }

void EndModalDialogs(QWidget* keep) {
    g_bEnding = true;
    // done() hides the dialog at once, so the next one out comes up; its
    // exec() returns once the event loop is back.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog == nullptr || modal == keep || !dialog->isVisible()) break;
        dialog->done(QDialog::Rejected);
    }
}

std::string ApplicationName() {
    // The program has no title string of its own, so the executable's name
    // stands for it, as it lies on disk.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

QMessageBox::StandardButton ShowMessage(QWidget* owner, const std::string& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::Icon icon) {
    MessageBoxRequest request;
    request.owner = owner != nullptr ? owner->window() : nullptr;
    request.text = text;
    request.caption = ApplicationName();
    request.icon = icon;
    request.buttons = buttons;
    return Seam().MessageBox(request);
}

}  // namespace folvex
