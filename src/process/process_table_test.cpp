/*
 * Tests how a ProcessTable is built from in-memory snapshots: which records it keeps with and
 * without kernel processes, how each child is linked below its parent and listed in the parent's
 * indexes, and how bad links leave roots instead. Bad links here are cycles, self-parents, missing
 * parents and parents that started after their child. The helpers record() and parents() build the
 * inputs and flatten a table into a map from pid to parent pid. expectWellFormed checks the
 * linking invariants after each build. Highlight marking and lookup by pid are checked on the same
 * tables, including an empty one.
 */
#include "process/process_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "process/labeller.h"
#include "support/memory_records.h"
#include "support/unit/synthetic_forest.h"

namespace {

// A process without an argument vector; `kernel`: one of the kernel's own.
MemoryProcess record(pid_t pid, pid_t ppid, const char* name, uid_t uid = 0, bool kernel = false) {
    // Fields not named here keep MemoryProcess's defaults; the start-time test builds
    // MemoryProcess directly when it needs a start.
    return {.pid = pid, .ppid = ppid, .name = name, .uid = uid, .kernel = kernel};
}

// The three option sets the tests build with are the defaults, kernel processes shown, and
// children ordered by pid. Pid order is the only mode in which the pid-keyed index is checked.
const TableOptions plainTable{};
const TableOptions withKernel{.showKernel = true};
const TableOptions pidIndexed{.childOrder = ChildOrder::ByPid};

// Every pid in the table with its parent's pid (0 for none).
std::map<pid_t, pid_t> parents(ProcessTable& table) {
    // A root maps to 0, so a node whose parent has pid 0 looks like a parentless one here; tests
    // that must tell them apart compare parent pointers.
    std::map<pid_t, pid_t> result;
    for (ProcessNode& node : table) result[node.pid] = node.parent ? node.parent->pid : 0;
    return result;
}

// The invariants of a linked table: one parent at most, listed in both
// indexes of exactly that parent, and every chain of parents ends. `options`
// are those the table was made with.
void expectWellFormed(ProcessTable& table, const TableOptions& options) {
    const bool byPid = (options.childOrder == ChildOrder::ByPid);
    // Counts how many child lists name each node; exactly one index is counted per mode, so a
    // well-linked child ends at 1.
    std::map<const ProcessNode*, int> listed;
    for (ProcessNode& node : table) {
        // The pid-keyed index is made for pid order only.
        if (byPid) {
            // Both indexes must hold the same children, so their sizes match.
            EXPECT_EQ(table.childrenByPid(node).size(), node.childrenByName.size());
            for (ProcessNode* child : table.childrenByPid(node)) {
                EXPECT_EQ(child->parent, &node);
                ++listed[child];
            }
        }
        for (ProcessNode* child : node.childrenByName) {
            EXPECT_EQ(child->parent, &node);
            if (!byPid) ++listed[child];
        }
    }
    for (ProcessNode& node : table) {
        // A root must be listed in no index, and any other node only in its own parent's.
        EXPECT_EQ(listed[&node], node.parent != nullptr ? 1 : 0) << node.pid;
        EXPECT_NE(node.parent, &node);
        // Walks up at most size()+1 steps. Without a cycle the longest chain has size() nodes, for
        // example 3 for init, sh, cat in a 3-node table, so a count above size() can only come
        // from a loop.
        std::size_t steps = 0;
        for (const ProcessNode* up = &node; up != nullptr && steps <= table.size(); up = up->parent)
            ++steps;
        EXPECT_LE(steps, table.size()) << "cycle above " << node.pid;
    }
}

TEST(ProcessTableTest, LinksChildrenBelowTheirParents) {
    const MemoryRecords records({process(1, 0, "init"), process(5, 1, "sh")});
    ProcessTable table = tableOf(records);
    ASSERT_EQ(table.size(), 2u);
    ProcessNode* shell = table.find(5);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->parent, table.find(1));
}

TEST(ProcessTableTest, RetentionWithAndWithoutKernelProcesses) {
    // Parent pid 0 or less marks a kernel process on FreeBSD (init aside),
    // where the kernel's own processes all have it: the processes with it
    // here are no kernel processes on Linux, and on FreeBSD they are.
    const MemoryRecords records({
        record(1, 0, "init"),
        record(2, 0, "kthreadd", 0, true),
        record(3, 2, "kworker/0:0", 0, true),
        record(4, 2, "ksoftirqd/0", 0, true),
        record(40, 1, "kthread-child", 0, true),  // a kernel process elsewhere
        record(50, 1, "sshd"),
        record(51, 50, "bash"),
        record(60, 0, "orphan0"),  // parent pid 0, unmarked
        record(61, 60, "below0"),
        record(70, -1, "negative"),
    });
    // Only what the kernel marks is hidden: a user process with parent pid 0
    // (one entered into a pid namespace from outside) stays, with its
    // subtree. (FreeBSD's reader marks its parentless processes but init.)
    const std::map<pid_t, pid_t> unmarked = {{1, 0}, {50, 1}, {51, 50}, {60, 0}, {61, 60}, {70, 0}};
    // Without kernel processes, the kernel-marked 2, 3, 4 and 40 drop out, while 60 (parent pid 0)
    // and 70 (parent pid -1) stay as roots.
    ProcessTable shown = tableOf(records, plainTable);
    EXPECT_EQ(parents(shown), unmarked);
    expectWellFormed(shown, plainTable);

    const TableOptions& kernel = withKernel;
    // With kernel processes shown, every record stays; 70's parent pid -1 names no process, so it
    // is still a root.
    ProcessTable all = tableOf(records, kernel);
    EXPECT_EQ(parents(all), (std::map<pid_t, pid_t>{{1, 0},
                                                    {2, 0},
                                                    {3, 2},
                                                    {4, 2},
                                                    {40, 1},
                                                    {50, 1},
                                                    {51, 50},
                                                    {60, 0},
                                                    {61, 60},
                                                    {70, 0}}));
    expectWellFormed(all, kernel);
}

TEST(ProcessTableTest, ProcessEnteredIntoAPidNamespaceIsARootWithItsSubtree) {
    // The view from inside a pid namespace: its init and a shell entered from
    // outside both have parent pid 0; the shell's children hang below it.
    const MemoryRecords records({record(1, 0, "sleep"), record(7, 0, "sh", 1000),
                                 record(9, 7, "sleep", 1000), record(10, 9, "cat", 1000),
                                 record(8, 1, "sh")});
    // The result must not depend on showing kernel processes, since none of these records is
    // marked.
    for (const TableOptions& options : {plainTable, withKernel}) {
        ProcessTable table = tableOf(records, options);
        EXPECT_EQ(parents(table), (std::map<pid_t, pid_t>{{1, 0}, {7, 0}, {8, 1}, {9, 7}, {10, 9}}))
            << "with kernel processes: " << options.showKernel;
        expectWellFormed(table, options);
    }
}

TEST(ProcessTableTest, KernelOwnProcessWithPidZeroAdoptsItsChildrenButNotItself) {
    const TableOptions& kernel = withKernel;
    const MemoryRecords records({record(1, 0, "init"), record(0, 0, "kernel", 0, true),
                                 record(2, 0, "kthreadd", 0, true), record(9, 1, "sh")});
    ProcessTable table = tableOf(records, kernel);
    // In this map 0 means both "parent is pid 0" and "no parent", so the checks below compare
    // pointers: 0 is a root, and init and kthreadd, both with parent pid 0, hang below it.
    EXPECT_EQ(parents(table), (std::map<pid_t, pid_t>{{0, 0}, {1, 0}, {2, 0}, {9, 1}}));
    EXPECT_EQ(table.find(1)->parent, table.find(0));
    EXPECT_EQ(table.find(2)->parent, table.find(0));
    EXPECT_EQ(table.find(0)->parent, nullptr);
    expectWellFormed(table, kernel);
}

TEST(ProcessTableTest, EqualNamesStandInPidOrderWhateverTheSnapshotOrder) {
    const std::vector<MemoryProcess> records = {
        record(1, 0, "init"),     record(30, 1, "getty"), record(12, 1, "getty"),
        record(44, 1, "cron"),    record(5, 1, "getty"),  record(20, 1, "gett"),
        record(21, 1, "getty-x"), record(22, 1, "Getty"), record(23, 1, "")};
    // The expected name order compares bytes. It runs "" first, then "Getty" (an upper-case letter
    // sorts before lower case), "cron", then "gett" before its extension "getty". The three
    // "getty" follow in pid order 5, 12, 30, and "getty-x" comes last.
    const std::vector<pid_t> byName = {23, 22, 44, 20, 5, 12, 30, 21};
    const std::vector<pid_t> byPid = {5, 12, 20, 21, 22, 23, 30, 44};
    std::mt19937 random(2024);
    // Round 0 keeps the listed order, round 1 reverses it and the rest shuffle it with a
    // fixed-seed generator, so a failing round repeats.
    for (int round = 0; round < 60; ++round) {
        std::vector<MemoryProcess> order = records;
        if (round == 1) std::reverse(order.begin(), order.end());
        if (round > 1) std::shuffle(order.begin(), order.end(), random);
        const MemoryRecords snapshot(order);
        ProcessTable table = tableOf(snapshot, pidIndexed);  // the pid-keyed index too
        ProcessNode* init = table.find(1);
        std::vector<pid_t> names;
        for (ProcessNode* child : init->childrenByName) names.push_back(child->pid);
        std::vector<pid_t> pids;
        for (ProcessNode* child : table.childrenByPid(*init)) pids.push_back(child->pid);
        ASSERT_EQ(names, byName) << "round " << round;
        ASSERT_EQ(pids, byPid) << "round " << round;
    }
}

TEST(ProcessTableTest, NamesCompareAsUnsignedBytes) {
    // In C.UTF-8 "é" stays two bytes above 0x7f and must sort after "z".
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const MemoryRecords records({record(1, 0, "init"), record(2, 1, "\xc3\xa9t\xc3\xa9"),
                                 record(3, 1, "z"), record(4, 1, "a")});
    ProcessTable table = tableOf(records);
    // Restored before the checks so later tests run in the earlier locale; the names were already
    // ordered while the table was built.
    std::setlocale(LC_CTYPE, previous.c_str());
    std::vector<std::string> names;
    for (ProcessNode* child : table.find(1)->childrenByName) names.emplace_back(child->name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "z", "\xc3\xa9t\xc3\xa9"}));
}

TEST(ProcessTableTest, EqualPidsKeepSnapshotOrderAndLookupFindsTheFirst) {
    // Three records share pid 7, and the first of them comes before init in the snapshot.
    const MemoryRecords records({record(7, 1, "first-of-7"), record(1, 0, "init"),
                                 record(7, 1, "second-of-7"), record(3, 1, "x"),
                                 record(7, 1, "third-of-7")});
    ProcessTable table = tableOf(records);
    std::vector<std::string> order;
    for (ProcessNode& node : table) order.push_back(std::string(node.name()));
    // Iteration runs in pid order, and the three 7s keep their snapshot order among themselves.
    EXPECT_EQ(order,
              (std::vector<std::string>{"init", "x", "first-of-7", "second-of-7", "third-of-7"}));
    EXPECT_EQ(table.find(7)->name(), "first-of-7");
    EXPECT_EQ(table.find(8), nullptr);
    // No record has pid 0, so the lookup finds nothing even though 0 is init's parent pid.
    EXPECT_EQ(table.find(0), nullptr);
}

TEST(ProcessTableTest, HighlightMarksExactlyTheChainOfAncestors) {
    const MemoryRecords records({record(1, 0, "init"), record(10, 1, "a"), record(11, 10, "b"),
                                 record(12, 11, "c"), record(13, 10, "d"), record(20, 1, "e"),
                                 record(30, 999, "f"), record(31, 30, "g")});
    struct Case {
        bool highlight;
        pid_t pid;
        std::set<pid_t> marked;
    };
    // 31's parent 30 names 999, which is not in the table, so marking stops at 30. An unknown pid
    // marks nothing, and the unhighlighted case checks that nothing is marked unless asked.
    const Case cases[] = {
        {true, 11, {1, 10, 11}}, {true, 1, {1}},  {true, 31, {30, 31}},
        {true, 4242, {}},        {false, 11, {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh table, because marks set by one case would stay on the nodes.
        ProcessTable table = tableOf(records);
        if (c.highlight) table.markHighlight(c.pid);
        std::set<pid_t> marked;
        for (ProcessNode& node : table)
            if (node.highlight) marked.insert(node.pid);
        EXPECT_EQ(marked, c.marked) << "pid " << c.pid;
    }
}

TEST(ProcessTableTest, CyclesSelfParentsAndMissingParentsLeaveRoots) {
    struct Case {
        const char* what;
        std::vector<MemoryProcess> records;
        std::map<pid_t, pid_t> parents;
    };
    // In each cycle, the member left as a root is the cycle's highest pid (7, 5, 8) and every
    // other member keeps its link. Processes below a cycle, like 9 and 10, keep theirs too.
    const Case cases[] = {
        {"two records naming each other",
         {record(7, 5, "b"), record(5, 7, "a"), record(9, 5, "c")},
         {{5, 7}, {7, 0}, {9, 5}}},
        {"a cycle of three below nothing",
         {record(3, 5, "x"), record(4, 3, "y"), record(5, 4, "z")},
         {{3, 5}, {4, 3}, {5, 0}}},
        {"a cycle hanging off a real tree",
         {record(1, 0, "init"), record(6, 8, "p"), record(8, 6, "q"), record(10, 6, "r")},
         {{1, 0}, {6, 8}, {8, 0}, {10, 6}}},
        {"self-parent",
         {record(1, 0, "init"), record(8, 8, "self"), record(9, 8, "child")},
         {{1, 0}, {8, 0}, {9, 8}}},
        {"missing parent",
         {record(1, 0, "init"), record(20, 999, "lost"), record(21, 20, "below")},
         {{1, 0}, {20, 0}, {21, 20}}},
    };
    for (const Case& c : cases) {
        const MemoryRecords records(c.records);
        ProcessTable table = tableOf(records);
        EXPECT_EQ(parents(table), c.parents) << c.what;
        expectWellFormed(table, plainTable);
        // Marking from any node ends.
        for (ProcessNode& node : table) table.markHighlight(node.pid);
    }
}

TEST(ProcessTableTest, AParentThatStartedAfterItsChildIsNotItsParent) {
    // The first 20 ended, and its pid went to a process that started
    // later: 21, orphaned, is a root rather than the newcomer's child. A
    // parent that started in the same clock tick as its child, or when
    // either start is unknown, is taken at its word.
    const auto started = [](pid_t pid, pid_t ppid, const char* name,
                            std::optional<std::uint64_t> start) {
        return MemoryProcess{.pid = pid, .ppid = ppid, .name = name, .start = start};
    };
    const MemoryRecords records({
        started(1, 0, "init", 5),
        started(20, 1, "newcomer", 9000),
        started(21, 20, "orphan", 500),
        started(22, 21, "grandchild", 501),
        started(30, 1, "parent", 700),
        started(31, 30, "same tick", 700),
        started(32, 30, "later", 701),
        started(40, 1, "unknown", std::nullopt),
        started(41, 40, "child", 10),
        started(50, 1, "known", 800),
        started(51, 50, "unknown child", std::nullopt),
    });
    // 21 started at 500, before its recorded parent 20 at 9000, so 21 becomes a root. 22 (at 501)
    // stays below 21, 31 (at 30's own 700) stays below 30, and 41 and 51, each with one start
    // unknown, keep their links.
    ProcessTable table = tableOf(records);
    expectWellFormed(table, plainTable);
    EXPECT_EQ(parents(table), (std::map<pid_t, pid_t>{{1, 0},
                                                      {20, 1},
                                                      {21, 0},
                                                      {22, 21},
                                                      {30, 1},
                                                      {31, 30},
                                                      {32, 30},
                                                      {40, 1},
                                                      {41, 40},
                                                      {50, 1},
                                                      {51, 50}}));
}

TEST(ProcessTableTest, CycleThroughTheSnapshotPrintsEveryProcessOnce) {
    const MemoryRecords records(
        {record(1, 0, "init"), record(300, 301, "reused"), record(301, 300, "freed")});
    ProcessTable table = tableOf(records);
    // Highlighting 300 climbs to its parent 301, the cycle member left as a root, and stops there.
    table.markHighlight(300);
    EXPECT_EQ(parents(table), (std::map<pid_t, pid_t>{{1, 0}, {300, 301}, {301, 0}}));
    EXPECT_TRUE(table.find(300)->highlight);
    EXPECT_TRUE(table.find(301)->highlight);
    expectWellFormed(table, plainTable);
}

TEST(ProcessTableTest, EmptyNameAndZombieWithEmptyCommandLineAreOrdinaryChildren) {
    MemoryRecords records({process(1, 0, "init"), process(5, 1, "shell", {"sh"}),
                           process(6, 5, "", {"nameless"}),
                           record(7, 5, "defunct")});  // a zombie: no argument vector
    ProcessTable table = tableOf(records);
    EXPECT_EQ(parents(table), (std::map<pid_t, pid_t>{{1, 0}, {5, 1}, {6, 5}, {7, 5}}));
    ProcessNode* shell = table.find(5);
    ASSERT_EQ(shell->childrenByName.size(), 2u);
    // The empty name sorts before "defunct", so nameless 6 is the first of shell's two children.
    EXPECT_EQ((*shell->childrenByName.begin())->name(), "");  // the empty name sorts first
    EXPECT_EQ(*shell->childrenByName.begin(), table.find(6));
    // The labeller reads the snapshot's argument vectors. It labels 6 by its argument vector
    // rather than its empty name, and labels 7, which has none, by its name.
    Labeller labeller(LabelOptions{.titles = true}, records.arguments(), Roots{});
    EXPECT_EQ(labeller.label(*table.find(6)).text, "nameless");
    EXPECT_EQ(labeller.label(*table.find(7)).text, "defunct");
    expectWellFormed(table, plainTable);
}

TEST(ProcessTableTest, EmptySnapshotGivesAnEmptyTable) {
    const MemoryRecords records;
    ProcessTable table = tableOf(records);
    // Marking a pid in an empty table must change nothing and must not fail.
    table.markHighlight(1);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(1), nullptr);
}

}  // namespace
