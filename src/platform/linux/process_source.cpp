// The calls of the process source (platform/process_source.h) over /proc.
#include "platform/process_source.h"

#include <limits.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/linux/entry_path.h"
#include "platform/linux/plain_io.h"
#include "platform/linux/proc_arguments.h"
#include "platform/linux/proc_directory.h"
#include "platform/linux/proc_mount.h"
#include "platform/linux/threaded_read.h"

namespace {

// "DIRECTORY/PATH: reason".
Failure failureOf(const SourceHandle& source, const std::string& path, int error) {
    return {source.directory + "/" + path + ": " + std::strerror(error)};
}

}  // namespace

// The real /proc must be a proc filesystem: an empty directory or another
// filesystem mounted over it is a failure to open the process table, not a
// machine without processes. A fixture directory is taken as it is.
ProcessSource openProcessSource() {
    ProcessSource source = openProcDirectory("/proc");
    char error[_POSIX2_LINE_MAX] = {};
    if (!isProcFilesystem(source->rootFd, "/proc", error)) throw Failure{error};
    source->boundStartTimes = true;
    return source;
}

ProcessSnapshot readProcesses(SourceHandle& source, const RecordNeeds& needs) {
    return readProcDirectory(source, needs, std::nullopt);
}

namespace {

// Reads the argument text of `path` (below the source's directory) into the
// source's buffer; false, with errno set, when it cannot be read.
bool readArgumentFile(SourceHandle& source, const char* path, ArgumentExtent extent,
                      ArgumentText& text) {
    const OpenFile file(source.rootFd, path);
    return file.isOpen() &&
           readArgumentText(file.descriptor(), argumentBound, extent, source.argumentText, text);
}

// The vector of the text read: the title alone when only that was asked
// for, and no more words than execve could have passed.
ArgumentVector vectorOf(SourceHandle& source, const ArgumentText& text, ArgumentExtent extent) {
    std::string_view words = argumentWords(source.argumentText, text.length);
    // A title read ends somewhere after its NUL: the words after it are
    // not whole.
    if (extent == ArgumentExtent::title) words = words.substr(0, words.find('\0') + 1);
    const bool dropped = keepWordsExecveCouldPass(words, argumentBound);
    return {.text = words, .cut = !words.empty() && (text.cut || dropped)};
}

}  // namespace

ArgumentVector readArguments(SourceHandle& source, pid_t pid, ArgumentExtent extent) {
    const EntryPath path(pid, "cmdline");
    // A failure that is not the process's own doing may pass (another
    // process may have given back descriptors or memory): one more try.
    ArgumentText text;
    bool read = readArgumentFile(source, path.text, extent, text);
    if (!read && !leavesProcessOut(errno)) read = readArgumentFile(source, path.text, extent, text);
    if (!read) {
        const int error = errno;
        if (leavesProcessOut(error)) return {};
        throw failureOf(source, path.text, error);
    }
    return vectorOf(source, text, extent);
}
