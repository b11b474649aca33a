#pragma once

// windows.h names its own string-resource call LoadString; the program's
// string table (res/StringTable.h) is called by that name here.
#include "win32app/WinApi.h"
#undef LoadString

#include "res/StringTable.h"
