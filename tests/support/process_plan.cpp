/*
 * Parses the compact text of process trees into ProcessPlan trees, finds one node by label or by
 * path, and flattens a tree into MemoryProcess records. Records get pids 1, 2, ... in depth-first
 * preorder, with children in their listed order. recordPid walks the same order to give a node's
 * pid without building the records.
 */
#include "support/process_plan.h"

#include <charconv>
#include <stdexcept>
#include <utility>

namespace {

// ---- Addressing ------------------------------------------------------------

// One step of a path: a name and which of the siblings of that name (from 1;
// 0 when not given).
struct Step {
    std::string_view name;
    std::size_t ordinal = 0;
};

// A step such as getty#3 names the third sibling called getty. When the text after the last '#' is
// not wholly a positive number, as in a#x or a#0, the whole text is the name and no ordinal is
// given.
Step parseStep(std::string_view text) {
    Step step{text, 0};
    std::size_t hash = text.rfind('#');
    if (hash == std::string_view::npos) return step;
    std::size_t ordinal = 0;
    const char* first = text.data() + hash + 1;
    const char* last = text.data() + text.size();
    auto [stop, ec] = std::from_chars(first, last, ordinal);
    if (ec != std::errc{} || stop != last || ordinal == 0) return step;
    return Step{text.substr(0, hash), ordinal};
}

template <typename Plan>
void collectByLabel(Plan& node, std::string_view label, std::vector<Plan*>& found) {
    // An empty label never matches, so an empty key always falls through to the path search.
    if (!label.empty() && node.label == label) found.push_back(&node);
    for (auto& child : node.children) collectByLabel(child, label, found);
}

// The processes whose path from `top` is `path`.
template <typename Plan>
std::vector<Plan*> findByPath(Plan& top, std::string_view path) {
    // The first step is checked against top itself, and each later step against the children of
    // every node matched so far. A step without an ordinal keeps every sibling of that name:
    // init/getty matches all three gettys, and init/getty#2 matches only the second.
    std::vector<Plan*> level{&top};
    bool first = true;
    while (!level.empty()) {
        std::size_t slash = path.find('/');
        Step step = parseStep(path.substr(0, slash));
        std::vector<Plan*> next;
        auto consider = [&](auto& candidates) {
            std::size_t seen = 0;
            for (auto& candidate : candidates) {
                if (candidate.process.name != step.name) continue;
                ++seen;
                if (step.ordinal == 0 || seen == step.ordinal) next.push_back(&candidate);
            }
        };
        if (first) {
            if (top.process.name == step.name && step.ordinal <= 1) next.push_back(&top);
        } else {
            for (Plan* parent : level) consider(parent->children);
        }
        first = false;
        level = std::move(next);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return level;
}

template <typename Plan>
Plan& findOne(Plan& top, std::string_view key) {
    std::vector<Plan*> found;
    collectByLabel(top, key, found);
    // A label wins over a path: the path is tried only when no label equals the key, and exactly
    // one match is required.
    if (found.empty()) found = findByPath(top, key);
    if (found.size() == 1) return *found.front();
    throw std::out_of_range("process tree: " + std::string(found.empty() ? "no" : "more than one") +
                            " process at \"" + std::string(key) + "\"");
}

// ---- Compact text ----------------------------------------------------------

class CompactParser {
  public:
    explicit CompactParser(std::string_view text) : rest(text) {}

    ProcessPlan top() {
        std::vector<ProcessPlan> nodes = node();
        skipBlanks();
        // The whole text must be a single node with only blanks after it, so "a b" fails, and so
        // does "a*2", which yields two nodes.
        if (nodes.size() != 1 || !rest.empty()) error("one top process expected");
        return std::move(nodes.front());
    }

  private:
    std::string_view rest;

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
    static bool isSpecial(char c) { return isBlank(c) || c == '(' || c == ')' || c == '*'; }

    [[noreturn]] void error(const std::string& what) const {
        throw std::invalid_argument("process tree text: " + what + " at \"" + std::string(rest) +
                                    "\"");
    }

    void skipBlanks() {
        while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    }

    std::vector<ProcessPlan> node() {
        skipBlanks();
        std::size_t length = 0;
        while (length < rest.size() && !isSpecial(rest[length])) ++length;
        if (length == 0) error("name expected");
        ProcessPlan plan;
        plan.process.name = std::string(rest.substr(0, length));
        rest.remove_prefix(length);
        // A count such as getty*3 repeats the node together with its whole subtree. The copies are
        // made after the children are parsed, so each copy has them all, and a counted child adds
        // that many siblings.
        std::size_t count = 1;
        if (!rest.empty() && rest.front() == '*') {
            rest.remove_prefix(1);
            auto [stop, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
            if (ec != std::errc{} || count == 0) error("count expected");
            rest.remove_prefix(static_cast<std::size_t>(stop - rest.data()));
        }
        if (!rest.empty() && rest.front() == '(') {
            rest.remove_prefix(1);
            for (;;) {
                skipBlanks();
                if (rest.empty()) error("')' expected");
                if (rest.front() == ')') break;
                for (ProcessPlan& child : node()) plan.children.push_back(std::move(child));
            }
            rest.remove_prefix(1);
        }
        return std::vector<ProcessPlan>(count, plan);
    }
};

}  // namespace

ProcessPlan& ProcessPlan::at(std::string_view key) { return findOne(*this, key); }

const ProcessPlan& ProcessPlan::at(std::string_view key) const { return findOne(*this, key); }

std::vector<std::string> ProcessPlan::argumentVector() const {
    return process.arguments.empty() ? std::vector<std::string>{process.name} : process.arguments;
}

ProcessPlan parsePlan(std::string_view compactText) { return CompactParser(compactText).top(); }

std::vector<MemoryProcess> recordsOf(const ProcessPlan& top) {
    struct Pending {
        const ProcessPlan* plan;
        pid_t parent;
        uid_t uid;
    };
    std::vector<MemoryProcess> processes;
    // Children are pushed in reverse so that the first child is popped first, giving pids in
    // preorder: for a(b(c) d), a=1, b=2, c=3, d=4.
    std::vector<Pending> stack{{&top, 0, 0}};
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        MemoryProcess process = item.plan->process;
        process.pid = static_cast<pid_t>(processes.size() + 1);
        process.ppid = item.parent;
        // A node without a uid of its own takes the uid its parent ended up with, starting from 0
        // at the top.
        process.uid = item.plan->uid.value_or(item.uid);
        process.arguments = item.plan->title ? std::vector<std::string>{*item.plan->title}
                                             : item.plan->argumentVector();
        for (auto child = item.plan->children.rbegin(); child != item.plan->children.rend();
             ++child)
            stack.push_back({&*child, process.pid, process.uid});
        processes.push_back(std::move(process));
    }
    return processes;
}

pid_t recordPid(const ProcessPlan& top, std::string_view key) {
    // The walk repeats the order of recordsOf, so the counter equals the pid recordsOf gives. The
    // node is compared by address, so the key must resolve within this same tree.
    const ProcessPlan* wanted = &top.at(key);
    pid_t pid = 0;
    std::vector<const ProcessPlan*> stack{&top};
    while (!stack.empty()) {
        const ProcessPlan* plan = stack.back();
        stack.pop_back();
        ++pid;
        if (plan == wanted) return pid;
        for (auto child = plan->children.rbegin(); child != plan->children.rend(); ++child)
            stack.push_back(&*child);
    }
    throw std::out_of_range("no process at " + std::string(key));
}
