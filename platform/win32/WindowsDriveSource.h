#pragma once

#include <string>
#include <vector>

#include "platform/DriveSource.h"

namespace folvex {

// Logical drives, their drive types and volume labels from the Windows API.
class WindowsDriveSource final : public DriveSource {
  public:
    bool Roots(std::vector<std::string>& roots) override;
    unsigned Kind(const std::string& root) override;
    bool Label(const std::string& root, std::string& label) override;
};

}  // namespace folvex
