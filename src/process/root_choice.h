// Choosing the tops of the trees that a run prints.
#pragma once

#include <sys/types.h>

#include <variant>

#include "process/process_node.h"
#include "process/process_table.h"

// Which trees a run prints: every tree, whose roots are the nodes without
// a parent;
struct EveryTree {
    bool operator==(const EveryTree&) const = default;
};
// the one tree below the process `pid`;
struct TreeBelowPid {
    pid_t pid = 0;
    bool operator==(const TreeBelowPid&) const = default;
};
// the trees below the topmost processes of the user `uid`.
struct TreesOfUid {
    uid_t uid = 0;
    bool operator==(const TreesOfUid&) const = default;
};
using Selection = std::variant<EveryTree, TreeBelowPid, TreesOfUid>;

// The roots chosen outside pid mode, keyed and ordered like a node's
// childrenByName: by name, equal names in ascending pid order.
using RootSet = ChildrenByName;

// The tops of the printed trees, in the form of the selection's mode.
// Every parentless node, each with its root flag set.
struct ParentlessRoots {
    RootSet byName;
};
// The selected node, none when no such process is shown. It gets no root
// flag: it shows its user by its parent's, as any child.
struct SelectedTop {
    ProcessNode* node = nullptr;
};
// A user's topmost processes, each with its root flag set. They never show
// their user.
struct UsersRoots {
    RootSet byName;
};
using Roots = std::variant<ParentlessRoots, SelectedTop, UsersRoots>;

// Chooses the roots of `selection`'s mode, sets their root flags and
// computes each one's name, its key (in the locale in force). In user mode
// a root belongs to the user and has no ancestor that does. Comes before
// the first label is made: a root's label depends on its flag.
Roots chooseRoots(ProcessTable& table, const Selection& selection);

// The flagged roots of `roots`, by name; none in pid mode.
RootSet* rootSetOf(Roots& roots);
const RootSet* rootSetOf(const Roots& roots);
