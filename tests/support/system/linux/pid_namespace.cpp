#include "support/system/pid_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/system/program_setup.h"

namespace {

// Why a /proc of its own cannot be mounted here, or empty when it can: a
// child tries, in a mount namespace that ends with it, and says why not.
std::string privateProcUnavailable() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (child == 0) {
        if (const char* failed = enterPrivateProc("")) {
            const char* reason = std::strerror(errno);
            ssize_t ignored = write(ends[1], failed, std::strlen(failed));
            ignored = write(ends[1], ": ", 2);
            ignored = write(ends[1], reason, std::strlen(reason));
            static_cast<void>(ignored);
        }
        _exit(0);
    }
    close(ends[1]);
    std::string report;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) report.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return report.empty() ? report : "cannot make " + report;
}

}  // namespace

ChildPidNamespace::ChildPidNamespace() {
    if (geteuid() != 0) {
        reason = "a pid namespace of the test's own needs root";
        return;
    }
    // Probed before the pid namespace is made: its first process is its
    // init, and it ends for good with that one.
    reason = privateProcUnavailable();
    if (!reason.empty()) return;
    ownNamespace = open("/proc/self/ns/pid_for_children", O_RDONLY | O_CLOEXEC);
    if (ownNamespace < 0) {
        reason = std::string("/proc/self/ns/pid_for_children: ") + std::strerror(errno);
        return;
    }
    if (unshare(CLONE_NEWPID) != 0) {
        reason = std::string("cannot make a pid namespace: ") + std::strerror(errno);
        close(ownNamespace);
        ownNamespace = -1;
    }
}

ChildPidNamespace::~ChildPidNamespace() {
    if (ownNamespace < 0) return;
    setns(ownNamespace, CLONE_NEWPID);
    close(ownNamespace);
}
