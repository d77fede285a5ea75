#include "process/process_table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

#include "process/labeller.h"

namespace {

// Without --show-kernel the kernel's own processes are hidden, and nothing
// else. FreeBSD and Linux agree on which those are: what the kernel marks as
// its own (the record's kernel mark: FreeBSD's kernel processes, Linux's kernel
// threads). On FreeBSD these are also the processes with parent pid 0 other
// than init; on Linux a user process can have parent pid 0 (one entered into
// a pid namespace from outside), and it is kept, to be printed as a root with
// its subtree.
bool isRetained(const ProcessRecord& record, const TableOptions& options) {
    return options.showKernel || !record.kernel;
}

// Whether `parent` started after `child`, both start times being known: then
// it holds a pid that was given again after the child's real parent ended,
// and is not the child's parent. Equal times say nothing: the clock is
// coarser than the time between a fork and the child's start.
bool startedAfter(const ProcessRecord& parent, const ProcessRecord& child) {
    const std::optional<std::uint64_t> parentStart = parent.start();
    const std::optional<std::uint64_t> childStart = child.start();
    return parentStart && childStart && *parentStart > *childStart;
}

// Puts `entries` in ascending pid order, equal pids in their present order.
// The kernel lists processes in pid order as a rule: then one pass checks it.
void sortByPid(std::vector<PidEntry>& entries) {
    const auto byPid = [](const PidEntry& a, const PidEntry& b) { return a.pid < b.pid; };
    if (!std::is_sorted(entries.begin(), entries.end(), byPid))
        std::stable_sort(entries.begin(), entries.end(), byPid);
}

// The topmost ancestor of each node, found with path halving, so that a
// would-be cycle is seen without walking whole chains of parents.
class TopFinder {
  public:
    // Every node starts as its own top: the numbering is the first thing
    // written to the array, which is therefore not zero-filled before.
    explicit TopFinder(std::size_t size)
        : up(std::make_unique_for_overwrite<std::uint32_t[]>(size)) {
        std::iota(up.get(), up.get() + size, 0u);
    }
    std::uint32_t top(std::uint32_t node) {
        while (up[node] != node) {
            up[node] = up[up[node]];
            node = up[node];
        }
        return node;
    }
    void attach(std::uint32_t child, std::uint32_t parent) { up[child] = top(parent); }

  private:
    std::unique_ptr<std::uint32_t[]> up;
};

// The records that are shown, in pid order: each one's pid and position.
std::vector<PidEntry> retainedInPidOrder(const std::vector<ProcessRecord>& records,
                                         const TableOptions& options) {
    std::vector<PidEntry> retained;
    retained.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (isRetained(records[i], options))
            retained.push_back({records[i].pid, static_cast<std::uint32_t>(i)});
    sortByPid(retained);
    return retained;
}

// What the node of each entry of `retained` is made of. The names stand in
// an array of their own, beside one of the pids and shown facts: one array
// of NodeSeed would pad every entry to the name's alignment.
class Seeds {
  public:
    Seeds(const std::vector<ProcessRecord>& records, const std::vector<PidEntry>& retained)
        : names(retained.size()), entries(retained.size()) {
        for (std::size_t i = 0; i < retained.size(); ++i) {
            const ProcessRecord& record = records[retained[i].index];
            names[i] = record.name;
            entries[i] = {record.pid, record.shown};
        }
    }

    std::size_t size() const { return entries.size(); }

    NodeSeed operator[](std::size_t i) const {
        return {names[i], entries[i].pid, entries[i].shown};
    }

  private:
    struct Entry {
        pid_t pid;
        ShownFacts shown;
    };
    std::vector<const char*> names;
    std::vector<Entry> entries;
};

}  // namespace

ProcessTable::ProcessTable(ProcessSnapshot taken, const TableOptions& tableOptions)
    : options(tableOptions), names(std::move(taken.names)) {
    Links links;
    {
        // The records, and the pid order of those shown, are freed on
        // leaving the lambda, the seeds on leaving the block: the nodes
        // grow where the records were.
        const Seeds seeds = [&] {
            const std::vector<ProcessRecord> records = std::move(taken.records);
            const std::vector<PidEntry> retained = retainedInPidOrder(records, options);
            links = findLinks(records, retained);
            return Seeds(records, retained);
        }();
        nodes.reserve(seeds.size());
        for (std::size_t i = 0; i < seeds.size(); ++i) nodes.emplace_back(seeds[i]);
    }
    link(links);
}

ProcessNode* ProcessTable::find(pid_t pid) {
    auto found =
        std::lower_bound(nodes.begin(), nodes.end(), pid,
                         [](const ProcessNode& node, pid_t key) { return node.pid < key; });
    return found != nodes.end() && found->pid == pid ? &*found : nullptr;
}

ProcessTable::Links ProcessTable::findLinks(const std::vector<ProcessRecord>& records,
                                            const std::vector<PidEntry>& retained) {
    Links links;
    parentsByPid(records, retained, links);
    keepTrueParents(records, retained, links);
    return links;
}

void ProcessTable::parentsByPid(const std::vector<ProcessRecord>& records,
                                const std::vector<PidEntry>& retained, Links& links) {
    // The node of each parent pid, found by walking the pids and the
    // children sorted by parent pid side by side.
    std::vector<PidEntry> children(retained.size());
    bool anyStart = false;
    for (std::size_t i = 0; i < retained.size(); ++i) {
        const ProcessRecord& record = records[retained[i].index];
        children[i] = {record.ppid, static_cast<std::uint32_t>(i)};
        anyStart |= record.start().has_value();
    }
    links.startsKnown = anyStart;
    sortByPid(children);
    std::vector<std::uint32_t>& parentOf = links.parentOf;
    parentOf.assign(retained.size(), noParent);
    std::size_t candidate = 0;
    for (const PidEntry& entry : children) {
        while (candidate < retained.size() && retained[candidate].pid < entry.pid) ++candidate;
        if (candidate < retained.size() && retained[candidate].pid == entry.pid)
            parentOf[entry.index] = static_cast<std::uint32_t>(candidate);
    }
}

void ProcessTable::keepTrueParents(const std::vector<ProcessRecord>& records,
                                   const std::vector<PidEntry>& retained, Links& links) {
    std::vector<std::uint32_t>& parentOf = links.parentOf;
    TopFinder tops(retained.size());
    for (std::uint32_t child = 0; child < retained.size(); ++child) {
        const std::uint32_t parent = std::exchange(parentOf[child], noParent);
        if (parent == noParent || parent == child) continue;
        // Most systems tell every start time, some none: then no pair is looked up.
        if (links.startsKnown &&
            startedAfter(records[retained[parent].index], records[retained[child].index]))
            continue;  // the parent's pid was given again after the child's parent ended
        if (tops.top(parent) == child) continue;  // the child is the parent's ancestor
        parentOf[child] = parent;
        tops.attach(child, parent);
    }
}

void ProcessTable::link(const Links& links) {
    // The children are counted only now that the seeds are gone, so that
    // the counts never take room beside the seeds and the nodes.
    std::vector<std::uint32_t> childCount(nodes.size(), 0);
    for (std::uint32_t parent : links.parentOf)
        if (parent != noParent) ++childCount[parent];
    // Every index is made at its final size, then filled.
    placeIndexes(childCount);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (links.parentOf[i] != noParent) adopt(links.parentOf[i], i);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (childCount[i] == 0) continue;
        if (!byPid.empty()) byPid[i].sort();
        nodes[i].childrenByName.sort();
    }
}

void ProcessTable::placeIndexes(const std::vector<std::uint32_t>& childCount) {
    const bool pidOrder = options.childOrder == ChildOrder::ByPid;
    if (pidOrder) byPid.resize(nodes.size());
    std::size_t bytes = 0;
    for (std::uint32_t count : childCount) {
        if (count == 0) continue;
        bytes += ChildrenByName::bytesFor(count);
        if (pidOrder) bytes += ChildrenByPid::bytesFor(count);
    }
    indexBlock = std::make_unique_for_overwrite<std::byte[]>(bytes);
    std::byte* next = indexBlock.get();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (childCount[i] == 0) continue;
        nodes[i].childrenByName.placeIn(next, childCount[i]);
        next += ChildrenByName::bytesFor(childCount[i]);
        if (!pidOrder) continue;
        byPid[i].placeIn(next, childCount[i]);
        next += ChildrenByPid::bytesFor(childCount[i]);
    }
}

void ProcessTable::adopt(std::size_t parentAt, std::size_t childAt) {
    ProcessNode& parent = nodes[parentAt];
    ProcessNode& child = nodes[childAt];
    child.parent = &parent;
    if (!byPid.empty()) byPid[parentAt].append(&child);
    Labeller::name(child);  // the key by name
    parent.childrenByName.append(&child);
}

void ProcessTable::markHighlight(pid_t pid) {
    for (ProcessNode* node = find(pid); node != nullptr; node = node->parent)
        node->highlight = true;
}

ProcessTable makeTable(const SnapshotReader& read, const TableOptions& options) {
    ProcessTable table(read({.realUid = options.realUid}), options);
    if (options.highlightPid) table.markHighlight(*options.highlightPid);
    return table;
}
