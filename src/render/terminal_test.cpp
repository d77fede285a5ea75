#include "render/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// What the child answers, or how it fails to: only a child that ends by
// itself with its whole answer within the limit is heard.
TEST(AskInChild, HearsOnlyAChildThatAnswersAndEnds) {
    struct Case {
        const char* name;
        std::function<std::string()> question;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"answers", [] { return std::string("described 80 1 0"); }, "described 80 1 0"},
        {"answers nothing", [] { return std::string(); }, ""},
        {"answers at the limit", [] { return std::string(16, 'x'); }, std::string(16, 'x')},
        {"says too much", [] { return std::string(17, 'x'); }, std::nullopt},
        {"says far more than a pipe holds", [] { return std::string(1 << 20, 'x'); }, std::nullopt},
        {"dies", []() -> std::string { std::abort(); }, std::nullopt},
        {"fails", []() -> std::string { throw std::runtime_error("no"); }, std::nullopt},
        {"is killed",
         []() -> std::string {
             kill(getpid(), SIGKILL);
             return "never";
         },
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(askInChild(c.question, 16, 60), c.answer) << c.name;
}

// A child that never answers is killed once the time is up, and reaped.
TEST(AskInChild, GivesUpOnAChildThatHangs) {
    const std::optional<std::string> answer = askInChild(
        []() -> std::string {
            for (;;) pause();
        },
        16, 1);
    EXPECT_EQ(answer, std::nullopt);
    // No child of this process has ended without being reaped: looked at,
    // not reaped, so that another test's child keeps its status.
    siginfo_t ended{};
    waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT);
    EXPECT_EQ(ended.si_pid, 0) << "a child was left unreaped";
}

// SIGCHLD ignored, as a parent may leave it for its children: the child's
// status is still there to be read, and the disposition comes back.
TEST(AskInChild, WorksWithTheChildSignalIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &previous), 0);
    const std::optional<std::string> heard = askInChild([] { return std::string("yes"); }, 16, 60);
    const std::optional<std::string> died =
        askInChild([]() -> std::string { std::abort(); }, 16, 60);
    struct sigaction after {};
    sigaction(SIGCHLD, &previous, &after);
    EXPECT_EQ(heard, "yes");
    EXPECT_EQ(died, std::nullopt);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

// The child holds no descriptor of the parent but the one it is told to
// keep (and its pipe): a caller's pipes and files are not held open by it.
TEST(AskInChild, KeepsOnlyTheDescriptorItIsGiven) {
    int kept[2];
    int dropped[2];
    ASSERT_EQ(pipe(kept), 0);
    ASSERT_EQ(pipe(dropped), 0);
    const auto isOpen = [](int fd) { return fcntl(fd, F_GETFD) != -1; };
    const std::optional<std::string> answer = askInChild(
        [&] {
            return std::string(isOpen(kept[1]) ? "kept " : "closed ") +
                   (isOpen(dropped[0]) || isOpen(dropped[1]) ? "open" : "closed") +
                   (isOpen(STDIN_FILENO) ? " stdin" : "");
        },
        64, 60, kept[1]);
    for (const int fd : {kept[0], kept[1], dropped[0], dropped[1]}) close(fd);
    EXPECT_EQ(answer, "kept closed");
}

// Whether process `pid` has ended: gone, or a zombie that nobody reaped yet.
bool hasEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

// Waits for process `pid` to end; false when it has not within a minute, a
// bound for a child that never ends rather than a measure.
bool endsSoon(pid_t pid) {
    for (int i = 0; i < 600; ++i) {
        if (hasEnded(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A process that asks a child a question that never gets an answer, and
// the pid of that child, which it reports on a pipe.
struct Asker {
    pid_t asker = -1;
    pid_t child = -1;
};

Asker startAsker(int seconds) {
    int report[2];
    if (pipe(report) != 0) return {};
    const pid_t asker = fork();
    if (asker == 0) {
        close(report[0]);
        askInChild(
            [&]() -> std::string {
                const pid_t self = getpid();
                if (write(report[1], &self, sizeof self) != sizeof self) _exit(1);
                for (;;) pause();
            },
            16, seconds, report[1]);
        _exit(0);
    }
    close(report[1]);
    pid_t child = -1;
    if (asker < 0 || read(report[0], &child, sizeof child) != sizeof child) child = -1;
    close(report[0]);
    return {asker, child};
}

// The child never outlives its question: it dies with the process that
// asked it, and ends by itself once its time is up even when the asker is
// stopped and cannot kill it.
TEST(AskInChild, ChildEndsWithItsAskerOrItsTime) {
    {
        const Asker killed = startAsker(600);
        ASSERT_GT(killed.child, 0);
        kill(killed.asker, SIGKILL);
        waitpid(killed.asker, nullptr, 0);
        EXPECT_TRUE(endsSoon(killed.child)) << "the child outlived the process that asked it";
        kill(killed.child, SIGKILL);
    }
    {
        const Asker stopped = startAsker(1);
        ASSERT_GT(stopped.child, 0);
        kill(stopped.asker, SIGSTOP);
        EXPECT_TRUE(endsSoon(stopped.child)) << "the child outlived its time";
        kill(stopped.child, SIGKILL);
        kill(stopped.asker, SIGKILL);
        waitpid(stopped.asker, nullptr, 0);
    }
}

// Sets an environment variable, or unsets it (nullptr), for the life of the
// object.
class ScopedVariable {
  public:
    ScopedVariable(const char* variable, const char* value) : name(variable) {
        if (const char* old = std::getenv(variable)) saved = old;
        set(value);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() { set(saved ? saved->c_str() : nullptr); }

  private:
    void set(const char* value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    const char* name;
    std::optional<std::string> saved;
};

// The terminal side of a fresh pseudo-terminal with a window `columns`
// wide (0: no size), and the other side; closed with the object.
class PseudoTerminal {
  public:
    explicit PseudoTerminal(unsigned short columns) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        const winsize size{.ws_row = 24, .ws_col = columns, .ws_xpixel = 0, .ws_ypixel = 0};
        if (ioctl(master, TIOCSWINSZ, &size) != 0) return;
        terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() {
        if (terminal >= 0) close(terminal);
        if (master >= 0) close(master);
    }

    int terminal = -1;

  private:
    int master = -1;
};

// Where lines get a width and which: the only form of "no limit" is no
// width. A COLUMNS of 0, or a window of 0 columns, is no width of 0 (that
// would cut every line to nothing) nor a line that is never cut: terminfo
// passes over it to the next source, down to the description's own cols.
// A terminal that terminfo does not know takes COLUMNS and the window's
// size in the same order, and 80 columns only without either.
struct WidthCase {
    const char* name;
    bool terminal;
    bool longLines;
    const char* term;
    const char* columnsVariable;
    unsigned short window;
    std::optional<std::uint64_t> columns;
    WidthSource source;
};

constexpr const char* unknown = "vindle-unknown-terminal";

const WidthCase widthCases[] = {
    {"PipeHasNoLimit", false, false, "xterm", "40", 50, std::nullopt, WidthSource::None},
    {"LongLinesOnAPipeHaveNoLimit", false, true, "xterm", nullptr, 0, std::nullopt,
     WidthSource::None},
    {"LongLinesOnATerminalHaveNoLimit", true, true, "xterm", "40", 50, std::nullopt,
     WidthSource::None},
    {"WindowWidth", true, false, "xterm", nullptr, 50, 50, WidthSource::Terminal},
    {"ColumnsBeforeTheWindow", true, false, "xterm", "40", 50, 40, WidthSource::Environment},
    {"ColumnsOfOne", true, false, "xterm", "1", 50, 1, WidthSource::Environment},
    {"ColumnsOfZeroGivesTheWindow", true, false, "xterm", "0", 50, 50, WidthSource::Terminal},
    {"ColumnsAndWindowOfZeroGiveTheDescription", true, false, "xterm", "0", 0, 80,
     WidthSource::Terminal},
    {"NoWindowGivesTheDescription", true, false, "xterm", nullptr, 0, 80, WidthSource::Terminal},
    {"UnknownTerminalTakesTheWindow", true, false, unknown, nullptr, 50, 50, WidthSource::Terminal},
    {"UnknownTerminalTakesColumnsFirst", true, false, unknown, "40", 50, 40,
     WidthSource::Environment},
    {"UnknownTerminalReadsColumnsAsTerminfoDoes", true, false, unknown, "0x28", 50, 40,
     WidthSource::Environment},
    {"UnknownTerminalColumnsAsWideAsTheWindow", true, false, unknown, "50", 50, 50,
     WidthSource::Terminal},
    {"UnknownTerminalIgnoresColumnsNotWhollyANumber", true, false, unknown, "40x", 50, 50,
     WidthSource::Terminal},
    {"UnknownTerminalIgnoresColumnsBeyondAnInt", true, false, unknown, "4294967336", 50, 50,
     WidthSource::Terminal},
    {"UnknownTerminalIgnoresNegativeColumns", true, false, unknown, "-40", 0, 80,
     WidthSource::Fallback},
    {"UnknownTerminalWithoutASizeFallsBackTo80", true, false, unknown, nullptr, 0, 80,
     WidthSource::Fallback},
};

class TerminalWidthCase : public testing::TestWithParam<WidthCase> {};

TEST_P(TerminalWidthCase, IsNoneOrTheTerminalsWidth) {
    const WidthCase& c = GetParam();
    ScopedVariable term("TERM", c.term);
    ScopedVariable columns("COLUMNS", c.columnsVariable);
    ScopedVariable terminfo("TERMINFO", nullptr);
    const PseudoTerminal terminal(c.window);
    ASSERT_GE(terminal.terminal, 0);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const TerminalWidth width =
        queryWidth(c.longLines, c.terminal, c.terminal ? terminal.terminal : ends[1]);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(width.columns, c.columns);
    EXPECT_EQ(width.source, c.source);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalWidthCase, testing::ValuesIn(widthCases),
                         [](const testing::TestParamInfo<WidthCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
