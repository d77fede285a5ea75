#include "render/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/failure.h"
#include "platform/short_lived_child.h"
#undef columns  // term.h names every capability as a macro

namespace {

// The child's part, bounded before it asks: killed when the parent ends,
// ended by SIGALRM after `seconds` (its disposition and mask, inherited from
// whoever started vindle, taken back to the default), holding no descriptor
// of the parent but the pipe, `keptFd` and a standard error that goes
// nowhere; no core file of a crash. The answer written whole, or a failure
// status.
[[noreturn]] void answerAndExit(const std::function<std::string()>& question, pid_t parent, int out,
                                int keptFd, int seconds) {
    if (!dieWithParent(parent)) _exit(1);
    signal(SIGALRM, SIG_DFL);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    alarm(static_cast<unsigned>(seconds));
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // The pipe kept clear of the three standard descriptors, so that
    // standard error can be sent nowhere without losing it.
    if (out <= STDERR_FILENO) out = fcntl(out, F_DUPFD, STDERR_FILENO + 1);
    if (out < 0) _exit(1);
    if (keptFd != STDERR_FILENO) {
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere < 0 || dup2(nowhere, STDERR_FILENO) < 0) close(STDERR_FILENO);
    }
    closeDescriptorsExcept({STDERR_FILENO, out, keptFd});
    std::string answer;
    try {
        answer = question();
    } catch (...) {
        _exit(1);
    }
    for (std::size_t written = 0; written < answer.size();) {
        const ssize_t count = write(out, answer.data() + written, answer.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) _exit(1);
        written += static_cast<std::size_t>(count);
    }
    _exit(0);
}

// What the child wrote, read until it closed its end or the time ran out.
struct Reading {
    bool ended = false;  // the child closed its end: it has exited, or is about to
    bool fits = true;    // no more than the limit
    std::string text;
};

Reading readAnswer(int in, std::size_t limit, int seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    Reading reading;
    char buffer[256];
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return reading;
        pollfd ready{in, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return reading;
        const ssize_t count = read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return reading;
        if (count == 0) {
            reading.ended = true;
            return reading;
        }
        // What runs past the limit is read and dropped, so that the child
        // is never left blocked on a full pipe.
        reading.fits =
            reading.fits && reading.text.size() + static_cast<std::size_t>(count) <= limit;
        if (reading.fits) reading.text.append(buffer, static_cast<std::size_t>(count));
    }
}

// Reaps `child`, killed first unless it has closed its end of the pipe;
// whether it exited by itself with status 0.
bool reapedClean(pid_t child, bool ended) {
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, 0) == child) break;
        if (errno != EINTR) return false;
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// SIGCHLD set to be ignored, as a parent may hand it down through exec,
// makes the system reap children by itself: their status would be lost and
// their pid free for another process while we may still kill it. It is
// taken back to its default for as long as the child lives.
class DefaultChildSignal {
  public:
    DefaultChildSignal() {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        changed = sigaction(SIGCHLD, &standard, &previous) == 0;
    }
    ~DefaultChildSignal() {
        if (changed) sigaction(SIGCHLD, &previous, nullptr);
    }
    DefaultChildSignal(const DefaultChildSignal&) = delete;
    DefaultChildSignal& operator=(const DefaultChildSignal&) = delete;

  private:
    struct sigaction previous {};
    bool changed = false;
};

}  // namespace

std::optional<std::string> askInChild(const std::function<std::string()>& question,
                                      std::size_t limit, int seconds, int keptFd) {
    int ends[2];
    if (pipe(ends) != 0) return std::nullopt;
    const DefaultChildSignal defaultChildSignal;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) answerAndExit(question, parent, ends[1], keptFd, seconds);
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return std::nullopt;
    }
    Reading reading = readAnswer(ends[0], limit, seconds);
    close(ends[0]);
    if (!reapedClean(child, reading.ended) || !reading.fits) return std::nullopt;
    return std::move(reading.text);
}

namespace {

// The stack that the terminfo library is asked on: it keeps buffers of
// 32 KiB and more on it while it reads a description.
constexpr std::size_t terminfoStack = 1024 * 1024;

// The columns of the window of the terminal on `fd`; 0 when it reports none.
std::uint64_t windowColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

// COLUMNS read as the terminfo library reads it: a number in C notation
// (strtol with base 0) that is the whole value, above 0 and within an int;
// none otherwise.
std::optional<std::uint64_t> columnsVariable() {
    const char* const text = std::getenv("COLUMNS");
    if (text == nullptr) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || errno != 0 || value <= 0 || value > INT_MAX)
        return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

// The terminfo library takes COLUMNS, when set to a number above 0, before
// the window's size. A width that is not the window's own is COLUMNS's; so
// is one without a window size to compare with, when COLUMNS is such a
// number.
WidthSource sourceOf(std::uint64_t columns, int fd) {
    const std::uint64_t window = windowColumns(fd);
    if (window != 0) return columns == window ? WidthSource::Terminal : WidthSource::Environment;
    return columnsVariable() ? WidthSource::Environment : WidthSource::Terminal;
}

// What the terminfo library says of the terminal on standard output.
struct Description {
    int columns = 0;  // tigetnum("cols"): -1 when absent
    bool autoMargin = false;
    bool newlineGlitch = false;
};

// What the question asked in the child gives back: a description, none
// (TERM unset, or a terminal terminfo does not know or cannot read), or the
// error that kept it from asking at all.
struct Reply {
    std::optional<Description> description;
    std::optional<int> unaskable;  // the error of the thread that could not be started
};

std::optional<Description> askTerminfo(int fd) {
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) return std::nullopt;
    return Description{tigetnum(const_cast<char*>("cols")), tigetflag(const_cast<char*>("am")) != 0,
                       tigetflag(const_cast<char*>("xenl")) != 0};
}

// What the thread that asks terminfo is given and gives back.
struct Question {
    int fd;
    std::optional<Description> answer;
};

void* askTerminfoOnThread(void* question) {
    Question& asked = *static_cast<Question*>(question);
    asked.answer = askTerminfo(asked.fd);
    return nullptr;
}

// Whether this thread's stack may take the terminfo library: the main
// thread's grows up to RLIMIT_STACK, which is raised for it where the hard
// limit allows.
bool stackSuffices() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return false;
    const auto needed = static_cast<rlim_t>(terminfoStack);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) return false;
    limit.rlim_cur = needed;
    return setrlimit(RLIMIT_STACK, &limit) == 0;
}

// Asks terminfo on this thread, the only one of the child, when its stack
// allows; otherwise on a thread with a stack sized for it.
Reply askOnLargeStack(int fd) {
    if (stackSuffices()) return {askTerminfo(fd), std::nullopt};
    Question question{fd, {}};
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstacksize(&attributes, terminfoStack);
        pthread_t thread;
        if (error == 0)
            error = pthread_create(&thread, &attributes, askTerminfoOnThread, &question);
        pthread_attr_destroy(&attributes);
        if (error == 0) {
            pthread_join(thread, nullptr);
            return {question.answer, std::nullopt};
        }
    }
    return {std::nullopt, error};
}

// The reply as the child writes it: "unaskable ERROR", "unknown" or
// "described COLUMNS AM XENL" with AM and XENL 0 or 1.
std::string encodeReply(const Reply& reply) {
    if (reply.unaskable) return "unaskable " + std::to_string(*reply.unaskable);
    if (!reply.description) return "unknown";
    const Description& d = *reply.description;
    return "described " + std::to_string(d.columns) + " " + (d.autoMargin ? "1" : "0") + " " +
           (d.newlineGlitch ? "1" : "0");
}

// The next word of `rest`, up to a space or the end, taken off it.
std::string_view nextWord(std::string_view& rest) {
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return word;
}

// The decimal number that `word` is, wholly, within [least, most].
std::optional<int> numberIn(std::string_view word, int least, int most) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || word.empty() || value < least ||
        value > most)
        return std::nullopt;
    return value;
}

// The reply that `text` holds, or none when it is not one that encodeReply
// writes.
std::optional<Reply> decodeReply(std::string_view text) {
    const std::string_view kind = nextWord(text);
    if (kind == "unknown" && text.empty()) return Reply{};
    if (kind == "unaskable") {
        const std::optional<int> error = numberIn(nextWord(text), 1, INT_MAX);
        if (!error || !text.empty()) return std::nullopt;
        return Reply{std::nullopt, error};
    }
    if (kind != "described") return std::nullopt;
    const std::optional<int> columns = numberIn(nextWord(text), INT_MIN, INT_MAX);
    const std::optional<int> autoMargin = numberIn(nextWord(text), 0, 1);
    const std::optional<int> newlineGlitch = numberIn(nextWord(text), 0, 1);
    if (!columns || !autoMargin || !newlineGlitch || !text.empty()) return std::nullopt;
    return Reply{Description{*columns, *autoMargin == 1, *newlineGlitch == 1}, std::nullopt};
}

// The reply of a child that asks terminfo, or none when no child could be
// had or it did not answer: it died (the library may corrupt its heap on a
// broken compiled description), failed or said something else. Reading a
// description takes milliseconds; the bound is for a description that
// cannot be read at all (a FIFO where a file should be).
std::optional<Reply> askChild(int fd) {
    constexpr std::size_t longestReply = 64;
    constexpr int seconds = 10;
    const std::optional<std::string> text =
        askInChild([fd] { return encodeReply(askOnLargeStack(fd)); }, longestReply, seconds, fd);
    if (!text) return std::nullopt;
    return decodeReply(*text);
}

// The width of a terminal that terminfo does not describe, or that could
// not be asked: what needs neither the library nor a child, COLUMNS and then
// the window's size, in the library's order; 80 columns without either.
TerminalWidth undescribedWidth(int fd) {
    const std::uint64_t window = windowColumns(fd);
    if (const std::optional<std::uint64_t> columns = columnsVariable())
        return {.columns = *columns,
                .autoMarginNoXenl = false,
                .source = *columns == window ? WidthSource::Terminal : WidthSource::Environment};
    if (window != 0)
        return {.columns = window, .autoMarginNoXenl = false, .source = WidthSource::Terminal};
    return {.columns = 80, .autoMarginNoXenl = false, .source = WidthSource::Fallback};
}

}  // namespace

TerminalWidth queryWidth(bool longLines, bool isTerminal, int fd) {
    if (!isTerminal || longLines) return {};
    // The library is asked in a child process: a broken description makes
    // it overrun its heap, which must not be ours. A child that cannot be
    // had, that dies or that answers nonsense counts as a terminal that
    // terminfo does not describe.
    const std::optional<Reply> reply = askChild(fd);
    if (!reply) return undescribedWidth(fd);
    if (reply->unaskable)
        throw Failure{std::string("cannot read the terminal description: ") +
                      std::strerror(*reply->unaskable)};
    if (!reply->description) return undescribedWidth(fd);
    const Description& description = *reply->description;
    TerminalWidth width;
    width.autoMarginNoXenl = description.autoMargin && !description.newlineGlitch;
    width.source = WidthSource::Terminal;
    if (description.columns > 0) {
        width.columns = static_cast<std::uint64_t>(description.columns);
        width.source = sourceOf(*width.columns, fd);
    }
    return width;
}
