#include "platform/short_lived_child.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// The kernel sends the signal when the thread that forked the child ends:
// the caller forks from the thread that lives as long as the process.
bool dieWithParent(pid_t parent) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    return getppid() == parent;
}
