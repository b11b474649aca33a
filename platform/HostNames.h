#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace folvex {

// The names of the users and groups that own entries (tree's -u and -g),
// each id looked up once. An id with no name is shown as its number, as ls
// and tree show it. Windows has no ids to look up: every name is "-".
// Used on one thread.
class OwnerNames {
  public:
    const std::string& UserName(std::uint32_t uid);
    const std::string& GroupName(std::uint32_t gid);

  private:
    std::unordered_map<std::uint32_t, std::string> m_users;
    std::unordered_map<std::uint32_t, std::string> m_groups;
};

// The host's own name, as a file:// URL names the host; empty when it has
// none.
std::string HostName();

}  // namespace folvex
