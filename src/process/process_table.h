// The snapshot of the process table and the forest built from it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/name_store.h"
#include "platform/process_source.h"
#include "process/process_node.h"
#include "process/table_options.h"

// A pid and the position of what it belongs to.
struct PidEntry {
    pid_t pid;
    std::uint32_t index;
};

// Every retained node, in ascending pid order (equal pids in snapshot
// order). The table owns the nodes; links between them are plain pointers.
// Made by makeTable alone.
class ProcessTable {
  public:
    using Nodes = std::vector<ProcessNode>;

    ProcessTable(ProcessTable&&) = default;
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // Highlights the node of `pid` and all its ancestors.
    void markHighlight(pid_t pid);

    // The first node with `pid`, or none.
    ProcessNode* find(pid_t pid);

    Nodes::iterator begin() { return nodes.begin(); }
    Nodes::iterator end() { return nodes.end(); }
    std::size_t size() const { return nodes.size(); }

    // The order the children are indexed for: by name alone, or by pid too.
    ChildOrder childOrder() const { return options.childOrder; }

    // The position of `node`, one of this table's, in pid order: 0 up to
    // size() - 1.
    std::size_t indexOf(const ProcessNode& node) const {
        return static_cast<std::size_t>(&node - nodes.data());
    }

    // The children of `node`, one of this table's, in pid order. Only a
    // table made for pid order has them.
    const ChildrenByPid& childrenByPid(const ProcessNode& node) const {
        return byPid[indexOf(node)];
    }

  private:
    friend ProcessTable makeTable(const SnapshotReader& read, const TableOptions& options);

    // Where each node is linked, found from the records before any node is
    // made: the position of its parent (or noParent), by node position.
    struct Links {
        std::vector<std::uint32_t> parentOf;
        bool startsKnown = false;  // whether any shown record tells when it started
    };

    // A node's place in `Links::parentOf` when it gets no parent.
    static constexpr std::uint32_t noParent = UINT32_MAX;

    // Takes the records and creates a node for every one that is shown: all
    // of them with showKernel, otherwise those that are no system process of
    // the kernel (the records' kernel mark), linked. Each step frees what
    // the next no longer needs before that one grows: the links are found
    // on the records, the records give way to what the nodes are made of,
    // and that to the nodes.
    ProcessTable(ProcessSnapshot taken, const TableOptions& options);

    // The links of the nodes of `retained` (each one's pid and its place
    // among `records`, in pid order): each node's parent by its parent pid,
    // but for a link that would close a cycle of parents, or go to a parent
    // that started after the child (where the records tell when processes
    // started): that process took the pid of the child's parent after it
    // ended.
    static Links findLinks(const std::vector<ProcessRecord>& records,
                           const std::vector<PidEntry>& retained);

    // Sets in `links` the position of every node's parent by its parent pid
    // (or noParent), and whether any start time is known.
    static void parentsByPid(const std::vector<ProcessRecord>& records,
                             const std::vector<PidEntry>& retained, Links& links);

    // Leaves in `links.parentOf` only the links that are made.
    static void keepTrueParents(const std::vector<ProcessRecord>& records,
                                const std::vector<PidEntry>& retained, Links& links);

    // Links every node below the node of its parent and puts every child
    // index in key order; the children of each node are counted here.
    void link(const Links& links);

    // Links the node at `childAt` below the node at `parentAt`: into its pid
    // index when the table has them, and into its name index under the
    // child's name, computed here.
    void adopt(std::size_t parentAt, std::size_t childAt);

    // Gives every node with children its indexes, at their final sizes, in
    // one block of the table's.
    void placeIndexes(const std::vector<std::uint32_t>& childCount);

    TableOptions options;
    // The names that the nodes' raw names point at, moved from the
    // snapshot; a name stays where it is when the table is moved.
    NameStore names;
    // The nodes' child indexes, all in one block. Declared before the nodes
    // and their pid indexes, so that it outlives them.
    std::unique_ptr<std::byte[]> indexBlock;
    Nodes nodes;
    // Every node's children by pid, by its position: pid order only.
    std::vector<ChildrenByPid> byPid;
};

// The table of a run: the snapshot that `read` gives for what `options`
// needs; its retained nodes, linked, every child's name encoded on the way
// (in the locale in force); the highlight marked when `options` asks for
// one. The one way a table is made, for the run, the tests and the bench
// alike.
ProcessTable makeTable(const SnapshotReader& read, const TableOptions& options);
