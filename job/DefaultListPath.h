#pragma once

#include <string>

#include "platform/DriveSource.h"

namespace folvex {

class CPathChecker;

// What a derived list-file path is made of.
struct DefaultListPathParts {
    std::string folder;     // accepted by the path check
    // m_bWritable as that check of the folder left it; false too when the
    // folder the list file would go into refuses this user new files.
    bool bWritable = true;
    std::string driveRoot;  // POSIX: the mount point the folder lies on
    std::string desktop;    // the desktop folder, no trailing separator
    std::string ruleName;   // from ListPathRuleName (listing/ListRequest.h)
};

// The derived list-file path. On a writable drive the list file goes beside
// the folder, named after it; on any other it goes onto the desktop, named
// after the volume (its label from `drives`, else the drive letter or the
// mount point's name) and the folder's path. In the rule's name, "/" (and
// under the Windows rules "\") and control characters become "_", so the
// name stays one name in that folder. An empty folder gives an empty path.
// `isLeadByte` is the code page's test for the Windows rules.
std::string ComposeDefaultListPath(const DefaultListPathParts& parts, PathRules rules,
                                   DriveSource& drives, const LeadByteTest& isLeadByte);

// Checks the folder with `checker` (no writable drive demanded) and, when
// it passes, sets `listPath` to the derived path and returns true. A folder
// on a writable drive whose parent does not let this user make files there
// (the drive source's CanCreateFilesIn) gets the desktop path of a
// read-only drive. When the
// check fails, `listPath` is left as it is and the result is false.
bool MakeDefaultListPath(CPathChecker& checker, const std::string& folder,
                         const std::string& desktop, const std::string& ruleName,
                         std::string& listPath);

}  // namespace folvex
