// Folding identical sibling subtrees into groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "process/labeller.h"
#include "process/process_node.h"
#include "process/process_table.h"
#include "process/root_choice.h"

// Compacts the subtrees of the entries of a name-keyed index (a node's
// childrenByName, or the roots) and answers whether the node that owns the
// index is compactable: every visible entry compactable and all carrying one
// label. Sets compactable, fold and highlight of the nodes
// below, all of them `table`'s. The one-shot form of Compactor::compactTree.
bool compact(const ProcessTable& table, ChildrenByName& index, Labeller& labeller);

// Whether `a`'s subtree matches `b`'s: equal labels and the same presence
// of children at every level of both chains of first children. On a match,
// passes `b`'s highlights to `a`'s chain (passHighlight).
bool sameSubtree(ProcessNode& a, ProcessNode& b, Labeller& labeller);

// Highlights every node of `to`'s chain of first children whose
// counterpart, in the same position on `from`'s chain, is highlighted. The
// chains are taken to match; it stops at the end of either.
void passHighlight(ProcessNode& to, const ProcessNode& from);

// The compaction pass with its state. Siblings with one name are compared
// pairwise, as in sameSubtree; a long run of them would make that quadratic,
// so runs of at least `groupedRunLength` entries are instead sorted into
// classes of matching subtrees in one pass, with the same result. A run of
// one entry has nothing to fold, so lengths below 2 count as 2.
class Compactor {
  public:
    explicit Compactor(std::size_t runLength = 8)
        : groupedRunLength(runLength < 2 ? 2 : runLength) {}

    // Folds every index below the entries of `index` that is not folded yet,
    // each after all the indexes below it, then `index` itself; answers
    // whether the owner of `index` is compactable. The nodes are `table`'s,
    // the same table at every call.
    bool compactTree(const ProcessTable& table, ChildrenByName& index, Labeller& labeller);

  private:
    using Entry = ChildrenByName::iterator;

    // Folds the siblings of one index whose entries all have their
    // compactable computed; answers whether the owner is compactable.
    bool foldSiblings(const ProcessTable& table, ChildrenByName& index, Labeller& labeller);

    // Whether every visible sibling seen so far is compactable and all of
    // them carry one label; labels are compared only while that holds.
    struct OneLabel {
        void add(ProcessNode& child, Labeller& labeller);
        ProcessNode* previous = nullptr;  // the last sibling seen
        bool holds = true;
    };

    // The end of the run of entries with the name of `first`.
    static Entry endOfNameRun(Entry first, Entry end);

    // Folds the run [first, runEnd) of one name: pairwise when short, at
    // once when long. Answers the end of the entries folded at once: runEnd
    // then, `first` otherwise.
    Entry foldRun(const ProcessTable& table, Entry first, Entry runEnd, Labeller& labeller);

    // Folds the later entries of `child`'s run that match it, one by one.
    void foldPairwise(Entry child, Entry runEnd, Labeller& labeller);

    // Folds every class of matching subtrees among [first, runEnd) at once.
    void foldGrouped(const ProcessTable& table, Entry first, Entry runEnd, Labeller& labeller);

    // A number that two nodes share exactly when sameSubtree holds between
    // them: it stands for the labels and the presence of children along the
    // chain of first children. Kept for every node of the chain.
    std::uint32_t chainId(const ProcessTable& table, ProcessNode& node, Labeller& labeller);

    // The id of a label above the chain numbered `below`, a new one if the
    // pair is new.
    std::uint32_t idOf(ProcessNode& node, std::uint32_t below, Labeller& labeller);

    // A label above the chain numbered `below`. The label is viewed where
    // the labeller keeps it, in the node, which outlives the compactor.
    struct ChainKey {
        LabelKey label;
        std::uint32_t below;
        bool operator==(const ChainKey&) const = default;
    };
    struct ChainKeyHash {
        std::size_t operator()(const ChainKey& key) const {
            return hashOf(key.label) ^ static_cast<std::size_t>(key.below * 0x9e3779b97f4a7c15ULL);
        }
    };

    std::size_t groupedRunLength;
    // The id of every numbered pair: the number of pairs once it was added.
    std::unordered_map<ChainKey, std::uint32_t, ChainKeyHash> chainTable;
    // Ids count from 1: 0 numbers the empty chain below a leaf, and marks a
    // node not numbered yet.
    static constexpr std::uint32_t noChainId = 0;
    // The id of the chain that starts at each node of the table, by its
    // position; made at the first run folded at once. Compaction's own, so
    // that no node carries it.
    std::vector<std::uint32_t> chainIds;
    // A chain's nodes with their positions in the table, reused by chainId.
    std::vector<std::pair<ProcessNode*, std::size_t>> chainScratch;
    // The chain ids of the compactable entries of the run being folded, in
    // order, reused by foldGrouped.
    std::vector<std::uint32_t> runIds;
    // The head of each class of the run being folded, by chain id; empty
    // again between runs.
    std::vector<ProcessNode*> headOfChain;
};

// Folds the printed trees: in pid mode the selected node's subtree, whose
// compactable it sets; in the other modes the roots among themselves and
// every subtree below them.
void foldTrees(const ProcessTable& table, Roots& roots, Labeller& labeller, Compactor& compactor);
void foldTrees(const ProcessTable& table, Roots& roots, Labeller& labeller);
