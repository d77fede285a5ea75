// What the program says when memory runs out or an exception reaches
// std::terminate.
#pragma once

// Has every allocation that fails mark its thread before std::bad_alloc is
// thrown. Where even the exception cannot be made (a process whose address
// space was nearly full from the start, so that neither the heap nor the
// C++ runtime's reserve for exceptions could be had), the throw ends in
// std::terminate with no exception; the mark then still says that memory
// ran out. The run ends once std::bad_alloc is caught on the main thread,
// and a reader thread that catches it ends, so no later terminate of the
// same thread is taken for it.
void markFailedAllocations();

// The message for the exception being handled, or for none: "out of memory"
// for std::bad_alloc, otherwise "unexpected failure: " and what the exception
// tells. A terminate without an exception may come from anywhere (a thread
// destroyed while joinable, a noexcept function that threw and caught
// nothing, the runtime itself): it is an unexpected failure too, unless an
// allocation of the thread failed (markFailedAllocations).
const char* uncaughtFailureMessage();

// Set as the terminate handler: prints uncaughtFailureMessage() and ends the
// process with status 1, on whichever thread the exception escaped.
[[noreturn]] void endOnUncaughtFailure();
