// One retained process: its pid and user, its links in the hierarchy, its
// cached name and label, and its state of highlight, root and folding. Plain data:
// names and labels are made by the Labeller, folding by compaction.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/process_record.h"
#include "process/child_index.h"
#include "process/fold_state.h"
#include "process/label_key.h"

class ProcessNode;

// The key of a node in an index of its parent's children by pid.
struct PidKey {
    using Node = ProcessNode;
    static pid_t key(const ProcessNode& node);
};

// The key of a node in an index by name: its encoded name, which whoever
// adds the node computes first (Labeller::name) and which never changes
// after.
struct NameKey {
    using Node = ProcessNode;
    static std::string_view key(const ProcessNode& node);
};

// Children keyed by pid, equal pids in insertion order. Kept by the table,
// beside the nodes, and only for pid order, its one use.
using ChildrenByPid = ChildIndex<PidKey>;

// Children keyed by encoded name; names order by unsigned bytes with a
// prefix first, and equal names stay in insertion (ascending pid) order.
using ChildrenByName = ChildIndex<NameKey>;

// What a node is made from: the members of its process's record that the
// run still needs once the table is linked. The record itself is gone by
// then.
struct NodeSeed {
    const char* name;  // raw, NUL-terminated, kept by the table
    pid_t pid;
    ShownFacts shown;
};

// A table holds one node per process, so the node keeps only what the
// steps after linking read: what linking alone needs (the parent pid, the
// start time) stays in the linking's own arrays, compaction's chain numbers
// in the compactor, the pid-ordered children in the table.
class ProcessNode {
  public:
    explicit ProcessNode(const NodeSeed& seed)
        : nameCache(seed.name), pid(seed.pid), shown(seed.shown) {}

    // The encoded command name once computed (Labeller::name), else the raw one.
    std::string_view name() const { return nameCache; }

    // The first child in name order, or none.
    ProcessNode* firstChild() const {
        return childrenByName.empty() ? nullptr : *childrenByName.begin();
    }

    // The raw name until Labeller::name encodes it (nameEncoded).
    std::string nameCache;
    // The label, kept once compaction has asked for it; only a decorated
    // label is kept apart from the name, and most are not: an undecorated
    // node keeps a null pointer.
    std::unique_ptr<KeptLabel> labelCache;
    ProcessNode* parent = nullptr;
    ChildrenByName childrenByName;
    const pid_t pid;
    // What the label shows besides the name and pid, as the record had it;
    // the members below take its padding at the tail.
    [[no_unique_address]] const ShownFacts shown;
    Compactable compactable = Compactable::unknown;
    bool highlight = false;
    bool root = false;
    bool nameEncoded = false;  // nameCache holds the encoded name
    FoldState fold;
};

// Three of the four flags sit in the padding at the shown facts' tail.
static_assert(sizeof(ProcessNode) <= sizeBesideShownFacts(72, alignof(ProcessNode)));

inline pid_t PidKey::key(const ProcessNode& node) { return node.pid; }

inline std::string_view NameKey::key(const ProcessNode& node) { return node.nameCache; }
