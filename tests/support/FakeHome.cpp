/*
 * Redirects the process's home and configuration variables for a test and restores them
 * afterwards. The environment belongs to the whole process, so tests that use this must not run
 * side by side in threads.
 */
#include "support/FakeHome.h"

#include <cstdlib>
#include <ctime>

#include "platform/HostPath.h"
#include "support/TempDir.h"

namespace folvex::test {

namespace {

// Keeps an unset variable (nullopt) apart from one set to an empty value.
std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable.
    ::_putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
#endif
}

void SetTimeZone(const std::optional<std::string>& zone) {
    SetEnvironment("TZ", zone);
#ifdef _WIN32
    ::_tzset();
#else
    ::tzset();
#endif
}

FakeHome::FakeHome(const std::string& folder)
    : m_home(folder + kPathSeparator + "home"),
      m_config(folder + kPathSeparator + "config"),
      m_oldHome(Get("HOME")),
      m_oldConfig(Get("XDG_CONFIG_HOME")) {
    // The old values are already saved by the member initialisers, before the variables change
    // below.
    MakeFolder(m_home);
    MakeFolder(m_config);
    SetEnvironment("HOME", m_home);
    SetEnvironment("XDG_CONFIG_HOME", m_config);
}

FakeHome::~FakeHome() {
    // A variable that was unset before is removed again.
    SetEnvironment("HOME", m_oldHome);
    SetEnvironment("XDG_CONFIG_HOME", m_oldConfig);
}

}  // namespace folvex::test
