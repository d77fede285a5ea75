/*
 * Resolves a user name to a uid, failing with the name vis-encoded, and runs the post-parse steps
 * in order: roots chosen from the selection, a Labeller built from those roots, optional folding,
 * then printing.
 */
#include "cli/run.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "process/compaction.h"
#include "process/labeller.h"
#include "process/root_choice.h"
#include "render/tree_printer.h"
#include "text/visible_text.h"
#include "users/user_database.h"

uid_t lookUpUser(const std::string& name) {
    if (const std::optional<uid_t> uid = uidOfAccount(name)) return *uid;
    throw Failure{"Unknown user: \"" + visEncodePosix(name) + "\""};
}

void printForest(ProcessTable& table, LineWriter& writer, ArgumentSource vectors,
                 const RunOptions& options) {
    Roots roots = chooseRoots(table, options.selection);
    Labeller labeller(options.labels, vectors, roots);
    // Folding takes the labeller, so it must come after the labeller is built and before the trees
    // are printed.
    if (options.compact) foldTrees(table, roots, labeller);
    printTrees(table, roots, writer, labeller, options.output);
}
