/*
 * Turns user and group ids into names from the host's account databases, keeping the answer for an
 * id so that later calls skip the lookup, and reads the machine's own name.
 */
#include "platform/HostNames.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace folvex {

const std::string& OwnerNames::UserName(std::uint32_t uid) {
    auto [at, added] = m_users.try_emplace(uid);
    if (added) {
        std::vector<char> buffer(1024);
        for (;;) {
            struct passwd record {};
            struct passwd* found = nullptr;
            const int error = ::getpwuid_r(uid, &record, buffer.data(), buffer.size(), &found);
            // ERANGE means the record's strings did not fit: the buffer grows from 1024 to 4096
            // and on to 1048576 bytes, where a further ERANGE gives the number instead.
            if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
                buffer.resize(buffer.size() * 4);
                continue;
            }
            at->second = error == 0 && found != nullptr ? found->pw_name : std::to_string(uid);
            break;
        }
    }
    return at->second;
}

const std::string& OwnerNames::GroupName(std::uint32_t gid) {
    auto [at, added] = m_groups.try_emplace(gid);
    if (added) {
        std::vector<char> buffer(1024);
        for (;;) {
            struct group record {};
            struct group* found = nullptr;
            const int error = ::getgrgid_r(gid, &record, buffer.data(), buffer.size(), &found);
            if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
                buffer.resize(buffer.size() * 4);
                continue;
            }
            // An unknown gid or a failed lookup is kept as decimal text, so it is not retried.
            at->second = error == 0 && found != nullptr ? found->gr_name : std::to_string(gid);
            break;
        }
    }
    return at->second;
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, so a name cut short still ends.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace folvex
