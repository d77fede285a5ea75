/*
 * ProcessTree checks a plan, encodes it as wire nodes numbered in preorder, and forks one top
 * process that execs spawn_tree with the encoded plan on planFd and a report pipe on reportFd. The
 * constructor then reads one fixed-size report per planned process and stores each pid at its
 * preorder index. pids_, collectPaths and collectPlans all rely on that same preorder. A failure
 * after the fork kills and reaps the whole process group before the exception propagates. kill and
 * the destructor tear the group down at most once, because group is set to 0 first.
 */
#include "support/program/process_tree.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/program/exec_helpers.h"
#include "support/program/process_tree_wire.h"
#include "support/program/run_program.h"
#include "support/system/command_name.h"
#include "support/system/process_lifetime.h"

namespace wire = process_tree_wire;

namespace {

// Bounds that only a hung tree reaches, however busy the machine.
constexpr int readyTimeoutMilliseconds = 120'000;
constexpr int teardownTimeoutMilliseconds = 10'000;
// The kernel's comm holds 16 bytes including its terminating NUL, so a name may have 15 bytes at
// most.
constexpr std::size_t commLimit = 15;
constexpr std::size_t titleLimit = 4095;

// ---- Checking and encoding -------------------------------------------------

// Whether `process` plans nothing but a name and an argument vector: the rest
// of a process is the system's to give, or the plan's own to say.
bool plansOnlyNameAndArguments(const MemoryProcess& process) {
    // A default MemoryProcess is the reference: any member set away from its default, other than
    // name and arguments, makes the plan invalid.
    const MemoryProcess unplanned{};
    return process.pid == unplanned.pid && process.ppid == unplanned.ppid &&
           process.uid == unplanned.uid && process.argumentsCut == unplanned.argumentsCut &&
           process.kernel == unplanned.kernel && process.start == unplanned.start &&
           process.kthreadLine == unplanned.kthreadLine;
}

void check(const ProcessPlan& plan) {
    const std::string& name = plan.process.name;
    auto bad = [&](const std::string& what) {
        throw std::invalid_argument("process tree: process \"" + name + "\": " + what);
    };
    if (name.empty() || name.size() > commLimit) bad("name must have 1 to 15 bytes");
    if (name.find('\0') != std::string::npos) bad("NUL in the name");
    if (!plansOnlyNameAndArguments(plan.process))
        bad("only a name and arguments can be planned; the user is the plan's uid");
    const std::vector<std::string> arguments = plan.argumentVector();
    for (const std::string& argument : arguments)
        if (argument.find('\0') != std::string::npos) bad("NUL in an argument");
    if (plan.title) {
        std::size_t memory = 0;
        // Each argument occupies its bytes plus one NUL. For {"ab", "c"} that is 3 + 2 = 5, so the
        // title "abcd" with its NUL just fits.
        for (const std::string& argument : arguments) memory += argument.size() + 1;
        if (plan.title->find('\0') != std::string::npos) bad("NUL in the title");
        if (plan.title->size() + 1 > memory || plan.title->size() > titleLimit)
            bad("title does not fit in the argument memory");
    }
    if ((plan.uid || plan.gid) && !ProcessTree::canSwitchUsers()) bad("another user needs root");
    // The recursion checks every node before anything is spawned, so a bad plan throws
    // invalid_argument with nothing to tear down.
    if (plan.zombie && !plan.children.empty()) bad("a zombie cannot have children");
    for (const ProcessPlan& child : plan.children) check(child);
}

void checkLabels(const ProcessPlan& top, const ProcessPlan& node) {
    if (!node.label.empty()) {
        // The node itself has the label: at() fails only when another has it too.
        try {
            (void)top.at(node.label);
        } catch (const std::out_of_range&) {
            throw std::invalid_argument("process tree: label \"" + node.label + "\" used twice");
        }
    }
    for (const ProcessPlan& child : node.children) checkLabels(top, child);
}

// Assigns indices in preorder; nextIndex ends as the total count. A planned uid sets the gid to
// the same number unless a gid is planned. For example, uid 1234 alone gives 1234:1234. A node
// with neither uid nor gid copies its parent's switch, and the top node keeps the test's own ids.
wire::Node toWire(const ProcessPlan& plan, std::uint32_t& nextIndex, const wire::Node* parent) {
    wire::Node node;
    node.index = nextIndex++;
    node.name = plan.process.name;
    // The image depends on the planned name, so each process gets a spawn_tree image for that
    // name.
    node.image = imageNamed(toolPath("spawn_tree"), plan.process.name);
    node.argv = plan.argumentVector();
    node.zombie = plan.zombie;
    node.retitle = plan.title.has_value();
    node.title = plan.title.value_or("");
    if (plan.uid || plan.gid) {
        node.switchUser = true;
        node.uid =
            plan.uid.value_or(parent != nullptr && parent->switchUser ? parent->uid : getuid());
        node.gid = plan.gid.value_or(plan.uid ? static_cast<gid_t>(*plan.uid)
                                     : parent != nullptr && parent->switchUser ? parent->gid
                                                                               : getgid());
    } else if (parent != nullptr && parent->switchUser) {
        node.switchUser = true;
        node.uid = parent->uid;
        node.gid = parent->gid;
    }
    for (const ProcessPlan& child : plan.children)
        node.children.push_back(toWire(child, nextIndex, &node));
    return node;
}

// ---- Processes -------------------------------------------------------------

int millisecondsSince(double start) { return static_cast<int>((now() - start) * 1000); }

// The encoded plan goes into an anonymous memory file. The loop retries on EINTR and continues
// after partial writes until every byte is written.
int planFile(const wire::Node& top) {
    std::string bytes;
    wire::encode(top, bytes);
    int fd = memfd_create("process_tree", MFD_CLOEXEC);
    if (fd < 0) throw std::runtime_error("process tree: memfd_create failed");
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("process tree: writing the plan failed");
        }
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

// Forks the top process into a group of its own and execs spawn_tree in it.
pid_t startTop(const wire::Node& top, int reportWrite) {
    // The argument words are copied so that execve gets mutable char pointers that outlive the
    // vector it reads.
    std::vector<std::string> words = top.argv;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int plan = planFile(top);
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t pid = fork();
    if (pid < 0) {
        close(plan);
        close(devNull);
        throw std::runtime_error("process tree: fork failed");
    }
    if (pid == 0) {
        setpgid(0, 0);
        dieWithParent();
        // Lift both descriptors above 4 first: either may be 3 or 4 already.
        int from = fcntl(plan, F_DUPFD_CLOEXEC, wire::reportFd + 1);
        int to = fcntl(reportWrite, F_DUPFD_CLOEXEC, wire::reportFd + 1);
        // dup2 does not carry over FD_CLOEXEC, so only planFd and reportFd, plus 0 and 1 on
        // /dev/null, survive the exec. Any setup failure exits with 127 without reporting.
        if (from < 0 || to < 0 || !wire::moveDescriptor(devNull, 0) ||
            !wire::moveDescriptor(devNull, 1) || dup2(from, wire::planFd) < 0 ||
            dup2(to, wire::reportFd) < 0)
            _exit(127);
        // Closes the lifted copies and every other inherited descriptor above reportFd.
        close_range(wire::reportFd + 1, ~0U, 0);
        execve(top.image.c_str(), argv.data(), environ);
        // Reaching this line means execve failed. The error is reported as index 0 so that the
        // waiting constructor throws with the top's path.
        wire::Report message{};
        message.index = 0;
        message.pid = static_cast<std::int32_t>(getpid());
        std::strncpy(message.error, "exec of spawn_tree failed", sizeof message.error - 1);
        ssize_t ignored = write(wire::reportFd, &message, sizeof message);
        (void)ignored;
        _exit(127);
    }
    setpgid(pid, pid);  // also here, so that the group exists whoever runs first
    close(plan);
    close(devNull);
    return pid;
}

// Reads one report per process; throws on an error report or a timeout.
void awaitReports(int reportRead, std::vector<pid_t>& pids, const std::vector<std::string>& paths) {
    const double start = now();
    std::size_t ready = 0;
    while (ready < pids.size()) {
        // The remaining time is recomputed on each pass, so interrupted polls do not extend the
        // overall 120 s bound.
        int left = readyTimeoutMilliseconds - millisecondsSince(start);
        if (left <= 0) throw std::runtime_error("process tree: not in place within 120 s");
        pollfd fd{reportRead, POLLIN, 0};
        int polled = poll(&fd, 1, left);
        if (polled < 0 && errno != EINTR) throw std::runtime_error("process tree: poll failed");
        if (polled <= 0) continue;
        wire::Report message{};
        ssize_t n = read(reportRead, &message, sizeof message);
        if (n < 0 && errno == EINTR) continue;
        // A short read or end of file means every write end is closed: all processes that held it
        // have exited.
        if (n != static_cast<ssize_t>(sizeof message))
            throw std::runtime_error("process tree: processes ended before all were in place");
        std::size_t index = static_cast<std::size_t>(message.index);
        std::string where = index < paths.size() ? paths[index] : "?";
        if (message.error[0] != '\0')
            throw std::runtime_error("process tree: \"" + where + "\": " + message.error);
        // Rejects an index outside the plan and a second report for an index that already has its
        // pid.
        if (index >= pids.size() || pids[index] != 0)
            throw std::runtime_error("process tree: unexpected report for \"" + where + "\"");
        pids[index] = message.pid;
        ++ready;
    }
}

void collectPaths(const ProcessPlan& plan, const std::string& parentPath,
                  std::vector<std::string>& paths) {
    const std::string& name = plan.process.name;
    // Paths carry no "#N" suffix, so error messages for same-named siblings show the same path.
    // Each path's index equals its wire index.
    paths.push_back(parentPath.empty() ? name : parentPath + "/" + name);
    std::string own = paths.back();
    for (const ProcessPlan& child : plan.children) collectPaths(child, own, paths);
}

// Same preorder as toWire, so a plan's position in this list is its index in pids_.
void collectPlans(const ProcessPlan& plan, std::vector<const ProcessPlan*>& plans) {
    plans.push_back(&plan);
    for (const ProcessPlan& child : plan.children) collectPlans(child, plans);
}

// Kills the group and waits until none of it is left. The test process is
// a subreaper (see the constructor), so every process of the group ends as
// its child, orphans included, and is reaped here rather than at some later
// time by init.
void tearDown(pid_t group) {
    ::kill(-group, SIGKILL);
    const double start = now();
    for (;;) {
        // Reaps group members until waitpid fails for a reason other than EINTR, for example when
        // no member is a child of this process yet.
        while (waitpid(-group, nullptr, 0) > 0 || errno == EINTR) {
        }
        // kill with signal 0 fails with ESRCH only when no process of the group exists, zombies
        // included.
        if (::kill(-group, 0) != 0 && errno == ESRCH) return;
        // After 10 s the teardown gives up silently rather than hanging the test.
        if (millisecondsSince(start) > teardownTimeoutMilliseconds) return;
        // Some process of the group is still exiting and not yet ours.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

ProcessPlan ProcessTree::parse(std::string_view compactText) { return parsePlan(compactText); }

// Only an effective uid of 0 can set another user's real, effective and saved ids.
bool ProcessTree::canSwitchUsers() { return geteuid() == 0; }

ProcessTree::ProcessTree(std::string_view compactText) : ProcessTree(parse(compactText)) {}

ProcessTree::ProcessTree(const ProcessPlan& top) : plan_(top) {
    // Both checks run before any process exists, so plan errors throw without any teardown.
    check(plan_);
    checkLabels(plan_, plan_);
    std::uint32_t count = 0;
    wire::Node node = toWire(plan_, count, nullptr);
    std::vector<std::string> paths;
    collectPaths(plan_, "", paths);
    // Orphans of the tree come to this process, so that tearDown can reap
    // them at once.
    adoptOrphans();
    int report[2];
    // O_CLOEXEC keeps the pipe out of unrelated execs; the forked top receives the write end as
    // reportFd through dup2.
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("process tree: pipe failed");
    try {
        group = startTop(node, report[1]);
    } catch (...) {
        close(report[0]);
        close(report[1]);
        throw;
    }
    // The parent must drop its own write end, otherwise the pipe would never reach end of file and
    // an early exit of the tree would show up only as the 120 s timeout.
    close(report[1]);
    pids_.assign(count, 0);
    try {
        awaitReports(report[0], pids_, paths);
    } catch (...) {
        close(report[0]);
        tearDown(group);
        throw;
    }
    close(report[0]);
}

// The source gets group 0, so only the new object tears down the processes.
ProcessTree::ProcessTree(ProcessTree&& other) noexcept
    : plan_(std::move(other.plan_)),
      pids_(std::move(other.pids_)),
      group(std::exchange(other.group, 0)) {}

ProcessTree::~ProcessTree() { kill(); }

void ProcessTree::kill() {
    // group is cleared before tearDown, so a later kill or the destructor does nothing.
    if (group > 0) tearDown(std::exchange(group, 0));
}

pid_t ProcessTree::pid(std::string_view key) const {
    // at throws out_of_range when the key matches no process or several; pointer identity then
    // finds the preorder index.
    const ProcessPlan& wanted = plan_.at(key);
    std::vector<const ProcessPlan*> plans;
    collectPlans(plan_, plans);
    for (std::size_t i = 0; i < plans.size(); ++i)
        if (plans[i] == &wanted) return pids_.at(i);
    throw std::out_of_range("process tree: no process at \"" + std::string(key) + "\"");
}
