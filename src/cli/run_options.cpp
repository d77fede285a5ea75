/*
 * Builds the RunOptions of a parsed command line by copying each layer's options and turning the
 * tree request into a selection; only a user request calls the lookup, once, and it also switches
 * the table to real uids.
 */
#include "cli/run_options.h"

#include <variant>

namespace {

Selection selectionOf(const TreeRequest& trees, const UserLookup& uidOf) {
    if (const auto* tree = std::get_if<TreeBelowPid>(&trees)) return *tree;
    // The only path that calls uidOf; anything the lookup throws propagates out of runOptionsOf.
    if (const auto* user = std::get_if<TreesOfUser>(&trees)) return TreesOfUid{uidOf(user->name)};
    return EveryTree{};
}

}  // namespace

RunOptions runOptionsOf(const CommandLine& line, const UserLookup& uidOf) {
    RunOptions options{.table = line.table,
                       .labels = line.labels,
                       .selection = selectionOf(line.trees, uidOf),
                       .output = line.output,
                       .compact = line.compact};
    // A user's trees are found by the real uid of every process.
    if (std::holds_alternative<TreesOfUid>(options.selection)) options.table.realUid = true;
    return options;
}
