#include "process/root_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "support/unit/synthetic_forest.h"

namespace {

// init (uid 0) with: zz (uid 7) -> bb (uid 8) -> cc (uid 7); dd (uid 0) ->
// aa (uid 7); and mm (uid 7) and zz (uid 0), whose parent is not in the
// table.
MemoryRecords forestOfUsers() {
    MemoryRecords made;
    made.add(1, 0, "init", 0);
    made.add(10, 1, "zz", 7);
    made.add(11, 10, "bb", 8);
    made.add(12, 11, "cc", 7);
    made.add(13, 1, "dd", 0);
    made.add(14, 13, "aa", 7);
    made.add(16, 999, "zz", 0);
    made.add(15, 999, "mm", 7);
    return made;
}

std::vector<pid_t> pidsOf(const RootSet& roots) {
    std::vector<pid_t> pids;
    for (const ProcessNode* node : roots) pids.push_back(node->pid);
    return pids;
}

std::vector<pid_t> flaggedRoots(ProcessTable& table) {
    std::vector<pid_t> pids;
    for (ProcessNode& node : table)
        if (node.root) pids.push_back(node.pid);
    return pids;
}

TEST(RootChoiceTest, EachModeChoosesItsRootsInNameOrder) {
    struct Case {
        const char* mode;
        Selection selection;
        std::vector<pid_t> byName;   // the roots, in name order
        std::vector<pid_t> flagged;  // every node with the root flag, in pid order
        pid_t selected;              // 0: none
    };
    const Case cases[] = {
        {"all trees", {}, {1, 15, 16}, {1, 15, 16}, 0},
        // Any ancestor of the user's, not only the parent, keeps a process
        // from being a root.
        {"user", TreesOfUid{7}, {14, 15, 10}, {10, 14, 15}, 0},
        {"user without processes", TreesOfUid{4242}, {}, {}, 0},
        {"pid", TreeBelowPid{11}, {}, {}, 11},
        {"pid not in the table", TreeBelowPid{999}, {}, {}, 0},
    };
    const MemoryRecords made = forestOfUsers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ProcessTable table = tableOf(made, {.realUid = true});
        const Roots roots = chooseRoots(table, c.selection);
        // The roots take the form of the selection's mode.
        EXPECT_EQ(roots.index(), c.selection.index());
        const RootSet* flagged = rootSetOf(roots);
        const auto* top = std::get_if<SelectedTop>(&roots);
        EXPECT_EQ(flagged == nullptr, top != nullptr);
        if (flagged != nullptr) {
            EXPECT_EQ(pidsOf(*flagged), c.byName);
            // Every root carries its name, its key in the index.
            for (const ProcessNode* root : *flagged) EXPECT_TRUE(root->nameEncoded);
        }
        if (top != nullptr) {
            EXPECT_EQ(top->node, c.selected != 0 ? table.find(c.selected) : nullptr);
        }
        EXPECT_EQ(flaggedRoots(table), c.flagged);
    }
}

}  // namespace
