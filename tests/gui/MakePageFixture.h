#pragma once

// The main sheet, shown headless, with the Make page in front: the settings
// file and the desktop folder are the test's own, every modal question is
// answered by a RecordingSeam, and the helpers act as a user does (typing,
// clicks, keys).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "controls/StatusLine.h"
#include "gui/RecordingSeam.h"
#include "pages/PageMake.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"
#include "support/FakeDriveSource.h"
#include "support/TempDir.h"

namespace folvex::test {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class MakePageFixture : public ::testing::Test {
  protected:
    MakePageFixture()
        : m_config(Config(m_dir)),
          m_env("XDG_CONFIG_HOME", m_config),
          m_desktop(m_dir / "Desktop") {}

    // Builds and shows the sheet. Before it, a test may add rules or set the
    // page's persisted members, as a settings file would.
    void Show() {
        QApplication::setWindowIcon(CMainApp::LoadAppIcon());
        m_sheet->setWindowIcon(QApplication::windowIcon());
        m_sheet->show();
        QApplication::processEvents();
    }

    void TearDown() override { m_sheet.reset(); }

    CPageMake& Page() const { return *m_sheet->GetPageMake(); }
    CMyPropertySheet& Sheet() const { return *m_sheet; }

    // The drives: "/" writable and, below the test's folder, "ro", a
    // read-only drive labelled HOLIDAY.
    void UseFakeDrives() {
        Page().SetDriveSource(std::make_shared<FakeDriveSource>(
            std::vector<FakeDrive>{{"/", driveFixed},
                                   {m_dir / "ro", driveCdRom, std::string("HOLIDAY")}},
            PathRules::posix));
    }

    void AddUserRule(const std::string& name, const std::vector<std::string>& extensions) {
        auto rule = std::make_unique<CRule>(name);
        for (const auto& extension : extensions) rule->AddExtension(extension);
        m_sheet->GetRuleList()->AddTail(std::move(rule));
    }

    template <class W = QWidget>
    W* Control(const char* name) const {
        auto* widget = Page().findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << "control " << name;
        return widget;
    }
    QLineEdit* Edit(const char* name) const { return Control<QLineEdit>(name); }
    std::string Text(const char* name) const {
        if (auto* edit = Page().findChild<QLineEdit*>(name)) return edit->text().toStdString();
        if (auto* spin = Page().findChild<QSpinBox*>(name)) return spin->text().toStdString();
        return Control<QLabel>(name)->text().toStdString();
    }
    bool Enabled(const char* name) const { return Control(name)->isEnabled(); }

    void Type(const char* name, const std::string& text) {
        QTest::keyClicks(Control(name), QString::fromStdString(text));
    }
    // Empties the field as a user does: all selected, then Backspace.
    void Clear(const char* name) {
        QLineEdit* edit = Edit(name);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    void Retype(const char* name, const std::string& text) {
        Clear(name);
        Type(name, text);
    }
    void Click(const char* name) {
        QWidget* widget = Control(name);
        // Check boxes and radio buttons take a click on their indicator.
        const bool box = qobject_cast<QAbstractButton*>(widget) != nullptr &&
                         qobject_cast<QPushButton*>(widget) == nullptr;
        if (box) {
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
        } else {
            QTest::mouseClick(widget, Qt::LeftButton);
        }
    }
    // Picks entry `index` of the rule box with the arrow keys.
    void ChooseRule(int index) {
        auto* combo = Control<QComboBox>("ruleCombo");
        for (int guard = 0; guard < 50 && combo->currentIndex() != index; ++guard)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentIndex(), index);
    }
    bool UseDefaultChecked() const { return Control<QCheckBox>("useDefault")->isChecked(); }
    void SetUseDefault(bool on) {
        if (UseDefaultChecked() != on) Click("useDefault");
        ASSERT_EQ(UseDefaultChecked(), on);
    }
    // One step of the level arrows, as a click on the up or down arrow of
    // the level box.
    void StepLevels(int delta) {
        auto* spin = Control<QSpinBox>("levels");
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.subControls = QStyle::SC_All;
        option.buttonSymbols = spin->buttonSymbols();
        option.frame = spin->hasFrame();
        const QRect arrow = spin->style()->subControlRect(
            QStyle::CC_SpinBox, &option, delta > 0 ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown,
            spin);
        ASSERT_TRUE(arrow.isValid());
        QTest::mouseClick(spin, Qt::LeftButton, {}, arrow.center());
    }

    // Waits, handling the window's events, until the list job that "Make
    // list" started on its thread has ended and its outcome is shown;
    // returns at once when none runs.
    void WaitForJob(int timeoutMs = 120000) {
        QElapsedTimer clock;
        clock.start();
        while (Page().IsJobRunning() && clock.elapsed() < timeoutMs) QTest::qWait(2);
        ASSERT_FALSE(Page().IsJobRunning()) << "the list job did not end";
    }
    // "Make list", and whatever job it starts, to its end.
    void MakeList() {
        Click("makeList");
        WaitForJob();
    }
    // The status line's text, whole; the label shows it fitted to its width
    // and its two lines.
    std::string StatusText() const {
        auto* label = m_sheet->findChild<QLabel*>("statusText");
        EXPECT_NE(label, nullptr);
        if (label != nullptr) {
            const QStringList shown = label->text().split('\n');
            for (const QString& line : shown)
                EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width())
                    << line.toStdString();
            // Each line of the text on a line of its own, the outcome on two
            // when one is too short for it; the label has two.
            const qsizetype lines = m_sheet->GetStatusLine()->Text().split('\n').size();
            EXPECT_GE(shown.size(), std::min<qsizetype>(lines, 2));
            EXPECT_LE(shown.size(), 2);
            EXPECT_EQ(label->toolTip(), m_sheet->GetStatusLine()->Text()) << "the whole text";
        }
        return m_sheet->GetStatusLine()->Text().toStdString();
    }
    // A button of the status line, shown or not.
    QPushButton* StatusButton(const char* name) const {
        auto* button = m_sheet->GetStatusLine()->findChild<QPushButton*>(name);
        EXPECT_NE(button, nullptr) << "status line button " << name;
        return button;
    }

    QWidget* Focused() const { return m_sheet->focusWidget(); }
    bool ExitEnabled() const { return m_sheet->GetExitButton()->isEnabled(); }
    // Close requests are honoured (the busy state refuses them).
    bool CloseEnabled() const { return m_sheet->IsExitEnabled(); }

    std::vector<RecordingSeam::Request> Messages() const {
        return m_seam.RequestsOf(RecordingSeam::Request::messageBox);
    }

    // A rule box entry's text and the derived name part of it.
    static std::string ListName(const std::string& base, const std::string& rule) {
        return base + "_List[" + rule + "].txt";
    }

    TempDir m_dir;
    RecordingSeam m_seam;

  private:
    static std::string Config(const TempDir& dir) {
        MakeFolder(dir / "config");
        MakeFolder(dir / "Desktop");
        WriteFile(dir / "config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + (dir / "Desktop") + "\"\n");
        return dir / "config";
    }

    std::string m_config;
    ScopedEnv m_env;

  protected:
    std::string m_desktop;
    std::unique_ptr<CMyPropertySheet> m_sheet =
        std::make_unique<CMyPropertySheet>(m_dir / "Folvex.cfg");
};

}  // namespace folvex::test
