#include "cli/uncaught_failure.h"

#include <err.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Far more than an exception object takes, and small enough to come from
// the heap that the exception is then allocated from.
constexpr std::size_t setAsideSize = 16 * 1024;

std::atomic<void*> setAside{nullptr};

// The new-handler: gives the memory set aside back (once, to whichever
// thread fails first) and reports the failure.
void giveBackAndThrow() {
    std::free(setAside.exchange(nullptr));
    throw std::bad_alloc();
}

}  // namespace

void setAsideMemoryForBadAlloc() {
    setAside = std::malloc(setAsideSize);
    std::set_new_handler(giveBackAndThrow);
}

const char* uncaughtFailureMessage() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return "unexpected failure: terminate called without an active exception";
    // A fixed buffer: this may run with no memory to be had.
    static char message[256];
    try {
        std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& failure) {
        std::snprintf(message, sizeof message, "unexpected failure: %s", failure.what());
    } catch (...) {
        return "unexpected failure";
    }
    return message;
}

void endOnUncaughtFailure() {
    warnx("%s", uncaughtFailureMessage());
    _exit(1);
}
