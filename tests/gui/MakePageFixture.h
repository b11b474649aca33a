#pragma once

// The main sheet, shown headless, with the Make page in front: the settings
// file and the desktop folder are the test's own, every modal question is
// answered by a RecordingSeam, and the helpers act as a user does (typing,
// clicks, keys).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "gui/RecordingSeam.h"
#include "pages/PageMake.h"
#include "platform/gui/WinApp.h"
#include "res/Resource.h"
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
        if (m_app.GetAppIcon() == nullptr) m_app.LoadAppIcon();
        m_app.m_pMainWnd = m_sheet.get();
        m_sheet->Create();
        QApplication::processEvents();
    }

    void TearDown() override {
        m_sheet.reset();
        m_app.m_pMainWnd = nullptr;
    }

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
    W* Control(int id) const {
        auto* widget = qobject_cast<W*>(Page().GetControlWidget(id));
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }
    QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
    std::string Text(int id) const {
        if (auto* edit = qobject_cast<QLineEdit*>(Page().GetControlWidget(id)))
            return edit->text().toStdString();
        return Control<QLabel>(id)->text().toStdString();
    }
    bool Enabled(int id) const { return Control(id)->isEnabled(); }

    void Type(int id, const std::string& text) {
        QTest::keyClicks(Edit(id), QString::fromStdString(text));
    }
    // Empties the field as a user does: all selected, then Backspace.
    void Clear(int id) {
        QLineEdit* edit = Edit(id);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
    }
    void Retype(int id, const std::string& text) {
        Clear(id);
        Type(id, text);
    }
    void Click(int id) {
        QWidget* widget = Control(id);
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
        auto* combo = Control<QComboBox>(IDC_RULE_COMBO);
        for (int guard = 0; guard < 50 && combo->currentIndex() != index; ++guard)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentIndex(), index);
    }
    bool UseDefaultChecked() const { return Control<QCheckBox>(IDC_USE_DEFAULT)->isChecked(); }
    void SetUseDefault(bool on) {
        if (UseDefaultChecked() != on) Click(IDC_USE_DEFAULT);
        ASSERT_EQ(UseDefaultChecked(), on);
    }
    // One step of the level arrows, as a click on the up or down arrow.
    void StepLevels(int delta) {
        for (auto* arrow : Control(IDC_LEVELS_SPIN)->findChildren<QToolButton*>()) {
            if (arrow->arrowType() == (delta > 0 ? Qt::UpArrow : Qt::DownArrow)) {
                QTest::mouseClick(arrow, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no arrow";
    }

    QWidget* Focused() const { return m_sheet->GetSafeHwnd()->focusWidget(); }
    bool ExitEnabled() const { return m_sheet->GetDlgItem(IDC_EXIT)->IsWindowEnabled(); }
    bool CloseEnabled() const { return m_sheet->GetSystemMenu(false)->IsItemEnabled(SC_CLOSE); }

    std::vector<RecordingSeam::Request> Messages() const {
        return m_seam.RequestsOf(RecordingSeam::Request::messageBox);
    }

    // A rule box entry's text and the derived name part of it.
    static std::string ListName(const std::string& base, const std::string& rule) {
        return base + "_List[" + rule + "].txt";
    }

    TempDir m_dir;
    RecordingSeam m_seam;
    CMainApp m_app;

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
        std::make_unique<CMyPropertySheet>(nullptr, m_dir / "Folvex.cfg");
};

}  // namespace folvex::test
