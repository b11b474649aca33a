// The folder picker classes: the title, the flags and the owner they hand to
// the picker, the initial folder and the status line through the picker's
// callbacks, the setters refused while the picker is open, the result; and
// the desktop's own picker, driven while it runs modally.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "pages/FolderBrowser.h"
#include "platform/gui/DialogSeam.h"
#include "res/StringTable.h"
#include "support/TempDir.h"

namespace folvex::test {
namespace {

// A picker that a script runs: it opens, the selection moves along `walk`,
// then it is confirmed with `confirm` or cancelled. It records every request
// its owner makes of it.
class ScriptedPicker : public DialogSeam, public FolderPicker {
  public:
    ScriptedPicker() { InstallSeam(this); }
    ~ScriptedPicker() override { InstallSeam(nullptr); }

    QMessageBox::StandardButton MessageBox(const MessageBoxRequest&) override {
        return QMessageBox::Ok;
    }
    bool SaveAs(SaveAsRequest&) override { return false; }
    bool ShellOpen(const std::string&) override { return false; }
    bool BrowseFolder(FolderRequest& request) override {
        ++opened;
        title = request.title;
        fileSystemOnly = request.bFileSystemOnly;
        statusText = request.bStatusText;
        owner = request.owner;
        if (request.onInitialized) request.onInitialized(*this);
        for (const std::string& path : walk)
            if (request.onSelChanged) request.onSelChanged(*this, path);
        if (!confirm) return false;
        request.path = *confirm;
        return true;
    }

    void SetSelection(const std::string& path) override { calls.push_back("select " + path); }
    void SetStatusText(const std::string& text) override { calls.push_back("status " + text); }

    std::vector<std::string> walk;
    std::optional<std::string> confirm;
    int opened = 0;
    std::string title;
    bool fileSystemOnly = false;
    bool statusText = false;
    QWidget* owner = nullptr;
    std::vector<std::string> calls;
};

TEST(FolderBrowserTest, OpensAtTheInitialFolderAndShowsTheSelectionInTheStatusLine) {
    struct Row {
        const char* name;
        std::string initial;
        std::vector<std::string> walk;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"existing folder",
         "/usr",
         {"/usr/lib", "/"},
         {"select /usr", "status /usr", "status /usr/lib", "status /"}},
        // Sent all the same; the status line shows the text first.
        {"missing folder", "/no/such", {}, {"select /no/such", "status /no/such"}},
        {"empty folder", "", {}, {"select ", "status "}},
        // An item without a path (a virtual one) empties the status line.
        {"virtual item", "/usr", {""}, {"select /usr", "status /usr", "status "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedPicker picker;
        picker.walk = row.walk;
        CFolderBrowser browser(nullptr, IDS_PROGRAM_NAME);
        browser.SetInitialFolder(row.initial);
        EXPECT_FALSE(browser.Browse());
        EXPECT_EQ(picker.calls, row.calls);
    }
}

TEST(FolderBrowserTest, HandsTitleFlagsAndOwnerToThePicker) {
    ScriptedPicker picker;
    // The picker belongs to the window of the control that asks.
    QWidget window;
    auto* control = new QWidget(&window);
    CFolderBrowser browser(control, IDS_PROGRAM_NAME);
    ASSERT_TRUE(browser.GetTitle().has_value());
    EXPECT_EQ(*browser.GetTitle(), "Folvex") << "string 102";
    EXPECT_FALSE(browser.SetTitle(0));
    EXPECT_FALSE(browser.SetTitle(99999));
    EXPECT_EQ(*browser.GetTitle(), "Folvex");
    browser.SetTitle(std::string("Select the destination folder"));
    browser.SetFlags(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
    browser.Browse();
    EXPECT_EQ(picker.title, "Select the destination folder");
    EXPECT_TRUE(picker.fileSystemOnly);
    EXPECT_TRUE(picker.statusText);
    EXPECT_EQ(picker.owner, &window);

    CFolderBrowser untitled(nullptr, 0);
    EXPECT_FALSE(untitled.GetTitle().has_value());
}

TEST(FolderBrowserTest, ResultIsTheConfirmedFolderWithAPath) {
    ScriptedPicker picker;
    CFolderBrowser browser(nullptr, 0);
    EXPECT_FALSE(browser.Browse()) << "cancelled";
    EXPECT_EQ(browser.GetPath(), "");
    picker.confirm = "/";
    EXPECT_TRUE(browser.Browse());
    EXPECT_EQ(browser.GetPath(), "/") << "a root keeps its separator";
    picker.confirm = "";
    EXPECT_FALSE(browser.Browse()) << "an item without a path";
    EXPECT_EQ(browser.GetPath(), "/");
    EXPECT_EQ(picker.opened, 3);
}

// A browser that tries its setters while the picker is open.
class MeddlingBrowser : public CFolderBrowser {
  public:
    MeddlingBrowser() : CFolderBrowser(nullptr, 0) {}
    bool openSeen = false;

  protected:
    void OnInitialized() override {
        openSeen = IsOpen();
        SetFlags(0);
        SetTitle(std::string("changed"));
        CFolderBrowser::OnInitialized();
    }
};

TEST(FolderBrowserTest, SettersAreRefusedWhileThePickerIsOpen) {
    ScriptedPicker picker;
    MeddlingBrowser browser;
    browser.SetFlags(BIF_STATUSTEXT);
    browser.SetTitle(std::string("title"));
    EXPECT_FALSE(browser.IsOpen());
    browser.SetStatusText("nobody sees this");
    browser.SetSelection("/nowhere");
    browser.Browse();
    EXPECT_TRUE(browser.openSeen);
    EXPECT_FALSE(browser.IsOpen());
    EXPECT_EQ(browser.GetFlags(), unsigned{BIF_STATUSTEXT});
    EXPECT_EQ(*browser.GetTitle(), "title");
    // Only the picker's own requests arrived, none from before it opened.
    EXPECT_EQ(picker.calls, (std::vector<std::string>{"select ", "status "}));
}

// The desktop's picker itself: folders only, opened at the initial folder,
// the status line following the selection, the confirmed folder's path as
// the result. A timer acts as the user while it runs modally.
TEST(FolderBrowserTest, DesktopPickerShowsFoldersOnlyWithAStatusLine) {
    TempDir dir;
    MakeFolder(dir / "start");
    MakeFolder(dir / "start/inner");
    WriteFile(dir / "start/file.txt", "");
    InstallSeam(nullptr);

    struct Seen {
        bool found = false;
        bool directoriesOnly = false;
        std::string directory;
        std::string statusAtOpen;
        std::string statusAfterMove;
        bool leftOpen = false;
    } seen;
    QTimer user;
    user.setInterval(20);
    int ticks = 0;
    bool confirming = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (confirming || ++ticks > 250) {
            // Whatever is still open (the picker refusing the choice, or a
            // message of its own) is closed: the test never waits on it.
            if (modal != nullptr) {
                seen.leftOpen = true;
                modal->close();
            }
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) return;
        auto* view = dialog->findChild<QListView*>("listView");
        if (view == nullptr || view->model() == nullptr) return;
        QLabel* status = nullptr;
        for (auto* label : dialog->findChildren<QLabel*>())
            if (label->text().startsWith(QString::fromStdString(dir.path()))) status = label;
        if (!seen.found) {
            seen.found = true;
            seen.directoriesOnly = dialog->fileMode() == QFileDialog::Directory &&
                                   dialog->testOption(QFileDialog::ShowDirsOnly);
            seen.directory =
                QDir::toNativeSeparators(dialog->directory().absolutePath()).toStdString();
            if (status != nullptr) seen.statusAtOpen = status->text().toStdString();
        }
        // The folder's entries come in the background; wait for "inner".
        const QModelIndex root = view->rootIndex();
        QModelIndex inner;
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            if (index.data().toString() == "inner") inner = index;
        }
        if (!inner.isValid()) return;
        view->setCurrentIndex(inner);
        if (status != nullptr) seen.statusAfterMove = status->text().toStdString();
        confirming = true;
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    user.start();

    CFolderBrowser browser(nullptr, IDS_PROGRAM_NAME);
    browser.SetFlags(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
    browser.SetInitialFolder(dir / "start");
    const bool confirmed = browser.Browse();
    user.stop();

    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.directoriesOnly);
    EXPECT_EQ(seen.directory, dir / "start");
    EXPECT_EQ(seen.statusAtOpen, dir / "start");
    EXPECT_EQ(seen.statusAfterMove, dir / "start/inner");
    EXPECT_FALSE(seen.leftOpen);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(browser.GetPath(), dir / "start/inner");
}

}  // namespace
}  // namespace folvex::test
