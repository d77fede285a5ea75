// The run after the snapshot, in this process: root choice, compaction and
// printing through the real printForest into memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/argument_source.h"
#include "process/process_table.h"
#include "render/drawing_set.h"
#include "support/memory_records.h"
#include "support/options_of.h"

// What the command line would have chosen, and the output set-up.
struct InProcessRun {
    OptionWords options;  // the command line after the program's name
    uid_t userUid = 0;    // what user mode selects, whatever the name in `options`
    DrawingChoice drawing{asciiSet, false};
    std::uint64_t columns = 0;  // 0: no limit, as on a pipe
};

// Prints the forest of `table` (made with run.options) as the program does and
// returns the output. Checks that the writer is left as a run leaves it:
// no level pushed and not popped, no line pending, no "]" owed.
// Argument vectors and titles are read from `vectors`.
std::string printInProcess(ProcessTable& table, ArgumentSource vectors, const InProcessRun& run);

// The same for a table of `processes` made in memory.
std::string printInProcess(const std::vector<MemoryProcess>& processes, const InProcessRun& run);
