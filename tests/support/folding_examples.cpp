/*
 * Holds a shared table of folding examples. Each example gives a tree in the plan notation, the
 * text the program should print for it, and the fold that named processes should get. planOf
 * builds the process plan, and processesOf turns it into records and maps each path the example
 * names to its pid. foldOf writes a node's fold in the same words the table uses, so the two can
 * be compared.
 */
#include "support/folding_examples.h"

#include "support/escapes.h"
#include "users/user_database.h"

// gtest prints a parameter through PrintTo, so a case is named by its title.
void PrintTo(const FoldingExample& example, std::ostream* out) { *out << example.title; }

// The table is built on the first call, which is also when UserNames is first asked for the name
// of uid 65534; later calls return the same vector.
const std::vector<FoldingExample>& foldingExamples() {
    // Paths name a process by its names from the top, with #n counting same-named siblings from
    // one. In ALongRunInClasses, w#1 to w#5 and w#10 to w#12 have child a, and w#6 to w#9 have
    // child b. So w#1 heads a group of 5 + 3 = 8 that gathers non-adjacent siblings, and w#6 heads
    // one of 4. The childless w#13 appears in no fold and prints as a plain w. In
    // OnlyTheFirstChildIsCompared, sh#2 with one sleep still folds under sh#1, whose two sleeps
    // are printed.
    static const std::vector<FoldingExample> examples = {
        {.title = "NestedGroupsFoldInnerThenOuter",
         .tree = "init(sh(sleep*2) sh(sleep*2))",
         .output = "init---2*[sh---2*[sleep]]\n",
         .folds = {{"init/sh#1", headOf(2)},
                   {"init/sh#2", hidden},
                   {"init/sh#1/sleep#1", headOf(2)},
                   {"init/sh#1/sleep#2", hidden},
                   {"init/sh#2/sleep#1", headOf(2)},
                   {"init/sh#2/sleep#2", hidden}}},
        {.title = "OnlyTheFirstChildIsCompared",
         .tree = "init(sh(sleep*2) sh(sleep))",
         .output = "init---2*[sh---2*[sleep]]\n",
         .folds = {{"init/sh#1", headOf(2)},
                   {"init/sh#2", hidden},
                   {"init/sh#1/sleep#1", headOf(2)},
                   {"init/sh#1/sleep#2", hidden}}},
        {.title = "TheHeadsSubtreeIsPrinted",
         .tree = "init(sh(sleep) sh(sleep*2))",
         .output = "init---2*[sh---sleep]\n",
         .folds = {{"init/sh#1", headOf(2)},
                   {"init/sh#2", hidden},
                   {"init/sh#2/sleep#1", headOf(2)},
                   {"init/sh#2/sleep#2", hidden}}},
        {.title = "GroupOverSeveralLines",
         .tree = "init(sh(sleep sleep(cat)) sh(sleep sleep(cat)))",
         .output = "init---2*[sh-+-sleep]\n"
                   "             `-sleep---cat\n",
         .folds = {{"init/sh#1", headOf(2)}, {"init/sh#2", hidden}}},
        {.title = "ParentsWithDifferentChildrenAreNotFolded",
         .tree = "init(tmux(bash top) tmux(bash top))",
         .output = "init-+-tmux-+-bash\n"
                   "     |      `-top\n"
                   "     `-tmux-+-bash\n"
                   "            `-top\n",
         .topCompactable = false},
        {.title = "UncompactableParentsStillFoldTheirChildren",
         .tree = "init(sh(a*2 b) sh(a*2 b))",
         .output = "init-+-sh-+-2*[a]\n"
                   "     |    `-b\n"
                   "     `-sh-+-2*[a]\n"
                   "          `-b\n",
         .folds = {{"init/sh#1/a#1", headOf(2)},
                   {"init/sh#1/a#2", hidden},
                   {"init/sh#2/a#1", headOf(2)},
                   {"init/sh#2/a#2", hidden}},
         .topCompactable = false},
        {.title = "ThreeLeavesMakeOneGroupOfThree",
         .tree = "init(getty*3)",
         .output = "init---3*[getty]\n",
         .folds = {{"init/getty#1", headOf(3)},
                   {"init/getty#2", hidden},
                   {"init/getty#3", hidden}}},
        {.title = "WithAndWithoutChildrenStayApart",
         .tree = "init(sh(sleep) sh)",
         .output = "init-+-sh---sleep\n"
                   "     `-sh\n"},
        {.title = "DifferentTitlesStayApart",
         .tree = "init(w w)",
         .showTitles = true,
         .titles = {{"init/w#1", "w one"}, {"init/w#2", "w two"}},
         .output = "init-+-w one\n"
                   "     `-w two\n",
         .topCompactable = false},
        {.title = "DifferentUsersStayApart",
         .tree = "init(w w)",
         .userChanges = true,
         .users = {{"init/w#2", 65534}},
         .output = "init-+-w\n"
                   "     `-w(" +
                   UserNames().nameOf(65534) + ")\n",
         .topCompactable = false},
        {.title = "TwoGroupsWithTwoLabels",
         .tree = "init(aa*2 zz*2)",
         .output = "init-+-2*[aa]\n"
                   "     `-2*[zz]\n",
         .folds = {{"init/aa#1", headOf(2)},
                   {"init/aa#2", hidden},
                   {"init/zz#1", headOf(2)},
                   {"init/zz#2", hidden}},
         .topCompactable = false},
        {.title = "ThirdMatchesSecond",
         .tree = "init(x(y) x x)",
         .output = "init-+-x---y\n"
                   "     `-2*[x]\n",
         .folds = {{"init/x#2", headOf(2)}, {"init/x#3", hidden}}},
        {.title = "UncompactableSiblingIsNeitherHeadNorFolded",
         .tree = "init(x x(p q) x)",
         .output = "init-+-2*[x]\n"
                   "     `-x-+-p\n"
                   "         `-q\n",
         .folds = {{"init/x#1", headOf(2)}, {"init/x#3", hidden}},
         .topCompactable = false},
        {.title = "ALongRunInClasses",
         .tree = "init(w*5(a) w*4(b) w*3(a) w)",
         .output = "init-+-8*[w---a]\n"
                   "     |-4*[w---b]\n"
                   "     `-w\n",
         .folds = {{"init/w#1", headOf(8)},
                   {"init/w#2", hidden},
                   {"init/w#3", hidden},
                   {"init/w#4", hidden},
                   {"init/w#5", hidden},
                   {"init/w#6", headOf(4)},
                   {"init/w#7", hidden},
                   {"init/w#8", hidden},
                   {"init/w#9", hidden},
                   {"init/w#10", hidden},
                   {"init/w#11", hidden},
                   {"init/w#12", hidden}}},
        {.title = "HighlightPassesToTheHeadAndDownItsChain",
         .tree = "init(sh(sleep*2) sh(sleep*2))",
         .highlighted = "init/sh#2/sleep#2",
         .output = bold("init") + "---2*[" + bold("sh") + "---2*[" + bold("sleep") + "]]\n",
         .folds = {{"init/sh#1", headOf(2)},
                   {"init/sh#2", hidden},
                   {"init/sh#1/sleep#1", headOf(2)},
                   {"init/sh#1/sleep#2", hidden},
                   {"init/sh#2/sleep#1", headOf(2)},
                   {"init/sh#2/sleep#2", hidden}},
         .bold = {"init", "init/sh#1", "init/sh#2", "init/sh#1/sleep#1", "init/sh#2/sleep#1",
                  "init/sh#2/sleep#2"}},
        {.title = "HighlightOffTheFirstChildChainStaysBehind",
         .tree = "init(sh(sleep sleep(cat)) sh(sleep sleep(cat)))",
         .highlighted = "init/sh#2/sleep#2/cat",
         .output =
             bold("init") + "---2*[" + bold("sh") + "-+-sleep]\n" + "             `-sleep---cat\n",
         .folds = {{"init/sh#1", headOf(2)}, {"init/sh#2", hidden}},
         .bold = {"init", "init/sh#1", "init/sh#2", "init/sh#2/sleep#2", "init/sh#2/sleep#2/cat"}},
        {.title = "HighlightOfAnUnfoldedNodeStaysPut",
         .tree = "init(x(y) x x)",
         .highlighted = "init/x#1/y",
         .output = bold("init") + "-+-" + bold("x") + "---" + bold("y") + "\n     `-2*[x]\n",
         .folds = {{"init/x#2", headOf(2)}, {"init/x#3", hidden}},
         .bold = {"init", "init/x#1", "init/x#1/y"}},
    };
    // A reference to the static, which lives as long as the program.
    return examples;
}

// Builds the plan from the tree notation, then applies the example's user ids and titles to the
// processes their paths name.
ProcessPlan planOf(const FoldingExample& example) {
    ProcessPlan top = parsePlan(example.tree);
    for (const auto& [path, uid] : example.users) top.at(path).uid = uid;
    // A title replaces the whole argument list with one element, the title text.
    for (const auto& [path, title] : example.titles) top.at(path).process.arguments = {title};
    return top;
}

// Maps every path named by the folds, the bold list or the highlight to its pid, so that
// expectations can be looked up by pid; other processes get no entry.
ExampleProcesses processesOf(const FoldingExample& example) {
    const ProcessPlan top = planOf(example);
    ExampleProcesses result{.processes = recordsOf(top), .pidOfPath = {}};
    std::vector<const char*> paths;
    // A path may appear in several lists, as init/x#1/y does as highlight and bold; assigning it
    // again writes the same pid.
    for (const auto& [path, fold] : example.folds) paths.push_back(path);
    for (const char* path : example.bold) paths.push_back(path);
    if (example.highlighted != nullptr) paths.push_back(example.highlighted);
    for (const char* path : paths) result.pidOfPath[path] = recordPid(top, path);
    return result;
}

// Writes a node's fold in the table's words: hidden, "head of N" with the group's size, or alone.
std::string foldOf(const ProcessNode& node) {
    switch (node.fold.part()) {
        case Fold::hidden:
            return hidden;
        case Fold::head:
            // For a head, the group's size is read through group(); in
            // ThreeLeavesMakeOneGroupOfThree this gives "head of 3".
            return headOf(*node.fold.group());
        case Fold::alone:
            break;
    }
    // Fold::alone breaks out of the switch to reach this return, which also serves any part
    // outside the three cases.
    return alone;
}

// Matches the table's headOf entries, so headOf(8) is "head of 8".
std::string headOf(std::uint32_t groupSize) { return "head of " + std::to_string(groupSize); }
