// One process as the system's process table gives it: what the program
// reads of it, the same on every system.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

// The real user and the start time are not always known: the user is read
// only when a run asks for it (RecordNeeds), and a system may not tell when
// a process started. Each is kept with a mark of whether it is known, in
// bytes that would otherwise be padding, and read as an optional: a record
// stays 32 bytes, and no value of either stands for "unknown".
class ProcessRecord {
  public:
    pid_t pid = 0;
    pid_t ppid = 0;

    // The real user id, when it was read.
    std::optional<uid_t> realUid() const {
        return uidKnown ? std::optional<uid_t>(uid) : std::nullopt;
    }
    void setRealUid(std::optional<uid_t> value) {
        uidKnown = value.has_value();
        uid = value.value_or(0);
    }

    // When the process started, in the system's own units (clock ticks
    // after boot on Linux, microseconds of the system's clock on FreeBSD),
    // only ever compared with another record's; none where unknown.
    std::optional<std::uint64_t> start() const {
        return startKnown ? std::optional<std::uint64_t>(startTime) : std::nullopt;
    }
    void setStart(std::optional<std::uint64_t> value) {
        startKnown = value.has_value();
        startTime = value.value_or(0);
    }

  private:
    uid_t uid = 0;
    bool uidKnown = false;
    bool startKnown = false;

  public:
    // One of the kernel's own processes, which a run hides unless asked to
    // show them: FreeBSD's kernel processes, Linux's kernel threads.
    bool kernel = false;
    // The command name, raw and NUL-terminated, kept by the snapshot's
    // NameStore.
    const char* name = "";

  private:
    std::uint64_t startTime = 0;
};

// A snapshot holds one record per process: every byte counts.
static_assert(sizeof(ProcessRecord) <= 32);
