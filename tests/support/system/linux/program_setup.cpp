#include "support/system/program_setup.h"

#include <linux/close_range.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>

const char* enterPrivateProc(const char* options) {
    if (unshare(CLONE_NEWNS) != 0) return "a /proc of its own: a mount namespace";
    // A new mount namespace shares propagation with the one it came from:
    // what is mounted below a shared mount would show there too. Making
    // every mount private from / down stops that, but only where / is a
    // mount point. In a chroot it is a directory of some mount outside the
    // chroot, out of reach from inside; the proc filesystem then goes on
    // top of the chroot's own /proc mount, made private on its own, so
    // that nothing is mounted on a mount that may still be shared.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 &&
        (errno != EINVAL || mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
        return "a /proc of its own: neither / nor /proc is a mount point that can be made private";
    if (mount("proc", "/proc", "proc", 0, options) != 0) return "a /proc of its own: mounting proc";
    return nullptr;
}

void closeOnExecFrom(unsigned int lowest) { close_range(lowest, ~0u, CLOSE_RANGE_CLOEXEC); }
