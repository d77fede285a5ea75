// fork_chain: a real chain of nested processes, made by forking alone.
//
//     fork_chain LENGTH
//
// The tool renames itself "top" and forks LENGTH - 1 nested processes named
// "n" (prctl, no exec per level, which keeps a deep chain cheap); the bottom
// one forks the children "y" and then "x", each of which writes one
// ForkedChainReport to standard output once it is in place. Every process
// below the tool dies with its parent (PDEATHSIG) and stays in the tool's
// process group; the caller sets the tool's own death signal and group
// before the exec, and ends the chain by killing that group.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/program/forked_chain_wire.h"

namespace {

// Dies with `parent`, and at once if `parent` is already gone.
void followParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
}

void spawnLeaf(const char* name, pid_t parent) {
    if (fork() != 0) return;
    followParent(parent);
    prctl(PR_SET_NAME, name);
    // One write of less than a pipe's buffer: the two reports never mix.
    const ForkedChainReport report{name[0], getpid()};
    if (write(STDOUT_FILENO, &report, sizeof report) != sizeof report) _exit(1);
    for (;;) pause();
}

// Each level renames itself and forks the next, which carries on the loop;
// the bottom one forks the leaves. Every process then waits to be killed.
[[noreturn]] void becomeChain(int length) {
    for (int level = 1;; ++level) {
        prctl(PR_SET_NAME, level == 1 ? "top" : "n");
        const pid_t self = getpid();
        if (level == length) {
            spawnLeaf("y", self);
            spawnLeaf("x", self);
            break;
        }
        if (fork() != 0) break;
        followParent(self);
    }
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    const int length = argc == 2 ? std::atoi(argv[1]) : 0;
    if (length < 1) {
        std::fprintf(stderr, "usage: fork_chain LENGTH (at least 1)\n");
        return 2;
    }
    becomeChain(length);
}
