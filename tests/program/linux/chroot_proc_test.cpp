// The private /proc that whole-program runs ask for (ProgramOptions::privateProc),
// made where the root of the file system is no mount point, as in a chroot
// that a distribution builder makes: it must show inside the run and
// nowhere outside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "support/program/run_program.h"
#include "support/program/scratch_directory.h"
#include "support/system/program_setup.h"

namespace {

// How many mounts /proc/self/mountinfo lists at `point`.
int mountsAt(const std::string& point) {
    std::ifstream info("/proc/self/mountinfo");
    int count = 0;
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int index = 0; index < 5 && fields >> field; ++index) {
        }
        count += field == point;
    }
    return count;
}

// Runs `body` in a forked child and returns what it wrote to the pipe it was
// given: empty when all went as it expected.
template <typename Body>
std::string reportOfChild(Body body) {
    int ends[2];
    if (pipe(ends) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const std::string failure = body();
        ssize_t ignored = write(ends[1], failure.data(), failure.size());
        static_cast<void>(ignored);
        _exit(0);
    }
    close(ends[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) report += "the child was killed";
    return report;
}

// Where the test itself runs in a chroot, the mounts it makes to build one
// could show outside its mount namespace.
const std::string unsharedMountsUnavailable =
    "/ is not a mount point here (a chroot?), so the mounts that make the test's own chroot "
    "cannot be kept from showing outside";

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A chroot whose root is a directory of a shared mount, as distribution
// builders and container users make them, with the chroot's own /proc
// mounted or not. In the first a /proc of its own is mounted on top of the
// chroot's, and nothing of it shows in the mount namespace outside, whose
// mounts share their propagation; in the second none can be had, and the
// failure says why. The mounts of the outside are made in a mount
// namespace that ends with the child that makes them.
TEST(ChrootProcTest, AProcOfItsOwnInAChrootWhoseRootIsNoMountPoint) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make mounts";
    const ScratchDirectory scratch;
    const std::string base = scratch.path.string();
    const std::string root = base + "/root";
    const std::string proc = root + "/proc";
    const std::string report = reportOfChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0) return failed("a mount namespace for the test");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return errno == EINVAL ? unsharedMountsUnavailable
                                   : failed("making the test's mounts private");
        if (mount("tmpfs", base.c_str(), "tmpfs", 0, nullptr) != 0 ||
            mount(nullptr, base.c_str(), nullptr, MS_SHARED, nullptr) != 0)
            return failed("a shared tmpfs");
        for (const std::string& directory : {root, proc, base + "/bare", base + "/bare/proc"})
            if (mkdir(directory.c_str(), 0755) != 0) return failed("mkdir");
        if (mount("proc", proc.c_str(), "proc", 0, nullptr) != 0 ||
            mount(nullptr, proc.c_str(), nullptr, MS_SHARED, nullptr) != 0)
            return failed("the chroot's own /proc");
        // In the chroot: the report of enterPrivateProc and the number of
        // mounts on /proc there, then a wait until the outside has looked.
        int ready[2];
        int done[2];
        if (pipe(ready) != 0 || pipe(done) != 0) return failed("pipe");
        const pid_t inside = fork();
        if (inside == 0) {
            close(done[1]);
            std::string said = "chroot";
            if (chroot(root.c_str()) == 0 && chdir("/") == 0) {
                const char* refused = enterPrivateProc("");
                said = refused != nullptr ? failed(refused) : std::to_string(mountsAt("/proc"));
            }
            ssize_t ignored = write(ready[1], said.data(), said.size());
            close(ready[1]);
            char byte;
            ignored = read(done[0], &byte, 1);
            static_cast<void>(ignored);
            _exit(0);
        }
        close(ready[1]);
        close(done[0]);
        std::string said;
        char buffer[256];
        for (ssize_t got; (got = read(ready[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(got));
        const int outside = mountsAt(proc);
        close(done[1]);
        waitpid(inside, nullptr, 0);
        if (said != "2") return "in the chroot: " + said + " (mounts on /proc, or the failure)";
        if (outside != 1) return std::to_string(outside) + " mounts on the chroot's /proc outside";
        // Without a /proc mount of the chroot's own, nothing can be private.
        if (chroot((base + "/bare").c_str()) != 0 || chdir("/") != 0) return failed("chroot");
        const char* refused = enterPrivateProc("");
        if (refused == nullptr) return "a /proc of its own in a chroot without mounts";
        return failed(refused) ==
                       "a /proc of its own: neither / nor /proc is a mount point that can be made "
                       "private: Invalid argument"
                   ? ""
                   : "refused with " + failed(refused);
    });
    if (report == unsharedMountsUnavailable) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

}  // namespace
