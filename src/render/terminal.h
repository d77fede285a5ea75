// The width at which lines are cut on a terminal: the window's size,
// COLUMNS and the terminal description, the last asked of the terminfo
// library in a short-lived child process that answers through a pipe.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Where the width at which lines are cut comes from.
enum class WidthSource : std::uint8_t {
    None,         // no limit: a pipe, or lines that are never cut
    Terminal,     // the window's size or the description's cols
    Environment,  // COLUMNS, where it differs from the window's size
    Fallback,     // 80 columns: a terminal with no size that terminfo does not describe
};

struct TerminalWidth {
    std::optional<std::uint64_t> columns;  // none: lines are never cut
    bool autoMarginNoXenl = false;         // wraps by itself after the last column
    WidthSource source = WidthSource::None;
};

// No limit on a pipe or when lines are never cut (`longLines`). Otherwise
// the width as the terminfo description of TERM gives it for the terminal
// on `fd` (COLUMNS, then the window's size, then the description's cols).
// A description that gives no width above 0 (an absent capability, or 0)
// sets no limit. The terminfo library is asked in a short-lived child
// process, since it may overrun its heap on a broken compiled description.
// When no child can be had, or it dies, answers nonsense or finds no
// description, the width is COLUMNS, read as the library reads it, or the
// window's, and 80 columns when neither is there. In the child the library
// reads a description with large buffers on the stack, more than a small
// RLIMIT_STACK leaves: it is asked on a thread whose stack is sized for it;
// when that thread cannot be started and the stack is too small to ask
// without one, this throws a Failure. Call it while this process has one
// thread.
TerminalWidth queryWidth(bool longLines, bool isTerminal, int fd);

// Forks a child that calls `question` and hands its answer back through a
// pipe, then ends at once. The answer, or none when no child could be had
// (no descriptor or process to spare), when the child died or failed, or
// when it said more than `limit` bytes or took longer than `seconds`. The
// child bounds itself as well: it is killed when this process ends, and
// ends by itself after `seconds`, so that it never outlives the question.
// It keeps no descriptor of this process but `keptFd` (-1: none) and the
// pipe, writes no core file, and its standard error goes nowhere. The child
// is always reaped. Call it only while this process has one thread: the
// child inherits no other.
std::optional<std::string> askInChild(const std::function<std::string()>& question,
                                      std::size_t limit, int seconds, int keptFd = -1);
