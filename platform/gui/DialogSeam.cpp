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

    bool ShowInFileManager(const std::string& path) override {
        const QString file = ToQt(path);
#ifdef _WIN32
        return QProcess::startDetached(
            QStringLiteral("explorer.exe"),
            {QStringLiteral("/select,") + QDir::toNativeSeparators(file)});
#else
        // The desktops' file managers take the freedesktop request to show
        // items; where none answers it, the folder opens instead.
        auto* ask = new QProcess(qApp);
        const QString folder = QFileInfo(file).absolutePath();
        QObject::connect(ask, &QProcess::finished, ask,
                         [ask, folder](int code, QProcess::ExitStatus how) {
                             if (how != QProcess::NormalExit || code != 0)
                                 QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                             ask->deleteLater();
                         });
        QObject::connect(ask, &QProcess::errorOccurred, ask,
                         [ask, folder](QProcess::ProcessError error) {
                             if (error != QProcess::FailedToStart) return;
                             QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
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
#endif
    }
};

DesktopSeam g_desktopSeam;
DialogSeam* g_pSeam = nullptr;

}  // namespace

bool DialogSeam::ShowInFileManager(const std::string& path) {
    return ShellOpen(QFileInfo(ToQt(path)).absolutePath().toStdString());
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
