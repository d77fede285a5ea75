// One process as the system's process table gives it: what the program
// reads of it, the same on every system.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

// What a label shows of a process besides its name and pid: the real user,
// when a run reads it (RecordNeeds). The record holds it, the table copies
// it whole into the seed and the node, and the labeller reads it there: a
// fact that labels come to show is one member here, and neither the node
// nor the table changes. A fact that may be unknown keeps a mark of whether
// it is, read as an optional, so that no value stands for "unknown".
//
// The members are private, which makes the type not POD for layout: held
// [[no_unique_address]], its padding at the tail takes the small members
// that follow it (GCC and Clang, Itanium ABI). The marks then cost the
// record and the node no byte of their own.
class ShownFacts {
  public:
    // The real user id, when it was read.
    std::optional<uid_t> realUid() const {
        return uidKnown ? std::optional<uid_t>(uid) : std::nullopt;
    }
    void setRealUid(std::optional<uid_t> value) {
        uidKnown = value.has_value();
        uid = value.value_or(0);
    }

  private:
    uid_t uid = 0;
    bool uidKnown = false;
};

// The largest size of a type that holds the shown facts beside `others`
// bytes of other members, and whose small members sit in the padding at the
// facts' tail: those and the facts, rounded up to the type's `alignment`.
// The record and the node are bound by it, so that a fact added here grows
// them without an edit of their own.
constexpr std::size_t sizeBesideShownFacts(std::size_t others, std::size_t alignment) {
    return (others + sizeof(ShownFacts) + alignment - 1) / alignment * alignment;
}

// The start time is not always known either: a system may not tell when a
// process started. It is kept with a mark of whether it is known, in bytes
// that would otherwise be padding (the shown facts' tail), and read as an
// optional.
class ProcessRecord {
  public:
    pid_t pid = 0;
    pid_t ppid = 0;
    [[no_unique_address]] ShownFacts shown;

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

// A snapshot holds one record per process. The two marks sit in the padding
// at the shown facts' tail.
static_assert(sizeof(ProcessRecord) <= sizeBesideShownFacts(24, alignof(ProcessRecord)));
