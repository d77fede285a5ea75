#include "platform/linux/proc_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/failure.h"
#include "platform/linux/start_time_bound.h"
#include "platform/linux/threaded_read.h"

ProcessSource openProcDirectory(const char* directory) {
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Failure{std::string(directory) + ": " + std::strerror(errno)};
    try {
        ProcessSource source(new SourceHandle);
        source->directory = directory;
        source->rootFd = fd;
        return source;
    } catch (const std::bad_alloc&) {
        close(fd);
        throw;
    }
}

void closeSource(SourceHandle* source) {
    close(source->rootFd);
    delete source;
}

namespace {

bool parsePid(const char* text, pid_t& pid) {
    const char* end = text + std::strlen(text);
    auto [stop, ec] = std::from_chars(text, end, pid);
    return ec == std::errc{} && stop == end && pid > 0;
}

// Closes a listing on every path out, a thrown bad_alloc among them.
struct ListingCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The pids of the processes of the source's directory.
std::vector<pid_t> listProcesses(const SourceHandle& source) {
    const int listFd = dup(source.rootFd);
    DIR* const opened = listFd < 0 ? nullptr : fdopendir(listFd);
    if (opened == nullptr) {
        const int error = errno;
        if (listFd >= 0) close(listFd);
        throw Failure{source.directory + ": " + std::strerror(error)};
    }
    const std::unique_ptr<DIR, ListingCloser> dir(opened);
    // The listing shares its offset with the source's descriptor: start
    // from the top, or a second read of the source would list nothing.
    rewinddir(dir.get());
    std::vector<pid_t> pids;
    errno = 0;
    while (dirent* entry = readdir(dir.get())) {
        pid_t pid = 0;
        if (parsePid(entry->d_name, pid)) pids.push_back(pid);
        errno = 0;
    }
    if (errno != 0) throw Failure{source.directory + ": " + std::strerror(errno)};
    return pids;
}

}  // namespace

ProcessSnapshot readProcDirectory(SourceHandle& source, const RecordNeeds& needs,
                                  std::optional<unsigned> threads) {
    const std::vector<pid_t> pids = listProcesses(source);
    const RecordSource from{.rootFd = source.rootFd,
                            .needs = needs,
                            .startClock = source.boundStartTimes ? ticksSinceBoot : nullptr};
    const unsigned readers = threads ? readerThreads(pids.size(), *threads, 0)
                                     : readerThreads(pids.size(), 0, defaultThreadedFrom);
    ProcessSnapshot snapshot;
    const ReadFailure failure = readRecords(from, pids, readers, snapshot.records, snapshot.names);
    switch (failure.cause) {
        case ReadFailure::Cause::none:
            break;
        case ReadFailure::Cause::memory:
            throw std::bad_alloc();
        case ReadFailure::Cause::process:
            throw Failure{source.directory + "/" + std::to_string(failure.pid) + ": " +
                          std::strerror(failure.error)};
    }
    // No machine runs without processes (the reader is one of them): a
    // directory that lists none is no process table, even when it is a
    // proc filesystem (/proc/sys bound over /proc), and an empty forest
    // printed from it would hide that.
    if (snapshot.records.empty()) throw Failure{source.directory + " lists no processes"};
    return snapshot;
}
