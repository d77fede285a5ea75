// vindle on a /proc whose entries it may not read: a fixture directory with
// entries closed to the user it runs as, and a /proc of the test's own
// mounted with hidepid.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run.h"
#include "render/line_writer.h"
#include "support/lines.h"
#include "support/memory_stream.h"
#include "support/options_of.h"
#include "support/proc_fixture.h"
#include "support/program/process_tree.h"
#include "support/program/run_program.h"
#include "support/system/pid_namespace.h"

namespace {

constexpr uid_t nobodyUid = 65534;

// A forked child that takes on the user nobody and the group nogroup; the
// parent reports how the child ended.
template <typename Body>
int exitStatusAsNobody(Body body) {
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobodyUid) != 0 || setuid(nobodyUid) != 0)
            _exit(125);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(UnreadableProcTest, TheSnapshotSkipsEntriesItMayNotRead) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take on another user";
    ProcFixture proc;
    proc.add({.pid = 1, .ppid = 0, .name = "init", .arguments = {"init"}});
    proc.add({.pid = 20, .ppid = 1, .name = "hidden", .arguments = {"secret"}});
    proc.add({.pid = 21, .ppid = 1, .name = "private", .arguments = {"secret"}});
    proc.add({.pid = 22, .ppid = 21, .name = "shown", .arguments = {"shown", "visible"}});
    proc.add({.pid = 23, .ppid = 1, .name = "quiet", .arguments = {"secret"}});
    // Readable by nobody: the tree's directories and every file but these.
    std::filesystem::permissions(proc.root(), std::filesystem::perms::all);
    chmod((proc.root() + "/20").c_str(), 0700);         // the whole entry
    chmod((proc.root() + "/21/status").c_str(), 0600);  // the record, from either source
    chmod((proc.root() + "/21/stat").c_str(), 0600);
    chmod((proc.root() + "/23/cmdline").c_str(), 0600);  // only the arguments

    int status = exitStatusAsNobody([&] {
        ProcessTable table = proc.snapshot({"-a"});
        MemoryStream memory;
        const RunOptions options = optionsOf({"-a"});
        LineWriter writer({}, options.output, memory.stream());
        printForest(table, writer, proc.lastSource(), options);
        const std::string printed = memory.text();
        // 20 and 21 are left out, so 22 has no parent and is a root of its
        // own; 23 shows no arguments.
        std::vector<std::string> lines = linesOf(printed);
        const bool right = printed.find("secret") == std::string::npos &&
                           printed.find("hidden") == std::string::npos &&
                           printed.find("private") == std::string::npos && lines.size() == 3 &&
                           lines[0] == "init" && lines[1].ends_with("quiet") &&
                           lines[2] == "shown visible";
        if (!right) std::fprintf(stderr, "printed:\n%s", printed.c_str());
        return right ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// Runs vindle as nobody on a /proc of its own, mounted with `procOptions`:
// with "hidepid=1" other users' entries are listed but cannot be read.
ProgramResult runAsNobody(const std::vector<std::string>& arguments, const char* procOptions) {
    return runVindle(arguments, {.user = nobodyUid, .privateProc = procOptions});
}

// The table is the test's own: a tree of root's with one process of
// nobody's in it, alone in a pid namespace with its /proc, so that what the
// runs read does not depend on what else the machine runs.
TEST(UnreadableProcTest, TheProgramCopesWithEntriesItMayNotRead) {
    ChildPidNamespace space;
    if (!space.unavailable().empty()) GTEST_SKIP() << space.unavailable();
    ProcessPlan top = ProcessTree::parse("unreadable(roots(nobodys) other)");
    top.at("unreadable/roots/nobodys").uid = nobodyUid;
    top.at("unreadable/roots/nobodys").process.arguments = {"nobodys", "own", "words"};
    const ProcessTree own(top);
    const std::vector<std::string> arguments{"-a", "-t", "-u", "-p"};
    ProgramResult plain = runAsNobody(arguments, "");
    ASSERT_EQ(plain.status, 0) << diagnosis(plain);
    EXPECT_EQ(plain.err, "");
    // Every process can be read: the tree whole, and vindle beside it.
    const auto pidOf = [&](const char* path) { return std::to_string(own.pid(path)); };
    const std::string nobodysLine =
        "nobodys," + pidOf("unreadable/roots/nobodys") + ",nobody own words";
    const std::string vindleEnd = ",nobody -a -t -u -p";
    const std::vector<std::string> plainLines = linesOf(plain.out);
    ASSERT_EQ(plainLines.size(), 5u) << plain.out;
    EXPECT_EQ(std::vector<std::string>(plainLines.begin(), plainLines.begin() + 4),
              (std::vector<std::string>{
                  "unreadable," + pidOf("unreadable"), "  |-other," + pidOf("unreadable/other"),
                  "  `-roots," + pidOf("unreadable/roots"), "      `-" + nobodysLine}))
        << plain.out;
    EXPECT_EQ(plainLines[4].rfind(vindlePath() + ",", 0), 0u) << plain.out;
    EXPECT_TRUE(plainLines[4].ends_with(vindleEnd)) << plain.out;

    ProgramResult hidden = runAsNobody(arguments, "hidepid=1");
    ASSERT_EQ(hidden.status, 0) << diagnosis(hidden);
    EXPECT_EQ(hidden.err, "");
    // Only nobody's own processes can be read: each a root since its parent
    // cannot be read, with its user shown; nothing of root's.
    const std::vector<std::string> hiddenLines = linesOf(hidden.out);
    ASSERT_EQ(hiddenLines.size(), 2u) << hidden.out;
    EXPECT_EQ(hiddenLines[0], nobodysLine) << hidden.out;
    EXPECT_EQ(hiddenLines[1].rfind(vindlePath() + ",", 0), 0u) << hidden.out;
    EXPECT_TRUE(hiddenLines[1].ends_with(vindleEnd)) << hidden.out;
}

}  // namespace
