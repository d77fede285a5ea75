// What compaction compares of a label, and what a node keeps of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A title too long to keep, as its raw bytes' length and hash. Two titles
// with equal raw bytes are encoded alike, so equal digests stand for equal
// encoded titles.
struct TitleDigest {
    std::size_t bytes = 0;
    std::uint64_t hash = 0;
    bool operator==(const TitleDigest&) const = default;
};

// A label as compaction compares it: equal keys for equal labels.
struct LabelKey {
    // The encoded label; for a label whose title is not kept, what follows
    // the title.
    std::string_view text;
    std::optional<TitleDigest> title;  // a title not kept
    bool operator==(const LabelKey&) const = default;
};

inline std::uint64_t hashOf(const LabelKey& key) {
    const std::uint64_t text = std::hash<std::string_view>()(key.text);
    return key.title ? text ^ (key.title->hash * 0x9e3779b97f4a7c15ULL) : text;
}

// A label as a node keeps it once compaction has asked for it.
struct KeptLabel {
    std::string text;
    std::optional<TitleDigest> title;
    LabelKey key() const { return {text, title}; }
};
