#pragma once

#include <optional>
#include <string>

namespace folvex::test {

// Sets a variable of this process's environment; nullopt removes it.
void SetEnvironment(const char* name, const std::optional<std::string>& value);

// Sets TZ (nullopt removes it) and makes the C library read it again.
void SetTimeZone(const std::optional<std::string>& zone);

// Points HOME and XDG_CONFIG_HOME at `folder`/home and `folder`/config
// (made here) while it lives, and puts both back afterwards.
class FakeHome {
  public:
    explicit FakeHome(const std::string& folder);
    ~FakeHome();
    FakeHome(const FakeHome&) = delete;
    FakeHome& operator=(const FakeHome&) = delete;

    const std::string& home() const { return m_home; }
    const std::string& config() const { return m_config; }

  private:
    std::string m_home;
    std::string m_config;
    std::optional<std::string> m_oldHome;
    std::optional<std::string> m_oldConfig;
};

}  // namespace folvex::test
