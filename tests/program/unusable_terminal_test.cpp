// A terminal whose description is unknown, hostile, missing or cannot be
// read: vindle cuts lines at the width the window reports, and the child
// that asks terminfo does not outlive it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/escapes.h"
#include "support/lines.h"
#include "support/program/columns.h"
#include "support/program/process_tree.h"
#include "support/program/pty.h"
#include "support/program/run_program.h"
#include "support/program/scratch_directory.h"
#include "support/system/pseudo_terminal.h"

namespace {

// The widest line of `out` in the POSIX locale, in columns.
std::size_t widest(const std::string& out) {
    std::size_t most = 0;
    for (const std::string& line : linesOf(out)) most = std::max(most, columnsOf(line, "C"));
    return most;
}

TEST(UnusableTerminalTest, UnknownOrHostileTermTakesTheWindowsWidth) {
    // A tree of the test's own whose arguments run past eighty columns, on a
    // terminal that says it has forty.
    ProcessPlan top = ProcessTree::parse("unusable(wide)");
    top.at("unusable/wide").process.arguments = {"wide", std::string(200, 'w')};
    const ProcessTree tree(top);
    const std::vector<std::string> arguments{"-a", "-t", pidOption(tree.topPid())};
    const std::vector<std::string> terms{"TERM=no-such-terminal",
                                         "TERM=", "TERM=../../../../etc/passwd",
                                         "TERM=" + std::string(8192, 'x'), "TERM=/dev/null"};
    for (const std::string& term : terms) {
        ProgramResult result = runOnTerminal(vindlePath(), arguments, {24, 40},
                                             {term, "LC_ALL=C", "TERMINFO=/nonexistent"});
        SCOPED_TRACE(term.substr(0, 40));
        EXPECT_EQ(result.status, 0) << diagnosis(result);
        EXPECT_EQ(result.err, "");
        ASSERT_FALSE(result.out.empty());
        EXPECT_EQ(result.out.back(), '\n');
        EXPECT_EQ(widest(result.out), 40u) << result.out;
    }
    ProgramResult unset = runOnTerminal(vindlePath(), arguments, {24, 40}, {"LC_ALL=C"});
    EXPECT_EQ(unset.status, 0) << diagnosis(unset);
    EXPECT_EQ(widest(unset.out), 40u) << unset.out;
}

// The pids of the live processes whose command name is `name`, from their
// stat files (which, unlike their argument text, never wait on the
// process). A zombie has ended: one that this process adopted as a child
// subreaper is reaped.
std::vector<pid_t> processesNamed(const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::size_t at = 0;
        if (!std::getline(stat, text) || (at = text.find(" (" + name + ") ")) == std::string::npos)
            continue;
        const auto process = static_cast<pid_t>(std::stol(pid));
        if (text.compare(at + name.size() + 4, 1, "Z") == 0)
            waitpid(process, nullptr, WNOHANG);
        else
            found.push_back(process);
    }
    return found;
}

// A terminal description that is a FIFO with no writer: terminfo, asked in
// a child, blocks opening it. vindle killed while it waits for that child
// leaves no child behind blocked on the FIFO, holding its descriptors.
TEST(UnusableTerminalTest, ChildOfAKilledRunDoesNotStayBlocked) {
    const ScratchDirectory scratch;
    // The directory of a description is its first letter, or its hex code.
    for (const char* letter : {"v", "76"}) {
        std::filesystem::create_directories(scratch.path / letter);
        ASSERT_EQ(mkfifo((scratch.path / letter / "vindle-fifo").c_str(), 0600), 0);
    }
    // vindle started through a link of a name of its own, which its child
    // carries as its command name.
    const std::string name = "vfifo" + std::to_string(getpid() % 100000);
    std::filesystem::create_symlink(vindlePath(), scratch.path / name);
    // vindle on a terminal, killed alone while its child waits, well inside
    // the ten seconds it gives the child, as a user kills it from another
    // terminal: its session and process group go on.
    int master = -1;
    int terminal = -1;
    ASSERT_TRUE(openPseudoTerminal(master, terminal, 24, 40));
    const std::string program = (scratch.path / name).string();
    const std::string terminfo = "TERMINFO=" + scratch.path.string();
    const pid_t vindle = fork();
    ASSERT_GE(vindle, 0);
    if (vindle == 0) {
        dup2(terminal, STDIN_FILENO);
        dup2(terminal, STDOUT_FILENO);
        char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-p"),
                                   nullptr};
        char* const environment[] = {const_cast<char*>(terminfo.c_str()),
                                     const_cast<char*>("TERM=vindle-fifo"),
                                     const_cast<char*>("LC_ALL=C"), nullptr};
        execve(program.c_str(), arguments, environment);
        _exit(127);
    }
    close(terminal);
    // Once its child has started, which takes as long as reading the
    // process table does.
    const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(30); };
    bool asking = false;
    for (const auto deadline = soon(); !asking && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        asking = processesNamed(name).size() > 1;
    }
    int status = 0;
    ASSERT_EQ(waitpid(vindle, &status, WNOHANG), 0) << "vindle did not wait for the description";
    EXPECT_TRUE(asking) << "vindle started no child to ask terminfo";
    kill(vindle, SIGKILL);
    waitpid(vindle, &status, 0);
    close(master);
    // A bound for a child that never ends, not a measure: it dies with vindle.
    std::vector<pid_t> left = processesNamed(name);
    for (const auto deadline = soon();
         !left.empty() && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = processesNamed(name);
    }
    EXPECT_TRUE(left.empty()) << "the child that asks terminfo outlived vindle";
    for (const pid_t pid : left) kill(pid, SIGKILL);
}
}  // namespace
