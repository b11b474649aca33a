// The catalog window in Qt, headless, over a real SQLite catalog of two
// drives with Chinese names: typing searches, the filters, the order, the
// keyboard, open and copy, adding a drive with Stop, export and remove.
// Every question goes to the recording seam.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <map>

#include "catalogapp/CatalogMapView.h"
#include "catalogapp/CatalogWindow.h"
#include "gui/RecordingSeam.h"
#include "platform/Gb18030.h"
#include "support/CatalogFixture.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::RecordingSeam;

// Drives a real catalog window the way a user does and checks what it then shows. Searches, map
// reading and jobs go on while the event loop turns, so the tests follow one pattern: give the
// seam its answer, send keys or clicks, let WaitFor turn the event loop until the model is idle,
// then read widgets, files or the recorded requests. The fixture builds the two-drive catalog
// afresh for each test, so a drive removed or renamed in one does not show in another. The wait
// looks at the condition before the clock, so one that already holds returns at once; otherwise it
// gives up with false after the limit.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QTest::qWait(5);
    }
    return true;
}

class CatalogWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A Chinese file name for the catalog itself, so opening the database goes through a path
        // beyond ASCII in each test.
        m_db = m_tmp / "目录.db";
        ASSERT_TRUE(test::MakeCatalogFixture(m_tmp.path(), m_db, m_fixture));
        m_window = std::make_unique<CatalogWindow>(m_db);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        // Focus checks and keyboard shortcuts need an active window, so nothing may be typed
        // before this holds.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        // Drive rows and drive states are read in the background; tests that pick a drive by row
        // count on this having ended.
        ASSERT_TRUE(WaitFor([this] { return !Model().ReadingDrives(); }));
    }

    CatalogWindowModel& Model() { return m_window->Model(); }
    template <typename T>
    T* Child(const char* name) {
        // Looked up by type and object name together, so renaming a control in the window, or
        // changing its class, breaks the tests here.
        T* child = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QLineEdit* Search() { return Child<QLineEdit>("search"); }
    QTreeView* Hits() { return Child<QTreeView>("hits"); }
    QTreeWidget* Drives() { return Child<QTreeWidget>("drives"); }

    // Replaces the whole text and returns once the search for it has ended. It waits for the
    // search alone, so a job may still be running afterwards, which the add test makes use of.
    void Type(const QString& text) {
        Search()->setFocus();
        Search()->selectAll();
        QTest::keyClick(Search(), Qt::Key_Backspace);
        // Each character a key stroke: ASCII as keys, Chinese as an input
        // method commits it.
        for (const QChar c : text) {
            // Key events here are for ASCII only; a character such as 家 has no key of its own and
            // reaches the field as committed input method text.
            if (c.unicode() < 0x80) {
                QTest::keyClicks(Search(), QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(Search(), &commit);
            }
        }
        // The debounce timer, then the search.
        QTest::qWait(CatalogWindow::kDebounceMilliseconds + 50);
        // The pause before this matters: without it the condition could hold at once, before the
        // timer had started the new search. ASSERT_ returns from the enclosing function, which is
        // why the helpers using it return void.
        ASSERT_TRUE(WaitFor([this] { return !Model().Searching(); }));
    }

    // The hit list as it shows: "drive/name" per row.
    std::vector<std::string> Shown() {
        std::vector<std::string> shown;
        QAbstractItemModel* table = Hits()->model();
        for (int row = 0; row < table->rowCount(); ++row) {
            // Column 1 is the drive and column 0 the name, the reverse of their order in the
            // string. Rows keep the order of the view, so the result also serves to check sorting.
            shown.push_back(table->index(row, 1).data().toString().toStdString() + "/" +
                            table->index(row, 0).data().toString().toStdString());
        }
        return shown;
    }

    // Waits for all three together, because a finished job can be followed by a new reading of the
    // drives and a repeated search; the job alone being over does not mean that the lists are
    // current.
    void WaitForJob() {
        ASSERT_TRUE(WaitFor([this] {
            return !Model().JobRunning() && !Model().ReadingDrives() && !Model().Searching();
        }));
    }

    // Members are destroyed in reverse order: the window goes first, while the seam it talks to
    // and the directory holding its database still exist. Keep the window last and the directory
    // first.
    test::TempDir m_tmp;
    std::string m_db;
    test::CatalogFixture m_fixture;
    RecordingSeam m_seam;
    std::unique_ptr<CatalogWindow> m_window;
};

TEST_F(CatalogWindowTest, TypingSearchesAndTheListShowsEachColumn) {
    EXPECT_TRUE(Search()->hasFocus());
    Type(QString::fromUtf8("家福"));
    const std::vector<std::string> shown = Shown();
    // Compared as a multiset because this test does not fix the order of hits from different
    // drives; a missing or doubled hit still fails.
    EXPECT_EQ(std::multiset<std::string>(shown.begin(), shown.end()),
              (std::multiset<std::string>{"备份盘/全家福.jpg", "相机卡/全家福.jpg"}));
    EXPECT_EQ(Child<QLabel>("count")->text().toStdString(), "2 hits");
    // The same model pointer is read again after the next search, so the window has to refill its
    // model and not put a new one in its place.
    QAbstractItemModel* table = Hits()->model();
    ASSERT_EQ(table->columnCount(), 5);
    const QStringList headers = {"Name", "Drive", "Folder", "Size", "Date"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(table->headerData(column, Qt::Horizontal).toString(), headers[column]);
    // Typing on: only the last text's hits, the earlier search superseded.
    Type(QString::fromUtf8("IMG_0"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"相机卡/IMG_0001.JPG"});
    EXPECT_EQ(table->index(0, 2).data().toString().toStdString(), m_fixture.card + "/DCIM");
    EXPECT_EQ(table->index(0, 3).data().toString().toStdString(), "1.2K");
    EXPECT_FALSE(table->index(0, 4).data().toString().isEmpty());
    // Esc clears the field; the list says what to do.
    QTest::keyClick(Search(), Qt::Key_Escape);
    // The field empties at once, but the list follows only after the debounce time, hence the
    // pause and the wait below.
    EXPECT_TRUE(Search()->text().isEmpty());
    QTest::qWait(CatalogWindow::kDebounceMilliseconds + 50);
    EXPECT_TRUE(WaitFor([this] { return Hits()->model()->rowCount() == 0; }));
    EXPECT_EQ(Child<QLabel>("count")->text().toStdString(),
              "Type a part of a name to search every drive");
}

TEST_F(CatalogWindowTest, FiltersAndColumnOrder) {
    auto* type = Child<QComboBox>("type");
    type->setFocus();
    // Keyboard choice: "Pictures" is the fourth entry.
    QTest::keyClick(type, Qt::Key_Down);
    // Three presses from entry 0 lead to index 3, the fourth entry.
    QTest::keyClick(type, Qt::Key_Down);
    QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(type->currentText(), "Pictures");
    // There is no debounce pause here, unlike in Type(), so the test counts on a changed filter
    // starting its search at once.
    ASSERT_TRUE(WaitFor([this] { return !Model().Searching(); }));
    std::vector<std::string> shown = Shown();
    EXPECT_EQ(std::multiset<std::string>(shown.begin(), shown.end()),
              (std::multiset<std::string>{"备份盘/全家福.jpg", "相机卡/全家福.jpg",
                                          "相机卡/IMG_0001.JPG"}));
    auto* drive = Child<QComboBox>("drive");
    // Two drives give three entries, so the second drive is at index 2, not 1.
    ASSERT_EQ(drive->count(), 3);
    EXPECT_EQ(drive->itemText(2).toStdString(), "相机卡");
    drive->setCurrentIndex(2);
    ASSERT_TRUE(WaitFor([this] { return !Model().Searching(); }));
    shown = Shown();
    // The type filter is still set, so both filters apply together: of the three pictures, the two
    // on the card remain.
    EXPECT_EQ(std::multiset<std::string>(shown.begin(), shown.end()),
              (std::multiset<std::string>{"相机卡/全家福.jpg", "相机卡/IMG_0001.JPG"}));
    // A click on "Size" orders by size, a second click turns it round.
    QHeaderView* header = Hits()->header();
    // A point 5 pixels inside the left edge of column 3, at half height. It is in viewport
    // coordinates, and the click goes to the viewport because that is the widget which receives a
    // header's mouse events.
    const QPoint sizeColumn(header->sectionViewportPosition(3) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeColumn);
    // Compared as a vector now, since the order is the point. No wait follows the click, so the
    // sorting has to be finished when the click returns.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"相机卡/IMG_0001.JPG", "相机卡/全家福.jpg"}));
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeColumn);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"相机卡/全家福.jpg", "相机卡/IMG_0001.JPG"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // With folders the size does not apply.
    type->setCurrentIndex(static_cast<int>(CatalogTypeFilter::folders));
    EXPECT_FALSE(Child<QComboBox>("size")->isEnabled());
}

TEST_F(CatalogWindowTest, TabGoesThroughTheControlsInOrder) {
    const std::vector<const char*> order = {"size", "date", "type", "drive"};
    Search()->setFocus();
    for (const char* name : order) {
        // Sent to whatever has the focus, so one control out of place makes the later names fail
        // too. Tab passes over disabled and hidden widgets, so the controls listed must be usable
        // in the window's starting state.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), name);
    }
    // Then the tabs, the hits, the drives and their buttons.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The tab bar is recognised by its type, as the test gives no object name for it.
    EXPECT_NE(qobject_cast<QTabBar*>(QApplication::focusWidget()), nullptr);
    for (const char* name : {"hits", "drives", "add", "update", "remove"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), name);
    }
    // Ctrl+F comes back to the search field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Search()->hasFocus());
}

// Each Alt+letter reaches one control: no two visible labels, buttons, tabs
// or menus share one (a shared one only cycles between them).
TEST_F(CatalogWindowTest, EveryMnemonicIsTheOnlyOneOfItsLetter) {
    // Gives the small letter after the first single '&', or a null QChar if there is none. A
    // double '&&' is a literal ampersand and is skipped as a pair: in "A && &B" the scan passes
    // indexes 2 and 3, finds '&' at 5 and returns 'b'. The bound i + 1 keeps a trailing '&' from
    // reading past the end.
    const auto letter = [](const QString& text) -> QChar {
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '&') continue;
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
        return {};
    };
    auto* tabs = Child<QTabWidget>("tabs");
    // Checked tab by tab, since controls on different tabs are not visible together and may share
    // a letter. Tab titles and menus are noted again in each round because they compete with the
    // controls of any tab.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tab);
        tabs->setCurrentIndex(tab);
        std::multimap<QChar, QString> seen;
        const auto note = [&](const QString& text) {
            const QChar c = letter(text);
            if (!c.isNull()) seen.emplace(c, text);
        };
        // A label without a buddy has no control to pass the focus to, so its letter does not
        // count.
        for (auto* label : m_window->findChildren<QLabel*>())
            if (label->isVisible() && label->buddy() != nullptr) note(label->text());
        for (auto* button : m_window->findChildren<QAbstractButton*>())
            if (button->isVisible()) note(button->text());
        for (int i = 0; i < tabs->count(); ++i) note(tabs->tabText(i));
        for (QAction* menu : m_window->menuBar()->actions()) note(menu->text());
        // upper_bound jumps to the next different letter, so a letter used twice is reported once.
        // The message with std::next is evaluated only on failure; letter c is in the map, so a
        // count other than 1 means that a second entry follows.
        for (auto c = seen.begin(); c != seen.end(); c = seen.upper_bound(c->first)) {
            EXPECT_EQ(seen.count(c->first), 1u)
                << "Alt+" << QString(c->first).toStdString() << ": " << c->second.toStdString()
                << " and " << std::next(c)->second.toStdString();
        }
    }
}

TEST_F(CatalogWindowTest, EnterOpensTheFolderOrSaysWhichDriveToInsertAndCtrlCCopies) {
    Type(QString::fromUtf8("IMG"));
    ASSERT_EQ(Hits()->model()->rowCount(), 1);
    Hits()->setFocus();
    // Enter and Ctrl+C act on the current row, so one has to be set first.
    Hits()->setCurrentIndex(Hits()->model()->index(0, 0));
    QTest::keyClick(Hits(), Qt::Key_Return);
    auto opened = m_seam.RequestsOf(RecordingSeam::Request::shellOpen);
    ASSERT_EQ(opened.size(), 1u);
    // The folder holding the hit is opened, not the file; the copy below gives the full path of
    // the file.
    EXPECT_EQ(opened[0].text, m_fixture.card + "/DCIM");
    QTest::keyClick(Hits(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              m_fixture.card + "/DCIM/IMG_0001.JPG");

    // The card taken away: Enter says which drive to insert, and opens nothing.
    std::filesystem::rename(test::FsPath(m_fixture.card), test::FsPath(m_tmp / "别处"));
    // The window is told to look again, as the test does not count on it noticing the renamed
    // folder by itself.
    Model().RefreshDrives();
    ASSERT_TRUE(WaitFor([this] { return !Model().ReadingDrives(); }));
    EXPECT_EQ(Drives()->topLevelItem(1)->text(3).toStdString(), "Not connected");
    // Drops the request recorded by the first Enter, so that the checks below see the second one
    // alone. That one is the keypad's Enter, where the first was Return, so both keys are covered.
    m_seam.Clear();
    QTest::keyClick(Hits(), Qt::Key_Enter);
    EXPECT_TRUE(m_seam.RequestsOf(RecordingSeam::Request::shellOpen).empty());
    const auto boxes = m_seam.RequestsOf(RecordingSeam::Request::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 that returns 0 means "starts with"; the message may go on after this
    // sentence.
    EXPECT_EQ(boxes[0].text.rfind("Insert the drive \"相机卡\" to open IMG_0001.JPG.", 0), 0u)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
}

// The window answers while a drive is added: the search runs, Stop stops.
TEST_F(CatalogWindowTest, AddDriveShowsProgressAndStops) {
    const std::string big = m_tmp / "大盘";
    // Makes 30 folders of 50 subfolders each, for example i = 149 gives 文件夹2/子149. The job must
    // still be running when the checks after the click reach it, so the number should not be cut
    // down lightly.
    for (int i = 0; i < 1500; ++i)
        test::MakeFolder(big + "/文件夹" + std::to_string(i / 50) + "/子" + std::to_string(i));
    // The answer has to be in place before the click, since the click asks for the folder. It is
    // given again before the second add.
    m_seam.AnswerFolder(big);
    QTest::mouseClick(Child<QPushButton>("add"), Qt::LeftButton);
    EXPECT_TRUE(Model().JobRunning());
    EXPECT_TRUE(Child<QPushButton>("stop")->isVisible());
    EXPECT_TRUE(Child<QProgressBar>("progress")->isVisible());
    EXPECT_FALSE(Child<QPushButton>("add")->isEnabled());
    QTest::mouseClick(Child<QPushButton>("stop"), Qt::LeftButton);
    // Stop is a request: the button goes grey at once, while the job may take a little longer to
    // end and hide it.
    EXPECT_FALSE(Child<QPushButton>("stop")->isEnabled());
    WaitForJob();
    EXPECT_FALSE(Child<QPushButton>("stop")->isVisible());
    EXPECT_TRUE(Child<QPushButton>("add")->isEnabled());
    EXPECT_TRUE(m_seam.RequestsOf(RecordingSeam::Request::messageBox).empty())
        << "a stop asked for is no failure to announce";
    // The stopped drive leaves no row behind, so the two of the fixture remain.
    EXPECT_EQ(Drives()->topLevelItemCount(), 2);

    // Now to its end, the list searched meanwhile.
    m_seam.AnswerFolder(big);
    QTest::mouseClick(Child<QPushButton>("add"), Qt::LeftButton);
    Type(QString::fromUtf8("家福"));
    EXPECT_EQ(Model().Hits().size(), 2u);
    WaitForJob();
    EXPECT_FALSE(Model().Job().failed) << Model().Job().text;
    EXPECT_EQ(Drives()->topLevelItemCount(), 3);
    EXPECT_NE(Child<QLabel>("jobText")->text().toStdString().find("done"), std::string::npos);
}

TEST_F(CatalogWindowTest, AFailedAddIsAnnounced) {
    // This folder was never created, so the job starts and then fails. Unlike a stop, that must
    // bring up exactly one message box.
    m_seam.AnswerFolder(m_tmp / "没有这个");
    QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
    WaitForJob();
    const auto boxes = m_seam.RequestsOf(RecordingSeam::Request::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("not a folder that can be listed"), std::string::npos);
}

TEST_F(CatalogWindowTest, ExportsTheHitsAndRemovesADrive) {
    Type(QString::fromUtf8("家福"));
    const std::string list = m_tmp / "搜索清单.txt";
    m_seam.AnswerSaveAs(list);
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);
    WaitForJob();
    std::string name;
    // The list is written in GB18030, so the name is converted before the search; the UTF-8 bytes
    // of the literal would not be found.
    AppendGb18030(name, "全家福.jpg");
    EXPECT_NE(test::ReadFile(list).find(name), std::string::npos);
    const auto saves = m_seam.RequestsOf(RecordingSeam::Request::saveAs);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].defaultExt, "txt");

    Drives()->setFocus();
    Drives()->setCurrentItem(Drives()->topLevelItem(0));
    // Answering No must leave both rows; the same question answered with Yes then removes the
    // drive through a job.
    m_seam.AnswerMessageBox(QMessageBox::No);
    QTest::keyClick(Drives(), Qt::Key_Delete);
    EXPECT_EQ(Drives()->topLevelItemCount(), 2);
    m_seam.AnswerMessageBox(QMessageBox::Yes);
    QTest::mouseClick(Child<QPushButton>("remove"), Qt::LeftButton);
    WaitForJob();
    ASSERT_EQ(Drives()->topLevelItemCount(), 1);
    // The card moves up from row 1 to row 0 once the first drive is gone.
    EXPECT_EQ(Drives()->topLevelItem(0)->text(0).toStdString(), "相机卡");
    // 家福 had one hit on each drive, so 2 becomes 1.
    EXPECT_EQ(Model().Hits().size(), 1u) << "the search is run again";
}

TEST_F(CatalogWindowTest, TheMapShowsTheChosenDriveAndAClickGoesDown) {
    Drives()->setCurrentItem(Drives()->topLevelItem(0));
    // Alt+M: the Map tab.
    QTest::keyClick(m_window.get(), Qt::Key_M, Qt::AltModifier);
    ASSERT_EQ(Child<QTabWidget>("tabs")->currentIndex(), 1);
    // Both conditions are needed: not reading is also true when no map has been read, and the tree
    // is dereferenced below.
    ASSERT_TRUE(WaitFor([this] { return !Model().ReadingMap() && Model().Map() != nullptr; }))
        << Model().MapText();
    auto* map = Child<CatalogMapView>("map");
    auto* text = Child<QLabel>("mapText");
    EXPECT_EQ(text->text().toStdString(), "备份盘 – 7.3MiB");
    EXPECT_FALSE(Child<QPushButton>("mapUp")->isEnabled());
    // The rectangle of 照片, the second largest, clicked.
    const CatalogSizeTree& tree = *Model().Map();
    const MapRect* photos = nullptr;
    for (const MapRect& rect : map->Rects()) {
        // Depth 1 keeps to the folders directly under the drive, so one of the same name further
        // down is not taken. The pointer serves only to work out the click point, before the click
        // changes what the map shows.
        if (rect.depth == 1 && tree.At(rect.node).name == "照片") photos = &rect;
    }
    ASSERT_NE(photos, nullptr);
    QTest::mouseClick(map, Qt::LeftButton, {},
                      QPoint(int(photos->x + photos->w / 2), int(photos->y + photos->h / 2)));
    EXPECT_EQ(text->text().toStdString(), "备份盘 › 照片 – 2.3MiB");
    EXPECT_TRUE(Child<QPushButton>("mapUp")->isEnabled());
    // Backspace goes up a level only if the map receives it, so the map takes the focus first.
    map->setFocus();
    QTest::keyClick(map, Qt::Key_Backspace);
    EXPECT_EQ(text->text().toStdString(), "备份盘 – 7.3MiB");

    const std::string page = m_tmp / "备份盘地图.html";
    m_seam.AnswerSaveAs(page);
    QTest::mouseClick(Child<QPushButton>("exportMap"), Qt::LeftButton);
    WaitForJob();
    // The page is searched for the literal's own bytes, without the conversion that the hit list
    // needs.
    EXPECT_NE(test::ReadFile(page).find("\"全家福.jpg\""), std::string::npos);
    // Another drive chosen: its map.
    Drives()->setCurrentItem(Drives()->topLevelItem(1));
    // The tree reference taken above belongs to the first drive's map and is not used from here
    // on.
    ASSERT_TRUE(WaitFor([this] { return !Model().ReadingMap(); }));
    EXPECT_EQ(text->text().toStdString(), "相机卡 – 2.3MiB");
}

}  // namespace
}  // namespace folvex
