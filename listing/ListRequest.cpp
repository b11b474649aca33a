/*
 * Turns the rule choices of a window index, a typed name or a stored list mode into a
 * self-contained ListRule, and gives such a rule its display names. Lookups that find nothing
 * return an empty optional, which callers must test before use. User rules are copied out of the
 * CRuleList, so a finished request holds no pointer into it.
 */
#include "listing/ListRequest.h"

#include "platform/Encoding.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"

namespace folvex {

namespace {

ExtensionRule CopyOfUserRule(const CRule& rule) {
    ExtensionRule copy{rule.GetName(), {}};
    copy.extensions.reserve(static_cast<std::size_t>(rule.GetCount()));
    for (int i = 0; i < rule.GetCount(); ++i) copy.extensions.push_back(rule.GetExtension(i));
    return copy;
}

}  // namespace

std::optional<ListRule> RuleFromIndex(const CRuleList& userRules, int nRule) {
    switch (ListModeOfRuleIndex(nRule)) {
        case 0:
            return AllEntriesRule{};
        case 1:
            return FoldersOnlyRule{};
        case 2:
            // The two built-in rules come first, so index 3 reads user rule 1. A null from GetAt
            // falls through to the empty result.
            if (const CRule* rule = userRules.GetAt(nRule - 2)) return CopyOfUserRule(*rule);
            break;
    }
    return std::nullopt;
}

std::optional<ListRule> RuleFromName(const CRuleList& userRules, std::string_view name) {
    if (EqualNoCase(name, kBuiltInRuleNames[0])) return AllEntriesRule{};
    if (EqualNoCase(name, kBuiltInRuleNames[1])) return FoldersOnlyRule{};
    // The first match wins: a user rule sharing a built-in name, or an earlier user rule's name,
    // cannot be reached here.
    for (int i = 0; i < userRules.GetCount(); ++i) {
        const CRule& rule = *userRules.GetAt(i);
        if (EqualNoCase(name, rule.GetName())) return CopyOfUserRule(rule);
    }
    return std::nullopt;
}

std::string HeaderRuleName(const ListRule& rule) {
    struct Name {
        std::string operator()(const AllEntriesRule&) const { return "All Dirs and Files"; }
        // Not the rule box's "Dirs Only": the header has always read so.
        std::string operator()(const FoldersOnlyRule&) const { return "Dirs only"; }
        std::string operator()(const ExtensionRule& r) const { return r.name; }
        std::string operator()(const GlobRule& r) const { return r.name; }
    };
    // The visitor has no catch-all, so a new ListRule alternative fails to compile until it is
    // given a name.
    return std::visit(Name{}, rule);
}

std::string ListPathRuleName(const ListRule* rule) {
    if (rule == nullptr) return "Rule name absent";
    if (std::holds_alternative<AllEntriesRule>(*rule)) return kBuiltInRuleNames[0];
    // Must be tested before the fallback, because HeaderRuleName spells this rule with a small
    // "d".
    if (std::holds_alternative<FoldersOnlyRule>(*rule)) return kBuiltInRuleNames[1];
    return HeaderRuleName(*rule);
}

ListRule RuleOfListMode(int mode, std::string ruleName, std::vector<std::string> extensions) {
    if (mode == 0) return AllEntriesRule{};
    if (mode == 2) return ExtensionRule{std::move(ruleName), std::move(extensions)};
    return FoldersOnlyRule{};
}

void SetLevelsFromMode(ListRequest& request, int levelMode, int levels) {
    // Both fields are overwritten on each call. Mode 2 with 3 levels drops the 3 and sets the
    // unknown flag.
    request.levels = levelMode == 1 ? std::optional<int>(levels) : std::nullopt;
    request.unknownLevelMode = levelMode != 0 && levelMode != 1;
}

}  // namespace folvex
