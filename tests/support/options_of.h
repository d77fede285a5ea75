// The option values that a command line gives each layer, for tests that
// describe a run by its options.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "cli/run_options.h"
#include "process/process_table.h"
#include "support/memory_records.h"

// The words of a command line after the program's name, such as {"-p"} or
// {"-n", "--pid=1"}. They must give a run: words that end it before (help,
// the version, an error) throw std::invalid_argument.
using OptionWords = std::vector<std::string>;

// The options of a run of `words`, made by the program's own parser and
// conversion; user mode selects `userUid`, whatever the user's name.
RunOptions optionsOf(const OptionWords& words, uid_t userUid = 0);

// The table of `records` as a run of `words` makes it, with the process
// that -H names marked. The names the records point at must outlive the
// table.
ProcessTable tableOf(const OptionWords& words, const MemoryRecords& records);
