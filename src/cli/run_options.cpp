#include "cli/run_options.h"

#include <variant>

namespace {

Selection selectionOf(const TreeRequest& trees, uid_t userUid) {
    if (const auto* tree = std::get_if<TreeOfPid>(&trees))
        return {.mode = Selection::Mode::pid, .pid = tree->pid};
    if (std::holds_alternative<TreesOfUser>(trees))
        return {.mode = Selection::Mode::user, .uid = userUid};
    return {};
}

}  // namespace

RunOptions runOptionsOf(const CommandLine& line, uid_t userUid) {
    RunOptions options{.table = line.table,
                       .labels = line.labels,
                       .selection = selectionOf(line.trees, userUid),
                       .output = line.output,
                       .compact = line.compact};
    // A user's trees are found by the real uid of every process.
    if (options.selection.mode == Selection::Mode::user) options.table.realUid = true;
    return options;
}
