#pragma once

#include <string>

namespace folvex {

// What keeps a file from being replaced now, as the host tells it. A save
// writes a new file in the file's folder and renames it over the old one,
// so the folder must exist and take new names, and the old file must be
// writable and free.
struct SaveObstacle {
    enum Kind {
        none,           // nothing found: the cause has gone, or the host cannot tell
        badFolder,      // the folder is missing, is no folder, or takes no new names
        badFile,        // the file is a folder, or write access to it is refused
        heldByAnother,  // another program holds a lock on the file
        diskFull,       // the file system has no blocks or no inodes left
    };
    Kind kind = none;
    int error = 0;       // badFolder, badFile: errno of the check that failed
    std::string folder;  // badFolder: the folder that was looked at
};

// Looks at the file at `path` and its folder as they are now. Asked after
// a save has failed, to name the cause.
SaveObstacle FindSaveObstacle(const std::string& path);

}  // namespace folvex
