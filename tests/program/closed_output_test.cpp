// A standard output that is closed, full, or whose reader has gone before
// or while vindle writes. Every run prints a tree of the test's own, more
// than a pipe holds, so that what it writes does not depend on what else the
// machine runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/escapes.h"
#include "support/lines.h"
#include "support/program/columns.h"
#include "support/program/process_tree.h"
#include "support/program/pty.h"
#include "support/program/run_program.h"

namespace {

// A tree whose arguments print as some 170 KiB with -a.
ProcessTree bigTree() {
    ProcessPlan top = ProcessTree::parse("closed");
    for (int i = 0; i < 40; ++i)
        top.children.push_back(
            {.process = {.name = "child",
                         .arguments = {"child", std::to_string(i), std::string(4096, 'x')}}});
    return ProcessTree(top);
}

// Options that select the tree.
std::vector<std::string> selecting(const ProcessTree& tree, std::vector<std::string> options) {
    options.push_back(pidOption(tree.topPid()));
    return options;
}

ProgramResult runWithOutputClosed(const std::vector<std::string>& arguments) {
    return runVindle(arguments, {.output = StandardOutput::closed});
}

// Runs vindle with standard output on a pipe whose reading end is closed
// before vindle starts, SIGPIPE ignored or at its default.
ProgramResult runIntoPipeWithoutReader(const std::vector<std::string>& arguments,
                                       bool ignorePipeSignal) {
    return runVindle(arguments,
                     {.output = StandardOutput::readerGone, .ignorePipeSignal = ignorePipeSignal});
}

TEST(ClosedOutputTest, AWriteErrorIsReportedWithStatusOne) {
    // Every form that prints: the tree, the help text, the version output.
    const ProcessTree tree = bigTree();
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             selecting(tree, {}), selecting(tree, {"-a"}), {"-h"}, {"-V"}}) {
        ProgramResult result = runWithOutputClosed(arguments);
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.err.rfind("vindle: write error", 0), 0u) << result.err;
    }
}

TEST(ClosedOutputTest, NothingToWriteIsNoError) {
    ProgramResult result =
        runWithOutputClosed({"--pid=2147483647"});  // no such process: nothing printed
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(ClosedOutputTest, AFullDeviceIsAWriteError) {
    const ProcessTree tree = bigTree();
    ProgramResult result = runProgram("/bin/sh", {"-c", "exec \"$0\" -a \"$1\" > /dev/full",
                                                  vindlePath(), pidOption(tree.topPid())});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("vindle: write error: No space left on device"), std::string::npos)
        << result.err;
}

TEST(EarlyClosedPipeTest, EndsQuietlyWhateverSigpipeDoes) {
    const ProcessTree tree = bigTree();
    ProgramResult killed = runIntoPipeWithoutReader(selecting(tree, {"-a"}), false);
    EXPECT_EQ(killed.status, 128 + SIGPIPE);
    EXPECT_EQ(killed.err, "");

    ProgramResult ignored = runIntoPipeWithoutReader(selecting(tree, {"-a"}), true);
    EXPECT_EQ(ignored.status, 1);  // not everything was delivered
    EXPECT_EQ(ignored.err, "");
}

TEST(EarlyClosedPipeTest, HeadTakesTheFirstLineAndNothingComplains) {
    const ProcessTree tree = bigTree();
    ProgramResult result = runProgram(
        "/bin/sh", {"-c", "\"$0\" -a -l \"$1\" | head -1", vindlePath(), pidOption(tree.topPid())});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(linesOf(result.out).size(), 1u);
    EXPECT_EQ(result.err, "");
}

}  // namespace
