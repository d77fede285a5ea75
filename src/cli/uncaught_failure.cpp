#include "cli/uncaught_failure.h"

#include <err.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

namespace {

// Whether an allocation of this thread failed, so that std::bad_alloc was
// to be thrown on it.
thread_local bool allocationFailed = false;

// The new-handler: marks the thread, then reports the failure as operator
// new would without a handler.
void markAndThrow() {
    allocationFailed = true;
    throw std::bad_alloc();
}

}  // namespace

void markFailedAllocations() { std::set_new_handler(markAndThrow); }

const char* uncaughtFailureMessage() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return allocationFailed
                   ? "out of memory"
                   : "unexpected failure: terminate called without an active exception";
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
