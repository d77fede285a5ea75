// A process whose argument text cannot be read: its memory-map lock is
// held by a read of its memory that waits on a FUSE server that never
// answers, and a writer queues behind it. vindle gives the read up, shows
// the process without its arguments, marked, and ends while the lock is
// still held.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/lines.h"
#include "support/program/background_program.h"
#include "support/program/run_program.h"
#include "support/program/scratch_directory.h"

namespace {

// Whether a thread of `pid` waits in the kernel (state D): the writer that
// queues for the lock does for as long as the stall holds.
bool stallHolds(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && text.compare(close + 2, 1, "D") == 0) return true;
    }
    return false;
}

TEST(ArgumentWait, AStalledArgumentReadIsGivenUpAndMarked) {
    const ScratchDirectory mountPoint;
    BackgroundProgram stall(toolPath("mmap_lock_stall"), {mountPoint.path.string()});
    const std::optional<std::string> line = stall.readLine();
    ASSERT_TRUE(line.has_value()) << "mmap_lock_stall said nothing";
    if (line->rfind("unavailable: ", 0) == 0) GTEST_SKIP() << *line;
    ASSERT_EQ(line->rfind("ready ", 0), 0u) << *line;
    const std::string pid = line->substr(6);
    // Without a bound the run waits as long as the stall holds: until the
    // test kills it. The bound here is for such a run, not a measure.
    struct Case {
        std::vector<std::string> options;
        std::string firstLine;
    };
    const Case cases[] = {
        {{"-a"}, "mmap_lock_stall ..."},
        {{"-t"}, "mmap_lock_stall...-"},
        {{"-t", "-p"}, "mmap_lock_stall...(" + pid + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> arguments = c.options;
        arguments.push_back("--pid=" + pid);
        const ProgramResult result = runVindle(arguments, {.timeoutSeconds = 30});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::vector<std::string> lines = linesOf(result.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().substr(0, c.firstLine.size()), c.firstLine) << result.out;
        EXPECT_TRUE(stallHolds(std::stoi(pid))) << "the stall ended before vindle did";
    }
}

}  // namespace
