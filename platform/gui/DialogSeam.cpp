#include "platform/gui/DialogSeam.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

#include "platform/gui/WinTypes.h"
#include "platform/gui/Wnd.h"

namespace folvex {

namespace {

int ToResult(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

// "Text Files (*.txt)|*.txt||" -> "Text Files (*.txt)"
QStringList NameFilters(const std::string& filter) {
    QStringList filters;
    const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        const QString patterns = parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' '));
        filters << (parts[i].contains(patterns) ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return filters;
}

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

class DesktopSeam : public DialogSeam {
  public:
    int MessageBox(const MessageBoxRequest& request) override {
        QMessageBox box(request.owner);
        box.setWindowTitle(ToQt(request.caption));
        box.setText(ToQt(request.text));
        switch (request.type & MB_ICONMASK) {
            case MB_ICONHAND:
                box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONEXCLAMATION:
                box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONASTERISK:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                box.setIcon(QMessageBox::NoIcon);
                break;
        }
        switch (request.type & MB_TYPEMASK) {
            case MB_OKCANCEL:
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
                break;
            case MB_YESNOCANCEL:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                break;
            case MB_YESNO:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                break;
            default:
                box.setStandardButtons(QMessageBox::Ok);
                break;
        }
        box.exec();
        auto* clicked = box.clickedButton();
        if (clicked == nullptr) return (request.type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
        return ToResult(box.standardButton(clicked));
    }

    bool SaveAs(SaveAsRequest& request) override {
        QFileDialog dialog(request.owner, ToQt(request.title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(NameFilters(request.filter));
        dialog.setDefaultSuffix(ToQt(request.defaultExt));
        dialog.selectFile(ToQt(request.fileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        request.fileName = FromQt(QDir::toNativeSeparators(dialog.selectedFiles().first()));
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
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(&status, grid->rowCount(), 0, 1, grid->columnCount());
        DesktopFolderPicker picker(dialog, status);
        if (request.onInitialized) request.onInitialized(picker);
        if (request.onSelChanged) {
            QObject::connect(
                &dialog, &QFileDialog::currentChanged, &dialog, [&](const QString& path) {
                    request.onSelChanged(picker, FromQt(QDir::toNativeSeparators(path)));
                });
        }
        const bool accepted = dialog.exec() == QDialog::Accepted;
        status.setParent(nullptr);
        if (!accepted || dialog.selectedFiles().isEmpty()) return false;
        request.path = FromQt(QDir::toNativeSeparators(dialog.selectedFiles().first()));
        return !request.path.empty();
    }

    bool ShellOpen(const std::string& target) override {
        return QDesktopServices::openUrl(ShellUrl(target));
    }
};

DesktopSeam g_desktopSeam;
DialogSeam* g_pSeam = nullptr;

}  // namespace

DialogSeam& Seam() { return g_pSeam != nullptr ? *g_pSeam : g_desktopSeam; }

void InstallSeam(DialogSeam* seam) { g_pSeam = seam; }

}  // namespace folvex
