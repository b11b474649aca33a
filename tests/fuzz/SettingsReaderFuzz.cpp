// libFuzzer target for the settings reader. Any input must be read without
// a crash, leave distinct non-null rules, and leave a sheet that writes a
// record which reads back into the same record.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace folvex;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CSheetData sheet;
    ReadSettings(bytes, sheet);

    std::set<const CRule*> seen;
    const CRuleList& rules = *sheet.GetRuleList();
    for (int i = 0; i < rules.GetCount(); ++i) {
        const CRule* rule = rules.GetAt(i);
        if (rule == nullptr || !seen.insert(rule).second) __builtin_trap();
        if (rule->GetCount() < 0 || rule->GetCount() > static_cast<int>(size)) __builtin_trap();
    }

    const std::string written = WriteSettings(sheet);
    CSheetData again;
    if (!ReadSettings(written, again) || WriteSettings(again) != written) __builtin_trap();
    return 0;
}
