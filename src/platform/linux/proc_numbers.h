// The numbers of a record that both per-process texts of /proc carry, and
// where each text has them. Runs that need the real uid read
// /proc/PID/status alone and the others /proc/PID/stat, so both parsers take
// every number listed here; a number that the record gains and both texts
// carry is one row of this table.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/process_record.h"
#include "platform/process_source.h"

struct ProcNumber {
    // Where the record keeps it: a function rather than a member pointer, so
    // that a row can name a member of the record's shown facts.
    pid_t& (*in)(ProcessRecord& record);
    // Whether a run with these needs uses it. A status text without a number
    // that the run does not use still makes a whole record (older kernels
    // lack some lines); stat has every row's field wherever it has the
    // flags, which come after them.
    bool (*isNeeded)(const RecordNeeds& needs);
    // Its field in /proc/PID/stat, counted from 1 as proc(5) counts them
    // (the pid is 1, the name 2).
    int statField;
    // The line of /proc/PID/status that starts with it; the number is the
    // first on that line, and the line comes before "Kthread:", where the
    // status parser stops.
    std::string_view statusKey;
};

// The name's field of /proc/PID/stat, after which the table's numbers
// come, and the flags field, which the stat parser reads for the
// kernel-thread mark after them.
inline constexpr int statNameField = 2;
inline constexpr int statFlagsField = 9;

// In the order of stat's fields; each before the flags.
inline constexpr std::array procNumbers{
    ProcNumber{[](ProcessRecord& record) -> pid_t& { return record.ppid; },
               [](const RecordNeeds&) { return true; }, 4, "PPid:"},
};

// The most rows a table may have: the status parser marks the rows it found
// in a set of this many bits.
inline constexpr std::size_t maxProcNumbers = 32;
static_assert(procNumbers.size() <= maxProcNumbers);

// Whether the rows are in stat's order, between the name and the flags.
constexpr bool inStatOrder() {
    int previous = statNameField;
    for (const ProcNumber& number : procNumbers) {
        if (number.statField <= previous || number.statField >= statFlagsField) return false;
        previous = number.statField;
    }
    return true;
}
static_assert(inStatOrder(), "the stat parser reads the numbers in stat's order, before the flags");
