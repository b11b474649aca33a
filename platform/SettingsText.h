#pragma once

#include <string>
#include <string_view>

namespace folvex {

// The settings file's byte strings, the same on every host: GB18030 (whose
// two-byte part is code page 936, the ANSI code page of a Chinese Windows),
// so a file written on one host is read on the other, and a file written
// by the Windows program of code page 936 keeps its bytes. The program's
// strings are UTF-8.
//
// Reading decides per string: valid UTF-8 is taken as it is (a file of an
// earlier version of the Linux program, which wrote UTF-8), else valid
// GB18030 is converted, else the bytes are kept as they are, so a string
// read and written again keeps its bytes.
std::string SettingsBytesToUtf8(std::string_view bytes);

// The bytes a string is stored as. False when it cannot be stored as bytes
// that read back as the same string: its GB18030 form is also valid UTF-8
// and would be read as that. Such a string is stored as UTF-16, the
// archive's other string form.
bool Utf8ToSettingsBytes(std::string_view text, std::string& bytes);

}  // namespace folvex
