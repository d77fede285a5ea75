/*
 * Closes every descriptor of the calling process except the kept ones: they are sorted, each gap
 * below and between them is closed, and then everything above the highest.
 */
#include "platform/short_lived_child.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Closes [first, last]: at once where the system can, otherwise one by one
// up to the descriptor limit.
void closeRange(unsigned first, unsigned last) {
    if (first > last) return;
    if (close_range(first, last, 0) == 0) return;
    rlimit limit{};
    // With no finite limit to read, the loop stops at 2^20 rather than counting up to UINT_MAX.
    const rlim_t most = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : rlim_t{1} << 20;
    for (rlim_t fd = first; fd <= last && fd < most; ++fd) close(static_cast<int>(fd));
}

}  // namespace

void closeDescriptorsExcept(std::initializer_list<int> kept) {
    std::vector<unsigned> sorted;
    for (const int fd : kept)
        if (fd >= 0) sorted.push_back(static_cast<unsigned>(fd));
    std::sort(sorted.begin(), sorted.end());
    unsigned next = 0;
    for (const unsigned fd : sorted) {
        // Kept {5, 1} sorts to {1, 5} and closes [0, 0], then [2, 4], and after the loop [6,
        // UINT_MAX].
        if (fd > next) closeRange(next, fd - 1);
        // The max means a repeated kept descriptor closes nothing: with {3, 3}, next is 4 after
        // the first, and the second leaves it at 4.
        next = std::max(next, fd + 1);
    }
    closeRange(next, UINT_MAX);
}
