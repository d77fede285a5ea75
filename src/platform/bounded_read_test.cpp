#include "platform/bounded_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A read that waits until it is let go, as a read of a process whose map
// lock is held does; the test lets every one go at its end.
struct Stall {
    Stall() {
        if (pipe(ends) != 0) ends[0] = ends[1] = -1;
    }
    ~Stall() {
        close(ends[1]);  // the reads see the end of the pipe and end
    }
    Stall(const Stall&) = delete;
    Stall& operator=(const Stall&) = delete;

    // The read: it owns a reference to what it touches.
    std::function<void()> read(const std::shared_ptr<std::atomic<int>>& ended,
                               const std::shared_ptr<std::atomic<int>>& started = {}) const {
        const int fd = ends[0];
        return [fd, ended, started] {
            if (started) ++*started;
            char byte;
            while (::read(fd, &byte, 1) > 0) {
            }
            ++*ended;
        };
    }

    int ends[2];
};

// A read that ends is waited for, and what it did is seen; one that does
// not is given up, and the next is made on a new thread.
TEST(BoundedReader, WaitsForAReadThatEndsAndGivesUpOneThatDoesNot) {
    BoundedReader reader({.perRead = 100ms, .inAll = 60s, .counted = 10ms});
    int value = 0;
    EXPECT_TRUE(reader.run([&value] { value = 42; }));
    EXPECT_EQ(value, 42);
    const Stall stall;
    ASSERT_GE(stall.ends[0], 0);
    const auto ended = std::make_shared<std::atomic<int>>(0);
    EXPECT_FALSE(reader.run(stall.read(ended)));
    EXPECT_EQ(*ended, 0);
    EXPECT_TRUE(reader.run([&value] { value = 7; }));
    EXPECT_EQ(value, 7);
}

// The reads of a run wait no longer than the run's bound in all: once
// given-up reads have spent it, no read is made, and a read that ends at
// once is not made either.
TEST(BoundedReader, StopsReadingOnceTheRunsTimeIsSpent) {
    const Stall stall;
    ASSERT_GE(stall.ends[0], 0);
    const auto ended = std::make_shared<std::atomic<int>>(0);
    const auto started = std::make_shared<std::atomic<int>>(0);
    BoundedReader reader({.perRead = 100ms, .inAll = 250ms, .counted = 10ms});
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(reader.run(stall.read(ended, started)));
    // Two reads of 100 ms and one of the 50 ms left spend the 250 ms: no
    // later read is made (a read may also be given up before its thread
    // started it).
    EXPECT_LE(*started, 3);
    bool made = false;
    EXPECT_FALSE(reader.run([&made] { made = true; }));
    EXPECT_FALSE(made);
}

}  // namespace
