// The whole program on a small example tree that the suite spawns once:
// each option that changes what a line shows or how lines are drawn,
// printed byte for byte.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/escapes.h"
#include "support/folding_examples.h"
#include "support/lines.h"
#include "support/printing_examples.h"
#include "support/program/process_tree.h"
#include "support/program/run_program.h"

namespace {

std::string withPid(const std::string& name, pid_t pid) {
    return name + "(" + std::to_string(pid) + ")";
}

// The children of init as blocks of lines, joined the way the printer
// joins the children of a node with a four-letter label.
std::string underInit(const std::vector<std::vector<std::string>>& blocks) {
    std::string text;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool last = i + 1 == blocks.size();
        for (std::size_t j = 0; j < blocks[i].size(); ++j) {
            if (j == 0)
                text += i == 0 ? (last ? "init---" : "init-+-") : (last ? "     `-" : "     |-");
            else
                text += last ? "       " : "     | ";
            text += blocks[i][j] + "\n";
        }
    }
    return text;
}

// The tree, spawned once for both suites and torn down when the test
// program ends.
ProcessTree& exampleTree() {
    static ProcessTree tree(printingExample());
    return tree;
}

pid_t pid(const std::string& key) { return exampleTree().pid(key); }
std::string rootOption() { return pidOption(exampleTree().topPid()); }

void expectOutput(const std::vector<std::string>& arguments, const std::string& expected,
                  const std::string& locale = "C") {
    std::vector<std::string> all = arguments;
    all.push_back(rootOption());
    ProgramResult result = runVindleInLocale(all, locale);
    EXPECT_EQ(result.out, expected) << "vindle with " << ::testing::PrintToString(arguments);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// The printing examples, which the printer gives the same in-process.
class PrintingExamples : public testing::TestWithParam<PrintingExample> {};

TEST_P(PrintingExamples, PrintTheTreeByteForByte) {
    const PrintingExample& example = GetParam();
    std::vector<std::string> arguments;
    std::string locale = "C";
    switch (example.drawing) {
        case ExampleDrawing::ascii:
            arguments.push_back("-A");
            break;
        case ExampleDrawing::vt100:
            arguments.push_back("-G");
            break;
        case ExampleDrawing::unicode:
            arguments.push_back("-U");
            locale = "C.UTF-8";
            break;
    }
    if (example.arguments) arguments.push_back("-a");
    if (!example.compact) arguments.push_back("-c");
    if (example.highlighted != nullptr)
        arguments.push_back("-H" + std::to_string(pid(example.highlighted)));
    expectOutput(arguments, example.output, locale);
}

INSTANTIATE_TEST_SUITE_P(Examples, PrintingExamples, testing::ValuesIn(printingExamples()),
                         [](const testing::TestParamInfo<PrintingExample>& test) {
                             return std::string(test.param.title);
                         });

// On a pipe, without a drawing option, the ASCII set: the example drawn
// with -A.
TEST(PrintingExampleTest, APipeWithoutADrawingOptionGetsAscii) {
    const auto& examples = printingExamples();
    const auto ascii = std::find_if(
        examples.begin(), examples.end(),
        [](const PrintingExample& example) { return std::string(example.title) == "Ascii"; });
    ASSERT_NE(ascii, examples.end());
    expectOutput({}, ascii->output);
}

TEST(PrintingExampleTest, UnicodeWithoutAUtf8LocaleFallsBackToVt100) {
    const std::string out = runVindleInLocale({"-U", rootOption()}, "C").out;
    EXPECT_EQ(linesOf(out).front(), "init" + drawn("qwq") + "cron");
}

TEST(PrintingExampleTest, NumericSortFollowsTheRealPids) {
    // Blocks of init's children, ordered by their pids (a group by its head,
    // the lowest pid of the three).
    const bool viFirst = pid(std::string(printingExampleShell) + "/vi") <
                         pid(std::string(printingExampleShell) + "/top");
    const std::string firstChild = viFirst ? "vi" : "top";
    const std::string secondChild = viFirst ? "top" : "vi";
    const pid_t getty = std::min({pid("init/getty#1"), pid("init/getty#2"), pid("init/getty#3")});
    std::vector<std::pair<pid_t, std::vector<std::string>>> blocks = {
        {pid("init/cron"), {"cron"}},
        {getty, {"3*[getty]"}},
        {pid("init/sshd"),
         {"sshd---sshd---sh-+-" + firstChild, "                 `-" + secondChild}},
        {pid("init/syslogd"), {"syslogd"}},
    };
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::vector<std::string>> ordered;
    for (auto& block : blocks) ordered.push_back(block.second);
    expectOutput({"-n"}, underInit(ordered));
}

TEST(PrintingExampleTest, PidsInEveryLabelAndNoFolding) {
    const std::string init = withPid("init", exampleTree().topPid());
    const std::string pad(init.size() + 1, ' ');
    std::vector<pid_t> gettys = {pid("init/getty#1"), pid("init/getty#2"), pid("init/getty#3")};
    std::sort(gettys.begin(), gettys.end());  // equal names stand in pid order
    const std::string chain = pad + "|-" + withPid("sshd", pid("init/sshd")) + "---" +
                              withPid("sshd", pid("init/sshd/sshd")) + "---" +
                              withPid("sh", pid(printingExampleShell)) + "-+-";
    std::string expected = init + "-+-" + withPid("cron", pid("init/cron")) + "\n";
    for (pid_t getty : gettys) expected += pad + "|-" + withPid("getty", getty) + "\n";
    expected += chain + withPid("top", pid(std::string(printingExampleShell) + "/top")) + "\n";
    expected += pad + "|" + std::string(chain.size() - 3 - pad.size(), ' ') + "`-" +
                withPid("vi", pid(std::string(printingExampleShell) + "/vi")) + "\n";
    expected += pad + "`-" + withPid("syslogd", pid("init/syslogd")) + "\n";
    expectOutput({"-p"}, expected);
}

TEST(PrintingExampleTest, TitlesInsteadOfNames) {
    const std::string chain = "     |-sshd---sshd: alice [priv]----sh-+-";
    expectOutput({"-t"},
                 "init-+-cron\n"
                 "     |-3*[getty]\n" +
                     chain + "top\n" + "     |" + std::string(chain.size() - 8, ' ') + "`-vi\n" +
                     "     `-syslogd\n");
}

TEST(PrintingExampleTest, AnInnerProcessPrintsAsTheTopOfItsTree) {
    std::vector<std::string> arguments = {pidOption(pid("init/sshd/sshd"))};
    ProgramResult result = runVindleInLocale(arguments);
    EXPECT_EQ(result.out,
              "sshd---sh-+-top\n"
              "          `-vi\n");
    EXPECT_EQ(result.status, 0);
    // A positional number selects the same way; the last selection decides.
    EXPECT_EQ(runVindleInLocale(
                  {pidOption(exampleTree().topPid()), std::to_string(pid("init/sshd/sshd"))})
                  .out,
              result.out);
}

}  // namespace
