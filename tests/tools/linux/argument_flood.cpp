// argument_flood: a process whose argument memory holds as much as an execve
// can pass, laid out as LAYOUT, with CHILDREN forked children that share
// those pages; every one of them then sleeps until it is killed.
//
//     argument_flood LAYOUT BYTE CHILDREN
//
// LAYOUT:
//   title        one word of nearly 6 MiB of BYTE: the title
//   argument     the word "argument_flood", then one word of nearly 6 MiB
//                of BYTE
//   words        the word "argument_flood", then five words of 130,000
//                bytes of BYTE
//   empty-words  the word "argument_flood", then about 650,000 empty words,
//                then "x" (BYTE is not used)
// BYTE is a number (0x01, 120, ...), never 0.
//
// It execs itself with the stack limit raised so that the kernel takes the
// 46 arguments of 128 KiB - 1 bytes that fill the memory (or the empty
// words), rewrites the memory into the layout, forks the children (each
// dies with its parent) and prints "ready" on standard output once
// /proc/self/cmdline reads the layout and every child runs. On any failure
// it says why on standard error and exits 1.
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/system/argument_memory.h"
#include "support/system/process_lifetime.h"

namespace {

constexpr char innerMark[] = "--flooded";
constexpr std::size_t longWord = 128 * 1024 - 1;  // the longest word execve takes
constexpr std::size_t longWords = 46;
constexpr std::size_t emptyWords = 650000;

int fail(const char* what) {
    std::fprintf(stderr, "argument_flood: %s: %s\n", what, std::strerror(errno));
    return 1;
}

// Execs this program again with the words that make room for `layout`.
int execFlooded(const char* self, const char* layout, const char* byte, const char* children) {
    // An execve takes arguments up to a quarter of the stack limit, and
    // never more than 6 MiB.
    const rlimit stack{.rlim_cur = 64ull << 20, .rlim_max = 64ull << 20};
    rlimit old{};
    getrlimit(RLIMIT_STACK, &old);
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < stack.rlim_max) return fail("stack limit");
    if (setrlimit(RLIMIT_STACK, &stack) != 0) return fail("setrlimit");
    const bool empty = std::strcmp(layout, "empty-words") == 0;
    const std::string filler(longWord, 'a');
    std::vector<const char*> words = {self, innerMark, layout, byte, children};
    if (empty) {
        words.insert(words.end(), emptyWords, "");
        words.push_back("x");
    } else {
        words.insert(words.end(), longWords, filler.c_str());
    }
    words.push_back(nullptr);
    // The program's own path, so that the command name stays its own.
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return fail("readlink");
    path[length] = '\0';
    execv(path, const_cast<char* const*>(words.data()));
    return fail("execv");
}

// The memory from argv[0] to the end of the last argument, rewritten as
// `layout`; the text the kernel reports for it afterwards.
std::string rewrite(int argc, char** argv, const std::string& layout, char byte) {
    char* const start = argv[0];
    char* const end = argv[argc - 1] + std::strlen(argv[argc - 1]) + 1;
    const auto size = static_cast<std::size_t>(end - start);
    std::string text(size, byte);
    const std::string name = "argument_flood";
    if (layout == "title") {
        text.back() = '\0';
    } else if (layout == "argument") {
        text.replace(0, name.size() + 1, name + '\0');
        text.back() = '\0';
    } else if (layout == "words") {
        text = name + '\0';
        for (int i = 0; i < 5; ++i) text += std::string(130000, byte) + '\0';
        text.resize(size, '\0');
    } else {
        text.assign(size, '\0');
        text.replace(0, name.size(), name);
        text.replace(size - 2, 1, "x");
    }
    std::memcpy(start, text.data(), size);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4) return execFlooded(argv[0], argv[1], argv[2], argv[3]);
    if (argc < 6 || std::strcmp(argv[1], innerMark) != 0) {
        std::fprintf(stderr, "usage: argument_flood LAYOUT BYTE CHILDREN\n");
        return 1;
    }
    const std::string layout = argv[2];
    const auto byte = static_cast<char>(std::strtoul(argv[3], nullptr, 0));
    const int children = std::atoi(argv[4]);
    if (byte == '\0' || (layout != "title" && layout != "argument" && layout != "words" &&
                         layout != "empty-words")) {
        std::fprintf(stderr, "argument_flood: unknown layout or byte\n");
        return 1;
    }
    const std::string text = rewrite(argc, argv, layout, byte);
    if (ownArgumentMemory() != text) {
        std::fprintf(stderr, "argument_flood: the kernel does not report the rewritten memory\n");
        return 1;
    }
    for (int i = 0; i < children; ++i) {
        const pid_t child = fork();
        if (child < 0) return fail("fork");
        if (child == 0) {
            dieWithParent();
            if (getppid() == 1) _exit(0);
            for (;;) pause();
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
