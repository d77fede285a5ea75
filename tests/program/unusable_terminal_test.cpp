// A terminal whose description is unknown, hostile or missing: vindle
// cuts lines at eighty columns, whatever size the terminal reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/escapes.h"
#include "support/lines.h"
#include "support/program/columns.h"
#include "support/program/process_tree.h"
#include "support/program/pty.h"
#include "support/program/run_program.h"

namespace {

// The widest line of `out` in the POSIX locale, in columns.
std::size_t widest(const std::string& out) {
    std::size_t most = 0;
    for (const std::string& line : linesOf(out)) most = std::max(most, columnsOf(line, "C"));
    return most;
}

TEST(UnusableTerminalTest, UnknownOrHostileTermGivesEightyColumns) {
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
        EXPECT_EQ(widest(result.out), 80u) << result.out;
    }
    ProgramResult unset = runOnTerminal(vindlePath(), arguments, {24, 40}, {"LC_ALL=C"});
    EXPECT_EQ(unset.status, 0) << diagnosis(unset);
    EXPECT_EQ(widest(unset.out), 80u) << unset.out;
}

}  // namespace
