#include "support/FakeHome.h"

#include <cstdlib>

#include "support/TempDir.h"

namespace folvex::test {

namespace {

std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

FakeHome::FakeHome(const std::string& folder)
    : m_home(folder + "/home"),
      m_config(folder + "/config"),
      m_oldHome(Get("HOME")),
      m_oldConfig(Get("XDG_CONFIG_HOME")) {
    MakeFolder(m_home);
    MakeFolder(m_config);
    Put("HOME", m_home);
    Put("XDG_CONFIG_HOME", m_config);
}

FakeHome::~FakeHome() {
    Put("HOME", m_oldHome);
    Put("XDG_CONFIG_HOME", m_oldConfig);
}

}  // namespace folvex::test
