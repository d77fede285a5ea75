// A command line's parse as one line of text, for tests and the options
// fuzz target that compare parses.
#pragma once

#include <string>

#include "cli/options.h"

// What `line` asks of each layer, every fact that differs from a run
// without options as one word, the layers in a fixed order: the labels,
// the table (the highlight as "self" for this process), the output,
// compaction, and the trees. Every option that does not end the run changes
// it (cli/option_table_test.cpp holds it to the table).
std::string summary(const CommandLine& line);

// What ends the run before it reads anything, as text: "help",
// "version short", "version long", "version licence" or "error: MESSAGE".
std::string summary(const EarlyEnd& end);

// Either of the above for a parse.
std::string summary(const ParsedLine& parsed);
