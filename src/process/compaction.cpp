#include "process/compaction.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

namespace {

Compactable compactableIf(bool yes) { return yes ? Compactable::yes : Compactable::no; }

}  // namespace

bool compact(const ProcessTable& table, ChildrenByName& index, Labeller& labeller) {
    Compactor compactor;
    return compactor.compactTree(table, index, labeller);
}

void foldTrees(const ProcessTable& table, Roots& roots, Labeller& labeller, Compactor& compactor) {
    if (RootSet* flagged = rootSetOf(roots)) {
        compactor.compactTree(table, *flagged, labeller);
        return;
    }
    ProcessNode* top = std::get<SelectedTop>(roots).node;
    if (top != nullptr && top->compactable == Compactable::unknown)
        top->compactable =
            compactableIf(compactor.compactTree(table, top->childrenByName, labeller));
}

void foldTrees(const ProcessTable& table, Roots& roots, Labeller& labeller) {
    Compactor compactor;
    foldTrees(table, roots, labeller, compactor);
}

bool sameSubtree(ProcessNode& a, ProcessNode& b, Labeller& labeller) {
    // Walks both chains of first children; highlights pass only once the
    // whole comparison has succeeded.
    ProcessNode* left = &a;
    ProcessNode* right = &b;
    for (;;) {
        if (labeller.label(*left) != labeller.label(*right)) return false;
        if (left->childrenByName.empty() != right->childrenByName.empty()) return false;
        if (left->childrenByName.empty()) break;
        left = left->firstChild();
        right = right->firstChild();
    }
    passHighlight(a, b);
    return true;
}

void passHighlight(ProcessNode& to, const ProcessNode& from) {
    ProcessNode* target = &to;
    for (const ProcessNode* source = &from; target != nullptr && source != nullptr;) {
        if (source->highlight) target->highlight = true;
        target = target->firstChild();
        source = source->firstChild();
    }
}

bool Compactor::compactTree(const ProcessTable& table, ChildrenByName& index, Labeller& labeller) {
    // Folds every index below `index` after all the indexes below it: a walk
    // down the tree that folds a node's index on its way back up, once all
    // its children are done. The path is kept on a stack of its own, not
    // the call stack. Nodes already folded are not entered again.
    struct Pending {
        ProcessNode* node;
        ChildrenByName::iterator next;  // the next child to look at
    };
    std::vector<Pending> path;
    const auto enter = [&path](ProcessNode* node) {
        if (node->compactable == Compactable::unknown)
            path.push_back({node, node->childrenByName.begin()});
    };
    for (auto& entry : index) {
        enter(entry);
        while (!path.empty()) {
            Pending& top = path.back();
            if (top.next != top.node->childrenByName.end()) {
                ProcessNode* child = *top.next++;
                enter(child);
                continue;
            }
            top.node->compactable =
                compactableIf(foldSiblings(table, top.node->childrenByName, labeller));
            path.pop_back();
        }
    }
    return foldSiblings(table, index, labeller);
}

bool Compactor::foldSiblings(const ProcessTable& table, ChildrenByName& index, Labeller& labeller) {
    OneLabel oneLabel;
    Entry groupedUntil = index.begin();  // the end of a run already folded at once
    for (Entry entry = index.begin(); entry != index.end(); ++entry) {
        const bool inGroupedRun = entry < groupedUntil;
        ProcessNode& child = **entry;
        // Skip entries folded into an earlier one. In a run folded at once,
        // the later heads already carry their counts but still take their
        // turn in the label comparison, as they do when compared pairwise.
        const Fold part = child.fold.part();
        if (inGroupedRun ? part == Fold::hidden : part != Fold::alone) continue;
        oneLabel.add(child, labeller);
        if (child.compactable != Compactable::yes || inGroupedRun) continue;
        groupedUntil = foldRun(table, entry, endOfNameRun(entry, index.end()), labeller);
    }
    return oneLabel.holds;
}

void Compactor::OneLabel::add(ProcessNode& child, Labeller& labeller) {
    if (!holds) return;
    if (child.compactable != Compactable::yes) {
        holds = false;
    } else if (previous == nullptr || labeller.label(child) == labeller.label(*previous)) {
        previous = &child;
    } else {
        holds = false;
    }
}

Compactor::Entry Compactor::endOfNameRun(Entry first, Entry end) {
    // A walk as long as the run, where a search of the whole index from
    // every entry would cost a factor that grows with the index.
    Entry runEnd = std::next(first);
    while (runEnd != end && NameKey::key(**runEnd) == NameKey::key(**first)) ++runEnd;
    return runEnd;
}

Compactor::Entry Compactor::foldRun(const ProcessTable& table, Entry first, Entry runEnd,
                                    Labeller& labeller) {
    const auto runLength = static_cast<std::size_t>(runEnd - first);
    if (runLength == 1) return first;
    if (runLength < groupedRunLength) {
        foldPairwise(first, runEnd, labeller);
        return first;
    }
    foldGrouped(table, first, runEnd, labeller);
    return runEnd;
}

void Compactor::foldPairwise(Entry child, Entry runEnd, Labeller& labeller) {
    // A candidate that matches is examined before its own turn, so it has
    // never been folded before and heads no group: it joins this one.
    ProcessNode& head = **child;
    for (Entry candidate = std::next(child); candidate != runEnd; ++candidate) {
        ProcessNode& other = **candidate;
        if (other.compactable == Compactable::yes && sameSubtree(head, other, labeller)) {
            other.fold.hide();
            head.fold.addMember();
        }
    }
}

void Compactor::foldGrouped(const ProcessTable& table, Entry first, Entry runEnd,
                            Labeller& labeller) {
    // The head of each class is its earliest member; every member after it
    // matches it, so each is folded once and counted once. The run's ids
    // come first, so that the heads by id grow at most once per run, to
    // the largest id made so far.
    if (chainIds.size() != table.size()) chainIds.assign(table.size(), noChainId);
    runIds.clear();
    for (Entry entry = first; entry != runEnd; ++entry)
        if ((*entry)->compactable == Compactable::yes)
            runIds.push_back(chainId(table, **entry, labeller));
    if (chainTable.size() >= headOfChain.size())
        headOfChain.resize(std::max<std::size_t>(chainTable.size() + 1, 2 * headOfChain.size()));
    auto id = runIds.begin();
    for (Entry entry = first; entry != runEnd; ++entry) {
        ProcessNode& node = **entry;
        if (node.compactable != Compactable::yes) continue;
        ProcessNode*& head = headOfChain[*id++];
        if (head == nullptr) {
            head = &node;
            continue;
        }
        ProcessNode& leader = *head;
        leader.fold.addMember();
        node.fold.hide();
        passHighlight(leader, node);
    }
    for (std::uint32_t used : runIds) headOfChain[used] = nullptr;
}

std::uint32_t Compactor::chainId(const ProcessTable& table, ProcessNode& node, Labeller& labeller) {
    // Collects the chain down to the first node whose id is known (or past
    // the leaf), then numbers it from the bottom up.
    std::vector<std::pair<ProcessNode*, std::size_t>>& chain = chainScratch;
    chain.clear();
    std::uint32_t below = noChainId;
    for (ProcessNode* walk = &node; walk != nullptr;) {
        const std::size_t at = table.indexOf(*walk);
        if (chainIds[at] != noChainId) {
            below = chainIds[at];
            break;
        }
        chain.emplace_back(walk, at);
        walk = walk->firstChild();
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        below = idOf(*it->first, below, labeller);
        chainIds[it->second] = below;
    }
    return below;
}

std::uint32_t Compactor::idOf(ProcessNode& node, std::uint32_t below, Labeller& labeller) {
    const auto [slot, added] = chainTable.try_emplace({labeller.label(node), below}, 0);
    if (added) slot->second = static_cast<std::uint32_t>(chainTable.size());
    return slot->second;
}
