// vindle under valgrind's memcheck: a full run reads every process, its
// arguments and its user, and must end without a memory error and without
// a lost block. The kernel handle is never closed but stays reachable, which
// memcheck does not count as a leak.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program/process_tree.h"
#include "support/program/run_program.h"
#include "support/program/sanitizer_build.h"
#include "support/system/pid_namespace.h"

namespace {

std::string valgrindPath() {
    ProgramResult found = runProgram("/bin/sh", {"-c", "command -v valgrind"});
    std::string path = found.out.substr(0, found.out.find('\n'));
    return found.status == 0 ? path : std::string();
}

TEST(ValgrindTest, FullRunsHaveNoErrorAndLoseNothing) {
    if (!sanitizerRuntimeOf(vindlePath()).empty())
        GTEST_SKIP() << "this build carries a sanitizer, which cannot run under valgrind";
    const std::string valgrind = valgrindPath();
    if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";
    ChildPidNamespace space;
    if (!space.unavailable().empty()) GTEST_SKIP() << space.unavailable();
    // Arguments, a title and a change of user, so that every reader runs.
    ProcessPlan top = ProcessTree::parse("valgrind-top(worker*3 shell(editor) daemon)");
    top.at("valgrind-top/shell").process.arguments = {"-sh", "--login", "a longer argument"};
    top.at("valgrind-top/daemon").process.arguments = {"daemon", "--foreground", "--config=x"};
    top.at("valgrind-top/daemon").title = "daemon: accepting";
    top.at("valgrind-top/shell/editor").uid = 65534;
    const ProcessTree own(top);
    const std::vector<std::vector<std::string>> optionSets{{"-a", "-t", "-u"},
                                                           {"-t", "-n", "-p", "-H1", "-U"}};
    for (const std::vector<std::string>& options : optionSets) {
        std::vector<std::string> arguments{"--error-exitcode=99", "--leak-check=full",
                                           "--show-leak-kinds=definite,indirect,possible",
                                           "--errors-for-leak-kinds=definite,indirect,possible",
                                           vindlePath()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ProgramResult result =
            runProgram(valgrind, arguments, {.timeoutSeconds = 300, .privateProc = ""});
        SCOPED_TRACE(testing::PrintToString(options));
        EXPECT_EQ(result.status, 0) << diagnosis(result);
        EXPECT_NE(result.err.find("ERROR SUMMARY: 0 errors"), std::string::npos) << result.err;
        EXPECT_NE(result.out.find("valgrind-top"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("editor"), std::string::npos) << result.out;
    }
}

}  // namespace
