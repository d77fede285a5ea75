#include "render/tree_printer.h"

#include <iterator>
#include <string_view>
#include <variant>
#include <vector>

#include "text/visible_text.h"

namespace {

// Writes the node's arguments after its label, each encoded only as far as
// the line shows it, and stops once the line is cut.
void printArguments(const ProcessNode& node, LineWriter& writer, Labeller& labeller) {
    const ArgumentVector arguments = labeller.arguments(node);
    const TextSink sink = [&writer](std::string_view text) { return writer.addArgumentText(text); };
    if (arguments.text.empty()) {
        // A read cut before any argument: the mark stands alone.
        if (arguments.cut) writer.writeArgument(Labeller::cutMark, true);
        return;
    }
    for (WordReader words(arguments.text); !words.done() && !writer.isTruncated();) {
        const std::string_view word = words.next();
        const bool last = words.done();
        writer.beginArgument(last);
        if (visEncodeInto(word, sink) && last && arguments.cut) sink(Labeller::cutMark);
        writer.endArgument();
    }
}

// Writes `node`'s branch drawing and label (and, with `options.arguments`,
// its arguments and the end of its line). The label is encoded only as far
// as the line shows it.
void printNode(ProcessNode& node, LineWriter& writer, Labeller& labeller,
               const OutputOptions& options) {
    writer.beginLabel(node.highlight, node.fold.group());
    labeller.writeLabel(node,
                        [&writer](std::string_view text) { return writer.addLabelText(text); });
    writer.endLabel();
    if (!options.arguments) return;
    printArguments(node, writer, labeller);
    writer.endLine();
}

// A printed node whose children are being printed, and where that stands.
template <typename Index>
struct Visit {
    ProcessNode* node;
    typename Index::const_iterator next;  // the next child to print, or end
    typename Index::const_iterator end;
    std::size_t size;     // entries of the index, hidden ones included
    std::size_t printed;  // children printed so far
};

// Prints the node itself (its line, or the start of it) and begins the
// visit of its children.
template <typename Index>
Visit<Index> enterNode(ProcessNode& node, LineWriter& writer, Labeller& labeller,
                       const Index& children, const OutputOptions& options) {
    printNode(node, writer, labeller, options);
    return {&node, children.begin(), children.end(), children.size(), 0};
}

// Ends the visit of a node whose children are all printed. A leaf ends its
// line; with --arguments every line has already ended.
template <typename Index>
void leaveNode(const Visit<Index>& visit, LineWriter& writer, const OutputOptions& options) {
    writer.leaveNode();
    if (visit.size == 0 && !options.arguments) writer.endLine();
}

// Takes the next child of `visit` and tells the writer whether it is the
// first and whether it is the last child printed. It is the last when every
// entry after it is hidden. Hidden entries are the members folded into a
// group after its head (the head has the lowest pid and comes first in
// either order), so they are not counted as children to come: when the
// rest of the child's own group makes up every entry not yet printed, the
// child is last without looking further; otherwise the entries after it are
// walked past the hidden ones, and the first visible one is the next child.
template <typename Index>
ProcessNode& takeChild(Visit<Index>& visit, LineWriter& writer) {
    ProcessNode& child = **visit.next;
    // The rest of the child's group; a child heading none stands for itself.
    const std::uint64_t groupRest = child.fold.group().value_or(1) - 1;
    bool isLast = groupRest + visit.printed == visit.size - 1;
    auto next = std::next(visit.next);
    if (!isLast) {
        while (next != visit.end && (*next)->fold.part() == Fold::hidden) ++next;
        isLast = next == visit.end;
    }
    writer.enterChild(visit.printed == 0, isLast);
    visit.next = isLast ? visit.end : next;
    ++visit.printed;
    return child;
}

// Print the node, then each child's tree in order. The path from the top
// down to the node being printed is kept on a stack of its own rather than
// on the call stack, which a deep enough tree would overflow.
// `childrenOf` gives a node's index of children.
template <typename Index, typename ChildrenOf>
void printTreeIn(ProcessNode& top, LineWriter& writer, Labeller& labeller, ChildrenOf childrenOf,
                 const OutputOptions& options) {
    if (top.fold.part() == Fold::hidden) return;  // folded into an earlier sibling
    std::vector<Visit<Index>> path;
    path.push_back(enterNode(top, writer, labeller, childrenOf(top), options));
    while (!path.empty()) {
        Visit<Index>& visit = path.back();
        if (visit.next == visit.end) {
            leaveNode(visit, writer, options);
            path.pop_back();
            continue;
        }
        ProcessNode& child = takeChild(visit, writer);
        if (child.fold.part() == Fold::hidden) continue;
        path.push_back(enterNode(child, writer, labeller, childrenOf(child), options));
    }
}

}  // namespace

void printTree(ProcessNode& node, LineWriter& writer, Labeller& labeller,
               const OutputOptions& options) {
    const auto byName = [](const ProcessNode& of) -> const ChildrenByName& {
        return of.childrenByName;
    };
    printTreeIn<ChildrenByName>(node, writer, labeller, byName, options);
}

void printTree(ProcessNode& node, LineWriter& writer, Labeller& labeller, const ProcessTable& table,
               const OutputOptions& options) {
    const auto byPid = [&table](const ProcessNode& of) -> const ChildrenByPid& {
        return table.childrenByPid(of);
    };
    printTreeIn<ChildrenByPid>(node, writer, labeller, byPid, options);
}

namespace {

// printTree in the order of `table`, the node's.
void printTreeInOrder(ProcessNode& node, LineWriter& writer, Labeller& labeller,
                      const ProcessTable& table, const OutputOptions& options) {
    if (table.childOrder() == ChildOrder::ByPid)
        printTree(node, writer, labeller, table, options);
    else
        printTree(node, writer, labeller, options);
}

}  // namespace

void printTrees(ProcessTable& table, const Roots& roots, LineWriter& writer, Labeller& labeller,
                const OutputOptions& options) {
    const ChildOrder order = table.childOrder();
    const RootSet* flagged = rootSetOf(roots);
    if (flagged == nullptr) {
        ProcessNode* top = std::get<SelectedTop>(roots).node;
        if (top != nullptr) printTreeInOrder(*top, writer, labeller, table, options);
    } else if (order == ChildOrder::ByPid) {
        for (ProcessNode& node : table)
            if (node.root) printTreeInOrder(node, writer, labeller, table, options);
    } else {
        for (ProcessNode* node : *flagged)
            printTreeInOrder(*node, writer, labeller, table, options);
    }
}
