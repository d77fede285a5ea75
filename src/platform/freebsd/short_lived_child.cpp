/*
 * Arms SIGKILL on parent death, then checks the parent is still `parent`.
 */
#include "platform/short_lived_child.h"

#include <signal.h>
#include <sys/procctl.h>
#include <unistd.h>

bool dieWithParent(pid_t parent) {
    int death = SIGKILL;
    if (procctl(P_PID, 0, PROC_PDEATHSIG_CTL, &death) != 0) return false;
    return getppid() == parent;
}
