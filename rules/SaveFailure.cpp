/*
 * Turns a failed save into words for the user. The cause is looked up from what the path shows at
 * the time of the call, and the caller passes it on as the clause in parentheses of the full
 * message.
 */
#include "rules/SaveFailure.h"

#include <cerrno>
#include <system_error>

#include "platform/SaveObstacle.h"

namespace folvex {

namespace {

constexpr const char* kUnknownCause = kSaveFailureUnknown;

std::string ErrorText(int error) { return std::generic_category().message(error); }

}  // namespace

std::string SaveFailureCause(const std::string& path) {
    const SaveObstacle obstacle = FindSaveObstacle(path);
    switch (obstacle.kind) {
        case SaveObstacle::badFolder:
            return "the folder " + obstacle.folder + ": " + ErrorText(obstacle.error);
        case SaveObstacle::badFile:
            return ErrorText(obstacle.error);
        case SaveObstacle::heldByAnother:
            return "another program is using the file";
        case SaveObstacle::diskFull:
            return ErrorText(ENOSPC);
        case SaveObstacle::none:
            break;
    }
    // CSettingsFile::SaveFailureText compares the result with this same text to decide whether to
    // use the system's error instead.
    return kUnknownCause;
}

std::string SettingsNotSavedMessage(const std::string& path, const std::string& cause) {
    return "The settings could not be saved to " + path + "\n(" + cause +
           ").\nThe rules and settings changed in this run are lost.";
}

}  // namespace folvex
