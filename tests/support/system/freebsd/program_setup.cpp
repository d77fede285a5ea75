/*
 * On FreeBSD a private /proc always fails with ENOSYS; descriptors are still marked close-on-exec.
 */
#include "support/system/program_setup.h"

#include <unistd.h>

#include <cerrno>

const char* enterPrivateProc(const char*) {
    errno = ENOSYS;
    return "a /proc of its own: FreeBSD has no mount namespaces";
}

void closeOnExecFrom(unsigned int lowest) { close_range(lowest, ~0u, CLOSE_RANGE_CLOEXEC); }
