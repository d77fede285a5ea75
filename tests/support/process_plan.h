// The plan of a process tree: what ProcessTree spawns for real, and what the
// tests of folding turn into records in memory. Each process is described as
// every test describes one, by a MemoryProcess; the plan adds only what
// spawning needs. process_tree.h describes every field, the compact text and
// how a process is addressed.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/memory_records.h"

struct ProcessPlan {
    // Every member has an initialiser, so that designated initialisers may
    // leave any of them out.
    // Its command name and argument vector; the rest is not planned: the
    // system gives the pids, and the user is `uid` below.
    MemoryProcess process{};
    // The user to run as; none: its parent's (the test's own at the top).
    std::optional<uid_t> uid{};
    std::optional<gid_t> gid{};
    std::optional<std::string> title{};
    bool zombie = false;
    std::string label{};
    std::vector<ProcessPlan> children{};

    // The process at `key` (label or path) in the tree below this one,
    // this one included. Throws std::out_of_range when none or several match.
    ProcessPlan& at(std::string_view key);
    const ProcessPlan& at(std::string_view key) const;

    // The argument vector it is started with: the planned one, or its name
    // alone when none is planned.
    std::vector<std::string> argumentVector() const;
};

// Parses compact text (see process_tree.h) into a plan.
ProcessPlan parsePlan(std::string_view compactText);

// The plan's processes as records in memory: pids 1, 2, ... in the order of
// the description (children after their parent, siblings in order, as the
// spawner starts them), each with its planned user or its parent's (0 at
// the top). A process with a title has it as its whole argument vector, as
// the system reports a title written over the argument memory.
std::vector<MemoryProcess> recordsOf(const ProcessPlan& top);

// The pid that recordsOf gives the process at `key` (see ProcessPlan::at).
pid_t recordPid(const ProcessPlan& top, std::string_view key);
