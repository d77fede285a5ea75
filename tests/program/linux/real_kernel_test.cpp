// The process model on the live kernel: a tree spawned by the test is found
// in a real snapshot as it was built, and kernel threads stay out unless
// asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process_source.h"
#include "process/process_table.h"
#include "support/lines.h"
#include "support/proc_fixture.h"
#include "support/program/process_tree.h"
#include "support/program/run_program.h"
#include "support/system/kernel_threads.h"

namespace {

std::vector<std::string> argumentsOf(SourceHandle& source, ProcessNode& node) {
    std::vector<std::string> words;
    const ArgumentVector read = readArguments(source, node.pid, ArgumentExtent::all);
    for (WordReader reader(read.text); !reader.done();) words.emplace_back(reader.next());
    return words;
}

class RealKernelTest : public testing::Test {
  protected:
    // A snapshot of the live process table through a source of its own,
    // kept open as long as the test.
    ProcessTable takeSnapshot(const OptionWords& words) {
        sources.push_back(openProcessSource());
        return snapshotForest(*sources.back(), words);
    }

    std::vector<ProcessSource> sources;
};

TEST_F(RealKernelTest, SpawnedTreeIsFoundWithItsParentsNamesArgumentsAndUsers) {
    std::vector<std::string> big{"rk-big"};
    for (char fill = 'a'; fill < 'a' + 8; ++fill) big.push_back(std::string(128 * 1024 - 1, fill));
    const bool otherUser = ProcessTree::canSwitchUsers();
    ProcessPlan top{
        .process = {.name = "rk-top",
                    .arguments = {"/usr/sbin/rk-top", "--flag", "", "with space", ""}},
        .children = {
            {.process = {.name = "rk-titled", .arguments = {"rk-titled", "--some-long-option=1"}},
             .title = "rk-titled: busy"},
            {.process = {.name = "rk-user"},
             .uid = otherUser ? std::optional<uid_t>(65534) : std::nullopt,
             .children = {{.process = {.name = "rk-inherit"}},
                          {.process = {.name = "rk-big", .arguments = big}}}},
            {.process = {.name = "odd) (\nname\\"}, .label = "odd"},
            {.process = {.name = "rk-zombie"}, .zombie = true},
        }};
    ProcessTree tree(top);

    ProcessTable table = takeSnapshot({});
    auto node = [&](const char* key) {
        ProcessNode* found = table.find(tree.pid(key));
        EXPECT_NE(found, nullptr) << key;
        return found;
    };
    ProcessNode* topNode = node("rk-top");
    ProcessNode* titled = node("rk-top/rk-titled");
    ProcessNode* user = node("rk-top/rk-user");
    ProcessNode* inherit = node("rk-top/rk-user/rk-inherit");
    ProcessNode* bigNode = node("rk-top/rk-user/rk-big");
    ProcessNode* odd = node("odd");
    ProcessNode* zombie = node("rk-top/rk-zombie");
    ASSERT_FALSE(HasFailure());

    ASSERT_NE(topNode->parent, nullptr);
    EXPECT_EQ(topNode->parent->pid, getpid());
    for (ProcessNode* child : {titled, user, odd, zombie}) EXPECT_EQ(child->parent, topNode);
    EXPECT_EQ(inherit->parent, user);
    EXPECT_EQ(bigNode->parent, user);
    EXPECT_EQ(topNode->childrenByName.size(), 4u);
    EXPECT_EQ(user->childrenByName.size(), 2u);

    EXPECT_EQ(topNode->name(), "rk-top");
    EXPECT_EQ(odd->name(), "odd) (\\012name\\");
    EXPECT_EQ(zombie->name(), "rk-zombie");

    // An empty argument between others shows; one at the end cannot be told
    // from the padding of a title, and does not.
    SourceHandle& source = *sources.back();
    EXPECT_EQ(argumentsOf(source, *topNode),
              (std::vector<std::string>{"/usr/sbin/rk-top", "--flag", "", "with space"}));
    EXPECT_EQ(argumentsOf(source, *titled), (std::vector<std::string>{"rk-titled: busy"}));
    EXPECT_EQ(argumentsOf(source, *bigNode), big);
    EXPECT_EQ(argumentsOf(source, *inherit), (std::vector<std::string>{"rk-inherit"}));
    EXPECT_TRUE(argumentsOf(source, *zombie).empty());

    // The records as read: from stat without the uid, and with it (as -u
    // reads them) from status, where the name is in the kernel's escapes,
    // decoded to the same raw bytes.
    const ProcessSnapshot fromStat = readProcesses(source, {.realUid = false});
    const ProcessSnapshot fromStatus = readProcesses(source, {.realUid = true});
    const auto record = [&](const ProcessSnapshot& snapshot, const char* key) {
        const pid_t pid = tree.pid(key);
        for (const ProcessRecord& each : snapshot.records)
            if (each.pid == pid) return each;
        ADD_FAILURE() << key << " missing";
        return ProcessRecord{};
    };
    for (const char* key :
         {"rk-top", "rk-top/rk-titled", "rk-top/rk-user", "rk-top/rk-user/rk-inherit",
          "rk-top/rk-user/rk-big", "odd", "rk-top/rk-zombie"}) {
        EXPECT_FALSE(record(fromStat, key).kernel) << key;
        EXPECT_EQ(record(fromStat, key).shown.realUid(), std::nullopt) << key;
        EXPECT_TRUE(record(fromStat, key).start()) << key;
    }
    EXPECT_STREQ(record(fromStat, "odd").name, "odd) (\nname\\");
    const uid_t own = getuid();
    const uid_t other = otherUser ? 65534 : own;
    EXPECT_EQ(record(fromStatus, "rk-top").shown.realUid(), own);
    EXPECT_EQ(record(fromStatus, "rk-top/rk-titled").shown.realUid(), own);
    EXPECT_EQ(record(fromStatus, "rk-top/rk-user").shown.realUid(), other);
    EXPECT_EQ(record(fromStatus, "rk-top/rk-user/rk-inherit").shown.realUid(), other);
    EXPECT_EQ(record(fromStatus, "rk-top/rk-user/rk-big").shown.realUid(), other);
    EXPECT_STREQ(record(fromStatus, "odd").name, "odd) (\nname\\");
    EXPECT_EQ(record(fromStatus, "rk-top/rk-user").ppid, topNode->pid);

    // The table keeps the user of each process when -u asks for it.
    ProcessTable uids = takeSnapshot({"-u"});
    ASSERT_NE(uids.find(tree.pid("rk-top/rk-user")), nullptr);
    EXPECT_EQ(uids.find(tree.pid("rk-top/rk-user"))->shown.realUid(), other);
    EXPECT_EQ(topNode->shown.realUid(), std::nullopt) << "read without the uid";
}

TEST_F(RealKernelTest, HighlightRunsFromASpawnedProcessUpThroughTheTest) {
    ProcessTree tree("rk-top(rk-a(rk-leaf) rk-b)");
    ProcessTable table = takeSnapshot({"-H" + std::to_string(tree.pid("rk-top/rk-a/rk-leaf"))});
    std::set<pid_t> expected;
    for (ProcessNode* up = table.find(getpid()); up != nullptr; up = up->parent)
        expected.insert(up->pid);
    expected.insert({tree.pid("rk-top"), tree.pid("rk-top/rk-a"), tree.pid("rk-top/rk-a/rk-leaf")});
    std::set<pid_t> marked;
    for (ProcessNode& node : table)
        if (node.highlight) marked.insert(node.pid);
    EXPECT_EQ(marked, expected);
    EXPECT_FALSE(table.find(tree.pid("rk-top/rk-b"))->highlight);
}

TEST_F(RealKernelTest, KernelThreadsAreRetainedOnlyWhenAskedFor) {
    const std::set<pid_t> before = kernelThreads();
    if (before.empty()) GTEST_SKIP() << "no kernel threads visible in /proc";

    ProcessTable table = takeSnapshot({});
    ProcessTable all = takeSnapshot({"-k"});
    // Only kernel threads that lived through both snapshots count: the pid
    // of one that ended meanwhile may already belong to another process.
    std::set<pid_t> steady;
    for (pid_t pid : kernelThreads())
        if (before.count(pid) != 0) steady.insert(pid);

    for (ProcessNode& node : table) {
        EXPECT_EQ(steady.count(node.pid), 0u) << node.name();
    }
    EXPECT_NE(table.find(1), nullptr);
    EXPECT_NE(table.find(getpid()), nullptr);

    for (pid_t pid : steady) {
        ProcessNode* node = all.find(pid);
        ASSERT_NE(node, nullptr) << "kernel thread " << pid << " missing with -k";
    }
    if (ProcessNode* kthreadd = all.find(2); kthreadd != nullptr && steady.count(2) != 0) {
        EXPECT_EQ(kthreadd->parent, nullptr);
        EXPECT_FALSE(kthreadd->childrenByName.empty());
    }
}

}  // namespace
