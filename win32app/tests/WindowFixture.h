#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "RecordingSeam.h"
#include "win32app/MainSheet.h"
#include "win32app/WinApi.h"

namespace folvex::win32::test {

// A scratch folder of the test's own under the system's temporary folder,
// removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    // The folder's own path, without a separator at its end.
    std::string Name() const;
    // The path as the program's strings hold it (UTF-8).
    std::string operator/(const std::string& name) const;

  private:
    std::filesystem::path m_path;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::filesystem::path Wide(const std::string& utf8);

// The main sheet built as start-up builds it, with a settings file in a
// scratch folder and a seam that answers every modal window. The test
// plays the user with window messages.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and creates the sheet; the settings file may be written first.
    void Open();
    // Serves the messages waiting, as the message loop would.
    void Pump();

    HWND ShowPage(int nPage);
    HWND Item(int nPage, int id);
    std::string Text(int nPage, int id);
    // What the user's typing or pasting leaves: the text replaced, the
    // edit's notifications sent.
    void Type(int nPage, int id, const std::string& text);
    // Typed characters, one WM_CHAR each.
    void TypeChars(int nPage, int id, const std::wstring& chars);
    // A click on a button; it must be enabled, as for a user.
    void Click(int nPage, int id);
    // "Make list" clicked, then the messages served until the list job has
    // ended (at once when the checks stopped it).
    void MakeList();
    void WaitForListJob();
    // Serves the messages as they arrive until `done` (or a minute passed).
    void PumpUntil(const std::function<bool()>& done);
    void ChooseInCombo(int nPage, int id, int index);
    void ChooseInList(int nPage, int id, int index);
    bool IsEnabled(int nPage, int id);

    // The message boxes shown since the last Clear, their texts.
    std::vector<std::string> Messages() const;

    // What the status line says, whole.
    std::string StatusText();

    ScratchFolder m_dir;
    std::string m_settingsPath;
    // Where the list job's folders come from, when not the disk; set
    // before Open.
    FolderSource* m_folderSource = nullptr;
    RecordingSeam m_seam;
    std::unique_ptr<MainSheet> m_sheet;
};

}  // namespace folvex::win32::test

namespace folvex::win32::test {
// A window's text as the program's strings hold it.
std::string WindowTextOf(HWND window);
}  // namespace folvex::win32::test
