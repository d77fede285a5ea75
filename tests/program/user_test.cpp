// Users on real trees: where -u shows the user, and user mode, which starts
// a tree at each topmost process of the user.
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
#include "support/system/pid_namespace.h"

namespace {

std::string userName(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

// Users: these need root to give processes other user ids.
class UserTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!ProcessTree::canSwitchUsers())
            GTEST_SKIP() << "giving processes other users needs root";
    }
};

TEST_F(UserTest, UidChangesShowTheUserWhereItChanges) {
    // sh and its children run as nobody; in pid mode the top shows its user
    // only when it differs from its (unprinted) parent's.
    ProcessPlan plan = printingExample();
    plan.at(printingExampleShell).uid = 65534;
    ProcessTree tree(plan);
    const std::string nobody = userName(65534);
    const std::string chain = "     |-sshd---sshd---sh(" + nobody + ")-+-";
    ProgramResult result = runVindleInLocale({"-u", pidOption(tree.topPid())});
    EXPECT_EQ(result.out,
              "init-+-cron\n"
              "     |-3*[getty]\n" +
                  chain + "top\n" + "     |" + std::string(chain.size() - 8, ' ') + "`-vi\n" +
                  "     `-syslogd\n");

    ProcessTree other(ProcessPlan{.process = {.name = "init"},
                                  .uid = 65534,
                                  .children = {{.process = {.name = "sshd"}, .uid = 0}}});
    EXPECT_EQ(runVindleInLocale({"-u", pidOption(other.topPid())}).out,
              "init(" + nobody + ")---sshd(" + userName(0) + ")\n");
}

// The table is the test's own: the tree alone in a pid namespace with its
// /proc, its top the namespace's init (pid 1), so that the whole output is
// known whatever else the user runs on the machine.
TEST_F(UserTest, UserModeStartsATreeAtEachTopmostProcessOfTheUser) {
    const ChildPidNamespace space;
    if (!space.unavailable().empty()) GTEST_SKIP() << space.unavailable();
    ProcessPlan plan{
        .process = {.name = "init"},
        .children = {{.process = {.name = "first"},
                      .uid = 65534,
                      .children = {{.process = {.name = "other"},
                                    .uid = 1,
                                    .children = {{.process = {.name = "below"}, .uid = 65534}}}}},
                     {.process = {.name = "sh"},
                      .children = {{.process = {.name = "second"}, .uid = 65534}}}}};
    const ProcessTree tree(plan);
    ASSERT_EQ(tree.topPid(), 1) << "the tree's top is not the init of its pid namespace";
    const std::string nobody = userName(65534);
    const auto run = [](const std::vector<std::string>& arguments) {
        return runVindle(arguments, {.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C"},
                                     .replaceEnvironment = true,
                                     .privateProc = ""});
    };
    // The process below another user's starts no tree of its own; vindle,
    // root's, none at all.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--user=" + nobody}, {nobody}, {"--pid=1", nobody}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.status, 0) << diagnosis(result);
        EXPECT_EQ(result.out, "first---other---below\nsecond\n");
    }
    // The roots of user mode never show their user; the rest where it changes.
    const ProgramResult decorated = run({"-u", "--user=" + nobody});
    EXPECT_EQ(decorated.status, 0) << diagnosis(decorated);
    EXPECT_EQ(decorated.out,
              "first---other(" + userName(1) + ")---below(" + nobody + ")\nsecond\n");
}

}  // namespace
