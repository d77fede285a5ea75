// What the fork_chain tool tells the test that starts it: each of the two
// leaves at the chain's bottom writes one report, its name and pid, to the
// tool's standard output. Header-only: the tool and the tests both read it.
#pragma once

#include <sys/types.h>

struct ForkedChainReport {
    char name;  // 'y' or 'x'
    pid_t pid;
};
