/*
 * Checks glob matching by tables of patterns and names, first for a single glob and then for lists
 * of globs joined by bars.
 */
#include <gtest/gtest.h>

#include "walk/NameGlob.h"

namespace folvex {
namespace {

TEST(NameGlobTest, GlobsMatchWholeNames) {
    struct Case {
        const char* pattern;
        const char* name;
        bool ignoreCase;
        bool matches;
    };
    // Rules worth knowing among these: a bracket without its end stands for itself, so "[ab"
    // matches "[ab"; a "]" right after "[" and a "-" right before "]" are members of the set; a
    // backslash takes away a star's meaning. The row of stars against a long run of a's has no
    // match, and a matcher that tried each split would take very long to find that out.
    const Case cases[] = {
        {"*.o", "main.o", false, true},
        {"*.o", "main.o.txt", false, false},
        {"*.o", "main.O", false, false},
        {"*.o", "main.O", true, true},
        {"node_modules", "node_modules", false, true},
        {"node_modules", "node_modules2", false, false},
        {".git", ".git", false, true},
        {"?", "", false, false},
        {"?.c", "a.c", false, true},
        {"?.c", "ab.c", false, false},
        {"*", "", false, true},
        {"a*b*c", "aXbYbZc", false, true},
        {"a*b*c", "aXbYbZ", false, false},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
        {"[abc].txt", "b.txt", false, true},
        {"[abc].txt", "d.txt", false, false},
        {"[!abc].txt", "d.txt", false, true},
        {"[^abc].txt", "a.txt", false, false},
        {"[a-f]1", "e1", false, true},
        {"[a-f]1", "E1", false, false},
        {"[a-f]1", "E1", true, true},
        {"[A-F]1", "e1", true, true},
        {"[]]", "]", false, true},
        {"[a-]", "-", false, true},
        {"[ab", "[ab", false, true},
        {"\\*", "*", false, true},
        {"\\*", "x", false, false},
        {"build", "BUILD", true, true},
        {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobMatches(c.pattern, c.name, c.ignoreCase), c.matches)
            << c.pattern << " / " << c.name << (c.ignoreCase ? " (no case)" : "");
    }
}

TEST(NameGlobTest, BarSeparatedListsMatchAnyOfTheirGlobs) {
    // The empty glob between the two bars has to drop out. If it were kept it would match the
    // empty name, which the second loop expects to be refused.
    const GlobList list(".git|node_modules||*.tmp", false);
    EXPECT_FALSE(list.IsEmpty());
    for (const char* name : {".git", "node_modules", "a.tmp"})
        EXPECT_TRUE(list.Matches(name)) << name;
    for (const char* name : {"", "git", "a.tmp2", "src"}) EXPECT_FALSE(list.Matches(name)) << name;
    EXPECT_TRUE(GlobList("||", false).IsEmpty());
    EXPECT_TRUE(GlobList("*.JPG", true).Matches("img.jpg"));
}

}  // namespace
}  // namespace folvex
