// What the program says when memory runs out or an exception reaches
// std::terminate.
#pragma once

// Sets aside a little memory and has every allocation that fails give it
// back before std::bad_alloc is thrown, so that the exception can be made
// even when the C++ runtime's own reserve for exceptions could not be had
// (a process started with its address space nearly full): without it, the
// throw itself ends the process through std::terminate, with no exception
// to tell that memory ran out.
void setAsideMemoryForBadAlloc();

// The message for the exception being handled, or for none: "out of memory"
// for std::bad_alloc, otherwise "unexpected failure: " and what the exception
// tells. A terminate without an exception may come from anywhere (a thread
// destroyed while joinable, a noexcept function that threw and caught
// nothing, the runtime itself): it is an unexpected failure too, since
// nothing says that memory ran out.
const char* uncaughtFailureMessage();

// Set as the terminate handler: prints uncaughtFailureMessage() and ends the
// process with status 1, on whichever thread the exception escaped.
[[noreturn]] void endOnUncaughtFailure();
