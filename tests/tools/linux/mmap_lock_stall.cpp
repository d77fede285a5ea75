// mmap_lock_stall: a process whose memory-map lock stays taken, so that
// reading its /proc/PID/cmdline waits until it is killed.
//
//     mmap_lock_stall DIRECTORY
//
// In a mount namespace of its own (and a user namespace, when not root) it
// mounts on DIRECTORY a FUSE file system of one file, "page", served by a
// child that never answers a read. It maps that file; a second child reads
// the mapping through /proc/PARENT/mem, which holds this process's map lock
// for reading while the page is read, that is for ever; then a thread of
// this process asks for the lock for writing (an mmap call) and queues. A
// reader of the lock, such as a read of this process's argument text, now
// waits behind that thread. Once the thread is seen waiting it prints
// "ready PID" on standard output and sleeps until it is killed; its children
// die with it, and with the server gone every wait ends. When FUSE cannot be
// mounted it prints "unavailable: REASON" and exits 2.
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t rootNode = 1;
constexpr std::uint64_t pageNode = 2;
constexpr std::size_t pageSize = 4096;

[[noreturn]] void unavailable(const std::string& reason) {
    std::printf("unavailable: %s\n", reason.c_str());
    std::exit(2);
}

std::string reasonOf(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeFile(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    file.flush();
    return file.good();
}

// A mount namespace of this process's own: root's, or one inside a user
// namespace where this user is root.
void enterOwnMountNamespace() {
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0) unavailable(reasonOf("unshare(CLONE_NEWNS)"));
    } else {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            unavailable(reasonOf("unshare(CLONE_NEWUSER | CLONE_NEWNS)"));
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            unavailable("cannot map this user in a user namespace");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        unavailable(reasonOf("making the mounts private"));
}

void reply(int fuse, const fuse_in_header& in, int error, const void* body, std::size_t size) {
    fuse_out_header out{};
    out.len = static_cast<std::uint32_t>(sizeof out + size);
    out.error = -error;
    out.unique = in.unique;
    std::vector<char> message(sizeof out + size);
    std::memcpy(message.data(), &out, sizeof out);
    if (size > 0) std::memcpy(message.data() + sizeof out, body, size);
    if (write(fuse, message.data(), message.size()) < 0) _exit(1);
}

fuse_attr attributesOf(std::uint64_t node) {
    fuse_attr attr{};
    attr.ino = node;
    attr.mode = node == rootNode ? (S_IFDIR | 0755) : (S_IFREG | 0444);
    attr.nlink = node == rootNode ? 2 : 1;
    attr.size = node == rootNode ? 0 : pageSize;
    attr.blksize = pageSize;
    return attr;
}

// Serves the file system on `fuse`: answers everything but a read, and
// writes a byte to `readSeen` for each read it leaves unanswered.
[[noreturn]] void serve(int fuse, int readSeen) {
    std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 128 * 1024);
    for (;;) {
        const ssize_t got = read(fuse, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) {
            std::perror("mmap_lock_stall: reading /dev/fuse");
            _exit(1);
        }
        fuse_in_header in;
        std::memcpy(&in, buffer.data(), sizeof in);
        const char* const body = buffer.data() + sizeof in;
        switch (in.opcode) {
            case FUSE_INIT: {
                fuse_init_in asked;
                std::memcpy(&asked, body, sizeof asked);
                fuse_init_out init{};
                init.major = FUSE_KERNEL_VERSION;
                init.minor = std::min<std::uint32_t>(asked.minor, FUSE_KERNEL_MINOR_VERSION);
                init.max_readahead = asked.max_readahead;
                init.max_write = pageSize;
                reply(fuse, in, 0, &init, sizeof init);
                break;
            }
            case FUSE_LOOKUP: {
                if (in.nodeid != rootNode || std::strcmp(body, "page") != 0) {
                    reply(fuse, in, ENOENT, nullptr, 0);
                    break;
                }
                fuse_entry_out entry{};
                entry.nodeid = pageNode;
                entry.entry_valid = 3600;
                entry.attr_valid = 3600;
                entry.attr = attributesOf(pageNode);
                reply(fuse, in, 0, &entry, sizeof entry);
                break;
            }
            case FUSE_GETATTR: {
                fuse_attr_out attr{};
                attr.attr_valid = 3600;
                attr.attr = attributesOf(in.nodeid);
                reply(fuse, in, 0, &attr, sizeof attr);
                break;
            }
            case FUSE_OPEN:
            case FUSE_OPENDIR: {
                fuse_open_out open{};
                reply(fuse, in, 0, &open, sizeof open);
                break;
            }
            case FUSE_READ:
                if (write(readSeen, "r", 1) < 0) _exit(1);
                break;  // never answered
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            case FUSE_INTERRUPT:
                break;  // take no answer
            case FUSE_FLUSH:
            case FUSE_RELEASE:
            case FUSE_RELEASEDIR:
            case FUSE_ACCESS:
            case FUSE_DESTROY:
                reply(fuse, in, 0, nullptr, 0);
                break;
            default:
                reply(fuse, in, ENOSYS, nullptr, 0);
        }
    }
}

// Whether the thread `tid` of this process waits in the kernel without
// being interruptible (state D), as it does for the map lock. Once the lock
// is held nothing here may allocate memory (that may need the lock too):
// plain system calls and buffers on the stack.
bool waitsInTheKernel(pid_t tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    char text[1024];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    const char* const close = std::strrchr(text, ')');
    return close != nullptr && close[1] == ' ' && close[2] == 'D';
}

// Says `text` and exits with `status`, allocating nothing.
[[noreturn]] void sayAndExit(const char* text, int status) {
    if (write(STDOUT_FILENO, text, std::strlen(text)) < 0) _exit(1);
    _exit(status);
}

bool waitFor(int fd, int milliseconds) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, milliseconds) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mmap_lock_stall DIRECTORY\n");
        return 1;
    }
    const std::string directory = argv[1];
    const pid_t self = getpid();
    enterOwnMountNamespace();
    const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) unavailable(reasonOf("/dev/fuse"));
    const std::string options = "fd=" + std::to_string(fuse) +
                                ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                                ",group_id=" + std::to_string(getgid());
    int seen[2];
    if (pipe(seen) != 0) unavailable(reasonOf("pipe"));
    // The device serves requests once it is mounted.
    if (mount("vindle-stall", directory.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0)
        unavailable(reasonOf("mounting FUSE"));
    const pid_t server = fork();
    if (server < 0) unavailable(reasonOf("fork"));
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != self) _exit(0);
        serve(fuse, seen[1]);
    }
    close(fuse);
    const int file = open((directory + "/page").c_str(), O_RDONLY);
    if (file < 0) unavailable(reasonOf("opening the FUSE file"));
    void* const page = mmap(nullptr, pageSize, PROT_READ, MAP_SHARED, file, 0);
    if (page == MAP_FAILED) unavailable(reasonOf("mapping the FUSE file"));
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);  // the child may read our memory
    // The thread that will queue for the lock, started before the lock is
    // taken: starting a thread maps its stack, which needs the lock too.
    int go[2];
    if (pipe(go) != 0) unavailable(reasonOf("pipe"));
    std::atomic<pid_t> writer{0};
    std::thread([&writer, go] {
        writer = static_cast<pid_t>(syscall(SYS_gettid));
        char byte;
        if (read(go[0], &byte, 1) == 1)
            mmap(nullptr, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }).detach();
    while (writer == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const pid_t memoryReader = fork();
    if (memoryReader < 0) unavailable(reasonOf("fork"));
    if (memoryReader == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != self) _exit(0);
        const int memory = open(("/proc/" + std::to_string(self) + "/mem").c_str(), O_RDONLY);
        char byte;
        if (memory >= 0) pread(memory, &byte, 1, reinterpret_cast<off_t>(page));
        _exit(1);  // only when the read ended after all
    }
    char ready[64];
    std::snprintf(ready, sizeof ready, "ready %d\n", static_cast<int>(self));
    if (!waitFor(seen[0], 10000))
        sayAndExit("unavailable: the mapped page was never asked of the server\n", 2);
    if (write(go[1], "g", 1) != 1) sayAndExit("unavailable: cannot start the writer\n", 2);
    for (int tries = 0; !waitsInTheKernel(writer); ++tries) {
        if (tries == 1000)
            sayAndExit("unavailable: the thread that maps memory never waited for the lock\n", 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (write(STDOUT_FILENO, ready, std::strlen(ready)) < 0) _exit(1);
    for (;;) pause();
}
