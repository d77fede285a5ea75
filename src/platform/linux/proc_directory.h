// The open directory laid out like /proc that the process source reads, and
// the reading of every process listed in it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/bounded_read.h"
#include "platform/process_source.h"

struct SourceHandle {
    std::string directory;  // as opened; named in messages
    int rootFd = -1;
    // Start times beyond the boot clock are unknown (see StartTimeBound):
    // the real /proc only, whose times the clock of this process bounds.
    bool boundStartTimes = false;
    // The text of the last argument vector read, which the vector views
    // (the buffer only grows: see readArgumentText).
    std::vector<char> argumentText;
    // Argument texts are read on a thread of their own, with a bound.
    BoundedReader argumentReader;
};

// Opens the table on `directory`, which is read the way /proc is, as it is:
// the program opens /proc through openProcessSource, which checks that it is
// a proc filesystem; tests open fixture directories here.
ProcessSource openProcDirectory(const char* directory);

// Every process listed in the source's directory, as readProcesses reads
// them (which is this with no `threads`): the number of threads that read is
// readerThreads' choice for the listing (see threaded_read.h). Tests of the
// threaded read fix it with `threads`: that many, at most one a process,
// however short the listing.
ProcessSnapshot readProcDirectory(SourceHandle& source, const RecordNeeds& needs,
                                  std::optional<unsigned> threads);
