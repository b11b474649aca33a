#pragma once

#include <windows.h>

namespace folvex {

// The calls that read a folder's entries, in one table, so that a test can
// make them fail as a disk or the system would, on whichever thread reads
// the folder. Each behaves as its namesake, its failure told by
// GetLastError. Replaced only while no walk runs.
struct WinFindCalls {
    using FindFirst = HANDLE(WINAPI*)(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data,
                                      FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags);
    using FindNext = BOOL(WINAPI*)(HANDLE find, LPWIN32_FIND_DATAW data);
    FindFirst findFirst;
    FindNext findNext;
};

// The table in use: the host's calls unless a test has replaced some.
WinFindCalls& FolderFindCalls();
// The host's own calls, to put back.
const WinFindCalls& HostFindCalls();

}  // namespace folvex
