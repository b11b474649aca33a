/*
 * Settings bytes pass through unchanged both ways, with no UTF-8 check.
 */
#include "platform/SettingsText.h"

namespace folvex {

std::string SettingsBytesToUtf8(std::string_view bytes) { return std::string(bytes); }

std::string Utf8ToSettingsBytes(std::string_view text) { return std::string(text); }

}  // namespace folvex
