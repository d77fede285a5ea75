// The built vindle where resources are scarce: few descriptors, little
// memory, a small stack. A run prints the whole tree, or ends with a message
// and status 1; never a tree with processes missing and status 0, never a
// signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/program/process_tree.h"
#include "support/program/run_program.h"
#include "support/program/sanitizer_build.h"
#include "support/system/pid_namespace.h"

namespace {

// Enough children that vindle reads the table on several threads, however
// few other processes run.
constexpr std::size_t leafCount = 1100;

// Arguments of one process: eight of 128 KiB (the most one may have).
std::vector<std::string> bigArguments() {
    std::vector<std::string> arguments{"big"};
    for (char fill = 'a'; fill < 'a' + 8; ++fill)
        arguments.push_back(std::string(128 * 1024 - 1, fill));
    return arguments;
}

// The top with the big process and the leaves below it.
ProcessPlan scarcePlan() {
    ProcessPlan top = ProcessTree::parse("scarce(big leaf*" + std::to_string(leafCount) + ")");
    top.at("scarce/big").process.arguments = bigArguments();
    return top;
}

class ScarceResourcesTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        space = new ChildPidNamespace();
        tree = new ProcessTree(scarcePlan());
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
        delete space;
        space = nullptr;
    }

    // Whether the runs read the suite's own table.
    static bool ownTable() { return space->unavailable().empty(); }

    static std::string pidOption() { return "--pid=" + std::to_string(tree->topPid()); }

    // Runs vindle in the POSIX locale with `limits`, on the suite's own
    // table where there is one.
    static ProgramResult vindle(const std::vector<std::string>& arguments,
                                std::vector<ResourceLimit> limits = {}) {
        ProgramOptions options{
            .environment = {"PATH=/usr/bin:/bin", "LC_ALL=C"},
            .replaceEnvironment = true,
            .privateProc = ownTable() ? std::optional<std::string>("") : std::nullopt,
            .limits = std::move(limits)};
        return runVindle(arguments, options);
    }

    // What an unlimited run prints.
    static std::string whole(const std::vector<std::string>& arguments) {
        ProgramResult result = vindle(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    }

    // The suite's table: its tree alone in a pid namespace with its /proc,
    // so that what a run needs, and how many runs a sweep takes, depend on
    // that tree alone. Without one, the runs that select the tree read the
    // machine's table, and those that read every tree are skipped.
    static ChildPidNamespace* space;
    static ProcessTree* tree;
};

ChildPidNamespace* ScarceResourcesTest::space = nullptr;

ProcessTree* ScarceResourcesTest::tree = nullptr;

// Whether `out` shows every leaf: folded into one line, or one line each
// (as with the arguments, where every process has its own line).
bool showsEveryLeaf(const std::string& out) {
    if (out.find(std::to_string(leafCount) + "*[leaf]") != std::string::npos) return true;
    std::size_t lines = 0;
    for (std::size_t at = out.find("-leaf\n"); at != std::string::npos;
         at = out.find("-leaf\n", at + 1))
        ++lines;
    return lines == leafCount;
}

// "" when `result` is the whole output `expected` with status 0, or a
// failure with status 1 and a message (`message` when one is given);
// otherwise what is wrong with it.
std::string wholeOrFailed(const ProgramResult& result, const std::string& expected,
                          const std::string& message = "") {
    if (!result.setupError.empty()) return "not started: " + result.setupError;
    if (result.status == 0)
        return result.out == expected ? ""
                                      : "status 0 with other output:\n" + result.out.substr(0, 400);
    if (result.status != 1) return "status " + std::to_string(result.status) + ": " + result.err;
    if (result.err.rfind("vindle: ", 0) != 0) return "status 1 without a message: " + result.err;
    if (!message.empty() && result.err != "vindle: " + message + "\n")
        return "status 1 with another message: " + result.err;
    return "";
}

TEST_F(ScarceResourcesTest, FewDescriptorsGiveTheWholeTreeOrAMessageBeforeAnyOutput) {
    // Standard input, output and error and the /proc directory take four
    // descriptors: with a fifth to spare the calling thread reads alone
    // whatever the reader threads could not; without, the run fails.
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{pidOption()}, {"-a", pidOption()}}) {
        const std::string expected = whole(options);
        ASSERT_TRUE(showsEveryLeaf(expected));
        for (int round = 0; round < 3; ++round) {
            for (unsigned long long descriptors : {4ull, 5ull, 6ull, 8ull, 12ull, 20ull}) {
                SCOPED_TRACE(testing::PrintToString(options) + " with " +
                             std::to_string(descriptors) + " descriptors");
                const ProgramResult result =
                    vindle(options, {{.resource = RLIMIT_NOFILE, .value = descriptors}});
                EXPECT_EQ(wholeOrFailed(result, expected), "");
                EXPECT_EQ(result.status, descriptors < 5 ? 1 : 0) << result.err;
                if (result.status == 1) {
                    EXPECT_EQ(result.out, "");
                    EXPECT_NE(result.err.find("Too many open files"), std::string::npos)
                        << result.err;
                }
            }
        }
    }
}

TEST_F(ScarceResourcesTest, LittleMemoryGivesTheWholeTreeOrAMessageNeverASignal) {
    if (!sanitizerRuntimeOf(vindlePath()).empty())
        GTEST_SKIP() << "a sanitizer build: no address-space limit applies";
    // The least address space in which vindle starts at all (the dynamic
    // loader fails below it with status 127), to 64 KiB.
    const auto starts = [](unsigned long long bytes) {
        const int status = vindle({"-V"}, {{.resource = RLIMIT_AS, .value = bytes}}).status;
        return status == 0 || status == 1;
    };
    unsigned long long low = 1 << 20;
    unsigned long long high = 256ull << 20;
    ASSERT_TRUE(starts(high));
    while (high - low > 64 * 1024) {
        const unsigned long long middle = low + (high - low) / 2;
        (starts(middle) ? high : low) = middle;
    }
    // From there up, until two runs in a row print everything: a run with
    // processes missing and status 0 shows as other output, an abort as a
    // signal. The first 512 KiB in fine steps: there the heap cannot even
    // be started, nor the C++ runtime's reserve for exceptions, and a
    // failure must still say that memory ran out. Then in steps of a
    // fraction of what a run takes.
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
             {pidOption()}, {"-a", pidOption()}, {"-a", "-t", "-u", pidOption()}}) {
        const std::string expected = whole(options);
        int failures = 0;
        int wholeInARow = 0;
        for (unsigned long long bytes = high; wholeInARow < 2 && bytes < high + (256ull << 20);
             bytes += bytes < high + 512 * 1024 ? 16 * 1024 : 256 * 1024) {
            SCOPED_TRACE(testing::PrintToString(options) + " in " + std::to_string(bytes) +
                         " bytes");
            const ProgramResult result = vindle(options, {{.resource = RLIMIT_AS, .value = bytes}});
            EXPECT_EQ(wholeOrFailed(result, expected, "out of memory"), "");
            wholeInARow = result.status == 0 ? wholeInARow + 1 : 0;
            failures += result.status == 1;
        }
        EXPECT_EQ(wholeInARow, 2) << "no limit in the sweep was enough";
        EXPECT_GT(failures, 0) << "the sweep never ran short";
    }
}

// The whole-table runs read the suite's own table alone, so that they take
// as long as that tree does on any machine.
TEST_F(ScarceResourcesTest, ASmallStackIsEnough) {
    if (!ownTable()) GTEST_SKIP() << space->unavailable();
    // 24 KiB, as `ulimit -s 24` sets it; reader threads get stacks of that
    // size too.
    const std::vector<ResourceLimit> smallStack{{.resource = RLIMIT_STACK, .value = 24 * 1024}};
    const ProgramResult unlimited = vindle({pidOption()});
    ASSERT_EQ(unlimited.status, 0) << diagnosis(unlimited);
    ASSERT_TRUE(showsEveryLeaf(unlimited.out));
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const ProgramResult selected = vindle({pidOption()}, smallStack);
        EXPECT_EQ(selected.status, 0) << diagnosis(selected);
        EXPECT_EQ(selected.out, unlimited.out);
        for (const std::vector<std::string>& options :
             std::vector<std::vector<std::string>>{{}, {"-a", "-t", "-u", "-n"}}) {
            const ProgramResult table = vindle(options, smallStack);
            EXPECT_EQ(table.status, 0) << testing::PrintToString(options) << diagnosis(table);
            EXPECT_TRUE(showsEveryLeaf(table.out));
        }
    }
}

// Reader threads cost a run little address space: where one thread reads
// the table within a limit, two do within 1 MiB more, however much above
// that the limit is. Memory that runs out on a reader thread is read again
// on one, and a thread takes a small stack, not RLIMIT_STACK's 8 MiB. The
// runs read a table of the test's own (see ASmallStackIsEnough) on the CPUs
// that taskset gives them.
TEST_F(ScarceResourcesTest, ReaderThreadsNeedLittleMoreMemoryThanOne) {
    if (!sanitizerRuntimeOf(vindlePath()).empty())
        GTEST_SKIP() << "a sanitizer build: no address-space limit applies";
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2) GTEST_SKIP() << "one CPU: vindle reads on one thread";
    if (!ownTable()) GTEST_SKIP() << space->unavailable();
    const std::string ownPid = pidOption();
    const auto run = [&](const char* cpus, unsigned long long bytes) {
        return runProgram("/usr/bin/taskset", {"-c", cpus, vindlePath(), ownPid},
                          {.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C"},
                           .replaceEnvironment = true,
                           .privateProc = "",
                           .limits = {{.resource = RLIMIT_AS, .value = bytes},
                                      {.resource = RLIMIT_STACK, .value = 8 << 20}}});
    };
    const ProgramResult unlimited = run("0,1", 1ull << 30);
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    ASSERT_TRUE(showsEveryLeaf(unlimited.out));
    // The least limit, to 64 KiB, in which one thread reads it all.
    unsigned long long low = 1 << 20;
    unsigned long long high = 256ull << 20;
    ASSERT_EQ(run("0", high).status, 0);
    while (high - low > 64 * 1024) {
        const unsigned long long middle = low + (high - low) / 2;
        (run("0", middle).status == 0 ? high : low) = middle;
    }
    // Every MiB from 1 to 12 above it, and in steps of 64 KiB around 8 MiB
    // above it: a reader thread with a stack as large as RLIMIT_STACK (set
    // to its usual 8 MiB here) would find no memory left there.
    std::vector<unsigned long long> limits;
    for (unsigned long long mib = 1; mib <= 12; ++mib) limits.push_back(high + (mib << 20));
    for (unsigned long long kib = 7 * 1024 + 768; kib < 8 * 1024 + 512; kib += 64)
        limits.push_back(high + kib * 1024);
    for (const unsigned long long bytes : limits) {
        SCOPED_TRACE(std::to_string(bytes - high) + " bytes above what one thread needs");
        const ProgramResult threaded = run("0,1", bytes);
        ASSERT_EQ(threaded.status, 0) << threaded.err;
        EXPECT_EQ(threaded.out, unlimited.out);
    }
}

}  // namespace
