#include "platform/HostNames.h"

#include <windows.h>

#include "platform/win32/WinText.h"

namespace folvex {

const std::string& OwnerNames::UserName(std::uint32_t) {
    static const std::string kNone = "-";
    return kNone;
}

const std::string& OwnerNames::GroupName(std::uint32_t) {
    static const std::string kNone = "-";
    return kNone;
}

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &length)) return {};
    return WideToUtf8(std::wstring_view(name, length));
}

}  // namespace folvex
