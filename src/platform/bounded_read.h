// Reads that may wait on another process without end, made on a thread of
// their own so that the run can stop waiting for them.
//
// Reading a process's argument text takes that process's memory-map lock,
// which the process, or another that reads its memory, may hold for as long
// as it likes (a page of a file whose server never answers): the kernel's
// wait for it is killable but cannot be interrupted otherwise. A read that
// does not end in time is given up: its thread is left waiting, and ends
// with the process.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

// What the caller and the reader thread share (bounded_read.cpp).
struct ReaderThread;

// How long a run waits on reads.
struct WaitBounds {
    // The longest wait for one read.
    std::chrono::milliseconds perRead{1000};
    // The most that the reads of a run that take longer than `counted` may
    // take in all; once it is spent, no more reads are made.
    std::chrono::milliseconds inAll{2000};
    // Reads that end sooner are not counted: an ordinary read takes
    // microseconds, and on a busy machine its hand-off to the reader thread
    // may wait some milliseconds for a processor.
    std::chrono::milliseconds counted{100};
};

class BoundedReader {
  public:
    explicit BoundedReader(WaitBounds bounds = {}) : limits(bounds) {}
    // Lets the idle thread end; never waits for it, nor for one left in a
    // read.
    ~BoundedReader();
    BoundedReader(const BoundedReader&) = delete;
    BoundedReader& operator=(const BoundedReader&) = delete;

    // Runs `read` on the reader thread and waits until it ends or its time
    // is up. True when it ended: what it did is seen by the caller. False
    // when it was given up, or not made at all because the run's time is
    // spent: it may still run later, so it must own everything it touches
    // (hold it by a shared pointer) and must not throw. Where no thread can
    // be started, it runs on the calling thread, without a bound.
    bool run(std::function<void()> read);

  private:
    std::shared_ptr<ReaderThread> worker;  // none until the first read, and after one given up
    WaitBounds limits;
    std::chrono::steady_clock::duration spent{};
};
