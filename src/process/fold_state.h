// The state that compaction leaves in a node: whether its subtree can fold,
// and its part among identical siblings.
#pragma once

#include <cstdint>
#include <optional>

// Whether a node's subtree is compactable: every visible child compactable
// and all of them carrying one label. Computed once, when first needed.
enum class Compactable : std::uint8_t { unknown, no, yes };

// A node's part among the siblings of one index after folding.
enum class Fold : std::uint8_t {
    alone,   // printed as it is
    hidden,  // folded into an earlier sibling: neither it nor its subtree is printed
    head,    // printed once for a group of identical siblings, itself included
};

// A node's part with the size of the group it heads, kept together so that
// the one cannot say other than the other: only a head has a group, of 2 or
// more siblings. Both share one 32-bit word (every node has one): the part
// in the top two bits, the group size in the others, which hold more
// siblings than any system has processes.
class FoldState {
  public:
    Fold part() const { return static_cast<Fold>(word >> sizeBits); }

    // With Fold::head, the siblings of the group, the head included (2 or
    // more); none otherwise.
    std::optional<std::uint32_t> group() const {
        return part() == Fold::head ? std::optional<std::uint32_t>(word & sizeMask) : std::nullopt;
    }

    // Folds the node into an earlier sibling.
    void hide() { word = partBits(Fold::hidden); }

    // Makes the node the head of a group one larger than it heads now (of
    // two when it headed none).
    void addMember() {
        const std::uint32_t members = part() == Fold::head ? (word & sizeMask) + 1 : 2;
        word = partBits(Fold::head) | members;
    }

  private:
    static constexpr unsigned sizeBits = 30;
    static constexpr std::uint32_t sizeMask = (std::uint32_t{1} << sizeBits) - 1;
    static constexpr std::uint32_t partBits(Fold part) {
        return static_cast<std::uint32_t>(part) << sizeBits;
    }

    std::uint32_t word = partBits(Fold::alone);
};
