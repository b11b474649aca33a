#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DriveSource.h"

namespace folvex::test {

struct FakeDrive {
    std::string root;
    unsigned kind = driveFixed;
    // Nothing: the label cannot be read (no disc, unreadable medium).
    std::optional<std::string> label = std::string();
};

// A drive table for tests. It counts its queries and keeps the roots the
// kind queries named. Drive roots are matched without regard to letter case
// under the Windows rules, as the Windows calls match them.
class FakeDriveSource final : public DriveSource {
  public:
    FakeDriveSource(std::vector<FakeDrive> drives, PathRules rules, bool reports = true)
        : m_drives(std::move(drives)), m_rules(rules), m_reports(reports) {}

    bool Roots(std::vector<std::string>& roots) override {
        ++rootQueries;
        roots.clear();
        if (!m_reports) return false;
        for (const auto& drive : m_drives) roots.push_back(drive.root);
        return true;
    }

    unsigned Kind(const std::string& root) override {
        ++kindQueries;
        kindRoots.push_back(root);
        const FakeDrive* drive = Find(root);
        return drive != nullptr ? drive->kind : driveNoRootDir;
    }

    bool Label(const std::string& root, std::string& label) override {
        ++labelQueries;
        labelRoots.push_back(root);
        label.clear();
        const FakeDrive* drive = Find(root);
        if (drive == nullptr || !drive->label) return false;
        label = *drive->label;
        return true;
    }

    // Folders this user may not make files in; every other folder allows it.
    std::vector<std::string> closedFolders;
    std::vector<std::string> createQueries;  // the folders CanCreateFilesIn was asked about
    bool CanCreateFilesIn(const std::string& folder) override {
        createQueries.push_back(folder);
        for (const auto& closed : closedFolders) {
            if (closed == folder) return false;
        }
        return true;
    }

    int rootQueries = 0;
    int kindQueries = 0;
    int labelQueries = 0;
    std::vector<std::string> kindRoots;
    std::vector<std::string> labelRoots;

  private:
    static std::string Fold(std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return text;
    }

    const FakeDrive* Find(const std::string& root) const {
        for (const auto& drive : m_drives) {
            const bool same =
                m_rules == PathRules::windows ? Fold(drive.root) == Fold(root) : drive.root == root;
            if (same) return &drive;
        }
        return nullptr;
    }

    std::vector<FakeDrive> m_drives;
    PathRules m_rules;
    bool m_reports;
};

}  // namespace folvex::test
