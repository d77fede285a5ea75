#include "process/labeller.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "text/visible_text.h"

Labeller::Labeller(const LabelOptions& labelOptions, ArgumentSource source, const Roots& roots)
    : options(labelOptions),
      vectors(source),
      usersRoots(std::holds_alternative<UsersRoots>(roots)) {}

std::string_view Labeller::name(ProcessNode& node) {
    if (!node.nameEncoded) {
        // Most names are left as they are by the encoding: those are not
        // copied, the table keeps them for the whole run.
        if (!isPrintableAscii(node.nameCache)) node.nameCache = visEncode(node.nameCache);
        node.nameEncoded = true;
    }
    return node.nameCache;
}

bool Labeller::showsUser(const ProcessNode& node) const {
    if (!options.userChanges) return false;
    const std::optional<uid_t> uid = node.shown.realUid();
    if (!uid) return false;
    if (node.root) return !usersRoots && *uid != 0;
    return node.parent != nullptr && uid != node.parent->shown.realUid();
}

bool Labeller::isNameAlone(const ProcessNode& node) const {
    return !options.titles && !options.pids && !showsUser(node);
}

std::string_view Labeller::titleOf(const ProcessNode& node, bool& marked) {
    marked = false;
    if (!options.titles) return {};
    // An empty title, as a process exec'd with an empty argv[0] has, would
    // leave the process without a visible label: the name stands instead.
    // With the arguments shown, the whole vector is read at once, and a cut
    // is marked after them.
    const ArgumentVector read =
        argumentVector(node, options.argumentsFollow ? ArgumentExtent::all : ArgumentExtent::title);
    WordReader words(read.text);
    if (words.done()) {
        // A vector that could not be read in time: none of it is shown.
        marked = read.cut && !options.argumentsFollow;
        return {};
    }
    const std::string_view title = words.next();
    marked = !title.empty() && read.cut && words.done() && !options.argumentsFollow;
    return title;
}

std::string Labeller::decorationsOf(const ProcessNode& node) {
    const bool pids = options.pids;
    const bool user = showsUser(node);
    const bool parenthesised = !options.argumentsFollow && (pids || user);
    std::string text;
    if (parenthesised)
        text += '(';
    else if (pids)
        text += ',';
    if (pids) text += std::to_string(node.pid);
    if (user) {
        if (pids || options.argumentsFollow) text += ',';
        text += users.nameOf(*node.shown.realUid());
    }
    if (parenthesised) text += ')';
    return text;
}

LabelKey Labeller::label(ProcessNode& node) {
    if (node.labelCache) return node.labelCache->key();
    // Without a title, a pid or a user the label is the name: it is not
    // kept twice.
    if (isNameAlone(node)) return {.text = name(node), .title = std::nullopt};
    KeptLabel kept;
    bool marked = false;
    const std::string_view title = titleOf(node, marked);
    if (title.empty())
        kept.text = name(node);
    else if (title.size() <= keptTitleBytes)
        kept.text = visEncode(title);
    else
        kept.title = TitleDigest{title.size(), std::hash<std::string_view>()(title)};
    if (marked) kept.text += cutMark;
    kept.text += decorationsOf(node);
    node.labelCache = std::make_unique<KeptLabel>(std::move(kept));
    return node.labelCache->key();
}

bool Labeller::writeLabel(ProcessNode& node, const TextSink& sink) {
    if (isNameAlone(node)) return sink(name(node));
    const KeptLabel* kept = node.labelCache.get();
    if (kept != nullptr && !kept->title) return sink(kept->text);
    // The title is read, and encoded only as far as the sink takes it.
    bool marked = false;
    const std::string_view title = titleOf(node, marked);
    if (!(title.empty() ? sink(name(node)) : visEncodeInto(title, sink))) return false;
    if (kept != nullptr) return sink(kept->text);
    if (marked && !sink(cutMark)) return false;
    return sink(decorationsOf(node));
}

ArgumentVector Labeller::arguments(const ProcessNode& node) {
    const ArgumentVector read = argumentVector(node, ArgumentExtent::all);
    const std::size_t titleEnd = read.text.find('\0');
    if (titleEnd == std::string_view::npos) return {.text = {}, .cut = read.cut};
    return {.text = read.text.substr(titleEnd + 1), .cut = read.cut};
}

ArgumentVector Labeller::argumentVector(const ProcessNode& node, ArgumentExtent extent) {
    if (vectorOwner == &node &&
        (vectorExtent == ArgumentExtent::all || extent == ArgumentExtent::title))
        return vector;
    vectorOwner = nullptr;
    vector = vectors.vectorOf(node.pid, extent);
    vectorOwner = &node;
    vectorExtent = extent;
    return vector;
}
