#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// The host calls beneath whole-file reads and replacements (rules/WholeFile):
// opening with regard to other programs' locks, writing, flushing to the
// disk and renaming. Paths are UTF-8; a file is a C runtime descriptor.
// CreateNew, WriteSome and ReadAt leave errno set when they fail, as their
// C namesakes do.
namespace folvex::hostfile {

enum class OpenStatus { opened, missing, locked, notRegular, failed };

// What became of a name given to a file that was written beside it.
enum class NameResult { named, taken, failed };

// Opens an existing regular file: for reading, shared with other readers,
// or for replacing, to this program alone. A descriptor left in `fd` (also
// with another status than `opened`) is the caller's to close.
OpenStatus OpenExisting(const std::string& path, bool forReplace, int& fd);
// Opens a file to read it whatever locks others hold, without waiting on a
// FIFO or a device: anything but a regular file is notRegular, and so is a
// symbolic link when `followLink` is false.
OpenStatus OpenToRead(const std::string& path, bool followLink, int& fd);
// Makes a new file that did not exist, for writing; -1 when it cannot
// (errno EEXIST when the name is taken).
int CreateNew(const std::string& path);
// Opens for reading whatever other openers hold, to compare contents.
int OpenToCompare(const std::string& path);

// Opens a file to read it from the start as a C stream (binary); nullptr,
// errno set, when it cannot.
std::FILE* OpenReadStream(const std::string& path);

// The folder for temporary files: $TMPDIR, else /tmp (POSIX); the user's
// temporary folder (Windows).
std::string TemporaryFolder();
// A new file in `folder`, open for reading and writing as a C stream
// (binary), that is gone once closed; nullptr, errno set, when it cannot be
// made there.
std::FILE* OpenTemporaryStream(const std::string& folder);

long WriteSome(int fd, const char* data, std::size_t size);
long ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset);
std::uint64_t FileSize(int fd);
bool FlushToDisk(int fd);
bool CloseFile(int fd);

// The permission bits of an open file (-1 when unknown; 0 where the host
// has none to carry over), and giving them to another.
int FileMode(int fd);
void TakeOverMode(int fd, int mode);

// Renames over an existing file.
bool RenameOver(const std::string& from, const std::string& to);
// Renames only while no file has the name `to`.
NameResult RenameNoReplace(const std::string& from, const std::string& to);
bool NameExists(const std::string& path);
void RemoveFile(const std::string& path);
// Makes a rename in the folder of `path` last on the disk, where the host
// asks for that.
void SyncFolderOf(const std::string& path);
// Whether the old file must be closed before a new one is renamed over it.
extern const bool kCloseOldBeforeRename;
// The file a symbolic link leads to; `path` itself when it is none.
std::string ResolveLink(const std::string& path);
int ProcessId();
// The error of the call that failed last: errno on POSIX; 0 on Windows, where
// not every call sets errno and the cause is looked up afterwards.
int LastError();

// The characters that separate folder names in a path.
extern const char* const kSeparators;
// A UTF-8 path as a std::filesystem path for a call of the file system (on
// Windows in the long form of platform/win32/WinText.h), and a path's last
// name as UTF-8.
std::filesystem::path FsPath(const std::string& path);
std::string FsName(const std::filesystem::path& path);
// A UTF-8 path as a std::filesystem path to take apart and put together
// (no call made with it), and any such path back as UTF-8, without the long
// form's prefix. A std::filesystem path made straight from a std::string
// would be read in the ANSI code page on Windows.
std::filesystem::path LexicalPath(const std::string& path);
std::string PathText(const std::filesystem::path& path);
// The process's current folder as UTF-8; empty when it cannot be told.
std::string CurrentFolder();

}  // namespace folvex::hostfile
