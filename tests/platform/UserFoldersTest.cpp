/*
 * Checks how the user's home and configuration folders follow from HOME and XDG_CONFIG_HOME. Each
 * case sets the environment first and then asks, so the answers must come from its current values
 * and not from an earlier call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix/UserFolders.h"
#include "support/FakeHome.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

TEST(UserFolders, ConfigFolderFollowsXdgConfigHomeWhenItIsAbsolute) {
    test::TempDir dir;
    test::FakeHome fake(dir.path());
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> config;
        std::string expected;
    };
    const Case cases[] = {
        {"/home/u", "/data/conf", "/data/conf"},
        {"/home/u", std::nullopt, "/home/u/.config"},
        // Relative and empty values are ignored, as the XDG rules ask.
        {"/home/u", "conf", "/home/u/.config"},
        {"/home/u", "", "/home/u/.config"},
        {"/home/u//", std::nullopt, "/home/u/.config"},
        {"/", std::nullopt, "/.config"},
    };
    // Slashes at the end of HOME are dropped before "/.config" is added: "/home/u//" gives
    // "/home/u/.config", and "/" gives "/.config", not "//.config".
    for (const Case& c : cases) {
        ::setenv("HOME", c.home->c_str(), 1);
        if (c.config) {
            ::setenv("XDG_CONFIG_HOME", c.config->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(UserConfigFolder(), c.expected) << *c.home << " " << c.config.value_or("(unset)");
    }
}

TEST(UserFolders, AHomeThatIsNoAbsolutePathIsLookedUp) {
    test::TempDir dir;
    test::FakeHome fake(dir.path());
    ::setenv("HOME", "relative", 1);
    const std::string home = UserHomeFolder();
    EXPECT_TRUE(home.starts_with('/')) << home;
    ::unsetenv("HOME");
    // A relative HOME and a missing one must lead to the same looked-up folder.
    EXPECT_EQ(UserHomeFolder(), home);
}

}  // namespace
}  // namespace folvex
