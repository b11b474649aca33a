#pragma once

// Linux only: mount namespaces and mounts.
#ifndef _WIN32

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace folvex::test {

// Moves this test process into a mount namespace of its own whose mounts
// propagate nowhere, so what a test mounts is never seen outside and goes
// away with the process even when a test dies half-way. Returns why not
// when that cannot be done (empty on success); tests that mount skip then.
inline const std::string& EnterPrivateMountNamespace() {
    static const std::string why = []() -> std::string {
        if (::geteuid() != 0) return "mounting needs root, and this test runs as another user";
        if (::unshare(CLONE_NEWNS) != 0) {
            return std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) +
                   "), so a test mount would be seen by the whole machine";
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        }
        return {};
    }();
    return why;
}

// A mount made by a test, taken away when the object goes.
class ScopedMount {
  public:
    ScopedMount() = default;
    ~ScopedMount() {
        if (!m_target.empty()) ::umount2(m_target.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    // Empty on success, else what failed.
    std::string Mount(const char* source, const std::string& target, const char* type,
                      unsigned long flags, const char* data = nullptr) {
        if (::mount(source, target.c_str(), type, flags, data) != 0) {
            return "mount " + target + ": " + std::strerror(errno);
        }
        m_target = target;
        return {};
    }
    std::string RemountReadOnly(unsigned long extraFlags = 0) {
        if (::mount(nullptr, m_target.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | extraFlags,
                    nullptr) != 0) {
            return "remount read-only " + m_target + ": " + std::strerror(errno);
        }
        return {};
    }
    void Adopt(const std::string& target) { m_target = target; }

  private:
    std::string m_target;
};

}  // namespace folvex::test

#endif  // !_WIN32
