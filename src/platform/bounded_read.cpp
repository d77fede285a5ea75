#include "platform/bounded_read.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

struct ReaderThread {
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> read;  // the read to make; empty when none is waiting
    bool done = false;           // the last read has ended
    bool stop = false;           // end once idle
};

namespace {

// The reader thread's stack: a read's frames are small, and RLIMIT_STACK's
// default of 8 MiB would take address space that a limit leaves for the
// table.
constexpr std::size_t readerStack = 256 * 1024;

// What the thread is handed: its own reference to the shared state.
struct Start {
    std::shared_ptr<ReaderThread> state;
};

void* serve(void* start) {
    const std::shared_ptr<ReaderThread> state = std::move(static_cast<Start*>(start)->state);
    delete static_cast<Start*>(start);
    std::unique_lock<std::mutex> held(state->lock);
    for (;;) {
        state->changed.wait(held, [&] { return state->stop || state->read; });
        if (state->stop) return nullptr;
        std::function<void()> read = std::move(state->read);
        state->read = nullptr;
        held.unlock();
        read();
        read = nullptr;  // what it owns goes before the caller hears of it
        held.lock();
        state->done = true;
        state->changed.notify_all();
    }
}

// Starts a detached thread that serves `state`; false when none can be had.
bool startThread(const std::shared_ptr<ReaderThread>& state) {
    auto* start = new (std::nothrow) Start{state};
    if (start == nullptr) return false;
    pthread_attr_t attributes;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_t thread;
        started = pthread_attr_setstacksize(&attributes, readerStack) == 0 &&
                  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attributes, serve, start) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) delete start;
    return started;
}

}  // namespace

BoundedReader::~BoundedReader() {
    if (!worker) return;
    const std::lock_guard<std::mutex> held(worker->lock);
    worker->stop = true;
    worker->changed.notify_all();
}

bool BoundedReader::run(std::function<void()> read) {
    using Clock = std::chrono::steady_clock;
    if (spent >= limits.inAll) return false;
    if (!worker) {
        auto made = std::make_shared<ReaderThread>();
        if (startThread(made)) worker = std::move(made);
    }
    if (!worker) {
        read();
        return true;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        start + std::min<Clock::duration>(limits.perRead, limits.inAll - spent);
    std::unique_lock<std::mutex> held(worker->lock);
    worker->done = false;
    worker->read = std::move(read);
    worker->changed.notify_all();
    const bool ended = worker->changed.wait_until(held, deadline, [&] { return worker->done; });
    const Clock::duration took = Clock::now() - start;
    if (took >= limits.counted) spent += took;
    if (!ended) {
        // Left to its read: it ends once the read does, or with the process.
        worker->stop = true;
        held.unlock();
        worker.reset();
    }
    return ended;
}
