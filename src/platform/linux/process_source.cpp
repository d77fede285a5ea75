// The calls of the process source (platform/process_source.h) over /proc.
#include "platform/process_source.h"

#include <limits.h>

#include <cerrno>
#include <cstdint>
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

// A read of an argument text on the reader thread, and all that it touches:
// it may go on after it was given up.
struct ArgumentRead {
    ArgumentRead(int rootFd, const char* path, ArgumentExtent asked, std::vector<char>&& kept)
        : file(rootFd, path),
          openError(file.isOpen() ? 0 : errno),
          extent(asked),
          buffer(std::move(kept)) {}

    void run() {
        try {
            read = readArgumentText(file.descriptor(), argumentBound, extent, buffer, text);
            error = read ? 0 : errno;
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }

    OpenFile file;
    int openError;  // errno of opening it; 0 when it is open
    ArgumentExtent extent;
    std::vector<char> buffer;
    ArgumentText text;
    bool read = false;
    int error = 0;
    bool outOfMemory = false;
};

// What became of a read of an argument text.
enum class ArgumentOutcome : std::uint8_t { read, failed, givenUp };

// Reads the argument text of `path` (below the source's directory) into the
// source's buffer, on the source's reader thread: failed, with errno set,
// when it cannot be read; given up when it took too long.
ArgumentOutcome readArgumentFile(SourceHandle& source, const char* path, ArgumentExtent extent,
                                 ArgumentText& text) {
    const auto read =
        std::make_shared<ArgumentRead>(source.rootFd, path, extent, std::move(source.argumentText));
    if (read->openError != 0) {
        source.argumentText = std::move(read->buffer);
        errno = read->openError;
        return ArgumentOutcome::failed;
    }
    if (!source.argumentReader.run([read] { read->run(); })) return ArgumentOutcome::givenUp;
    if (read->outOfMemory) throw std::bad_alloc();
    source.argumentText = std::move(read->buffer);
    text = read->text;
    errno = read->error;
    return read->read ? ArgumentOutcome::read : ArgumentOutcome::failed;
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
    ArgumentOutcome outcome = readArgumentFile(source, path.text, extent, text);
    if (outcome == ArgumentOutcome::failed && !leavesProcessOut(errno))
        outcome = readArgumentFile(source, path.text, extent, text);
    // A text that did not come in time: nothing of it is shown, and the
    // vector says that it went on.
    if (outcome == ArgumentOutcome::givenUp) return {.text = {}, .cut = true};
    if (outcome == ArgumentOutcome::failed) {
        const int error = errno;
        if (leavesProcessOut(error)) return {};
        throw failureOf(source, path.text, error);
    }
    return vectorOf(source, text, extent);
}
