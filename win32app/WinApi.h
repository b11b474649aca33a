#pragma once

// The system's headers of the Windows window, windows.h first: the others
// build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <prsht.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on
