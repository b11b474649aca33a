#pragma once

#include <stdexcept>
#include <string>

namespace folvex {

// Failure causes of the file layer. The numbers are the ones the list job,
// the settings file and the error texts are keyed on, so they never change.
enum FileCause : int {
    causeNone = 0,
    causeGeneric = 1,
    causeFileNotFound = 2,
    causeBadPath = 3,
    causeTooManyOpenFiles = 4,
    causeAccessDenied = 5,
    causeInvalidFile = 6,
    causeRemoveCurrentDir = 7,
    causeDirectoryFull = 8,
    causeBadSeek = 9,
    causeHardIO = 10,
    causeSharingViolation = 11,
    causeLockViolation = 12,
    causeDiskFull = 13,
    causeEndOfFile = 14,
    causeOutOfMemory = 15,
};

// Receives the cause of a failed open, and is thrown by the file layer when a
// write, seek, position query or read fails after the open.
class CFileException : public std::runtime_error {
  public:
    CFileException() : std::runtime_error("file error") {}
    CFileException(int cause, int osError, std::string fileName)
        : std::runtime_error("file error"),
          m_cause(cause),
          m_lOsError(osError),
          m_strFileName(std::move(fileName)) {}

    int m_cause = causeNone;
    int m_lOsError = 0;
    std::string m_strFileName;
};

// Classifies the host's error number from opening a file for writing.
int OpenErrorCause(int osError);
// Classifies the host's error number from a write or close after the open.
int WriteErrorCause(int osError);

}  // namespace folvex
