#include "cli/run_options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

namespace {

// Each fact of the command line reaches the one layer that holds it: the
// order of children the table (which indexes for it and which the printer
// follows), the selection's mode the root choice (which the labeller reads
// for user roots), the real uid the table's reading, which user mode needs
// as -u does.
struct RunOptionsCase {
    const char* name;
    CommandLine line;
    ChildOrder childOrder;
    Selection selection;
    bool realUid;
};

void PrintTo(const RunOptionsCase& c, std::ostream* out) { *out << c.name; }

constexpr auto orderByName = ChildOrder::ByName;
constexpr auto orderByPid = ChildOrder::ByPid;
const Selection allTrees = EveryTree{};

CommandLine selecting(const TreeRequest& trees) {
    CommandLine line;
    line.trees = trees;
    return line;
}

CommandLine numericSort(const TreeRequest& trees) {
    CommandLine line = selecting(trees);
    line.table.childOrder = orderByPid;
    return line;
}

CommandLine withRealUid() {
    CommandLine line;
    line.table.realUid = true;
    return line;
}

const RunOptionsCase runOptionsCases[] = {
    {"Nothing", CommandLine{}, orderByName, allTrees, false},
    {"NumericSort", numericSort(EveryTree{}), orderByPid, allTrees, false},
    {"UidChanges", withRealUid(), orderByName, allTrees, true},
    {"UserMode", selecting(TreesOfUser{"lp"}), orderByName, TreesOfUid{7}, true},
    {"PidMode", numericSort(TreeBelowPid{42}), orderByPid, TreeBelowPid{42}, false},
};

class RunOptionsTable : public testing::TestWithParam<RunOptionsCase> {};

TEST_P(RunOptionsTable, EachFactReachesTheLayerThatHoldsIt) {
    const RunOptionsCase& c = GetParam();
    int lookups = 0;
    const RunOptions options = runOptionsOf(c.line, [&](const std::string& name) {
        EXPECT_EQ(name, "lp");
        ++lookups;
        return uid_t{7};
    });
    // The user is looked up in user mode only, and once.
    EXPECT_EQ(lookups, std::holds_alternative<TreesOfUid>(c.selection) ? 1 : 0);
    EXPECT_EQ(options.table.childOrder, c.childOrder);
    EXPECT_EQ(options.selection, c.selection);
    EXPECT_EQ(options.table.realUid, c.realUid);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOptionsTable, testing::ValuesIn(runOptionsCases),
                         [](const testing::TestParamInfo<RunOptionsCase>& test) {
                             return std::string(test.param.name);
                         });

uid_t noUserAsked(const std::string& name) {
    ADD_FAILURE() << "user " << name << " looked up outside user mode";
    return 0;
}

// What the options set in the labels, the output and compaction, and the
// highlight, reach the run as they were set.
TEST(RunOptionsTest, LayersOptionsPassThroughUnchanged) {
    CommandLine line;
    line.table.showKernel = true;
    line.table.highlightPid = 5;
    line.labels.pids = true;
    line.labels.argumentsFollow = true;
    line.output.drawing = DrawingRequest::Vt100;
    line.output.arguments = true;
    line.compact = false;
    const RunOptions options = runOptionsOf(line, noUserAsked);
    EXPECT_TRUE(options.table.showKernel);
    EXPECT_EQ(options.table.highlightPid, 5);
    EXPECT_TRUE(options.labels.pids);
    EXPECT_TRUE(options.labels.argumentsFollow);
    EXPECT_FALSE(options.labels.titles);
    EXPECT_EQ(options.output.drawing, DrawingRequest::Vt100);
    EXPECT_TRUE(options.output.arguments);
    EXPECT_FALSE(options.output.longLines);
    EXPECT_FALSE(options.compact);
}

}  // namespace
