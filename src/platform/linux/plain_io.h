// Opening and reading the files of /proc: read-only descriptors that no
// child inherits, closed on every path out. Errors come back as from libc:
// -1 with errno set.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// An open descriptor, closed when this goes, on every path out of the
// reading, a thrown bad_alloc among them.
class OpenFile {
  public:
    OpenFile(int dirFd, const char* path) : fd(openat(dirFd, path, O_RDONLY | O_CLOEXEC)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // Keeps errno: a caller reports why a read failed, not what closing
    // the file said.
    ~OpenFile() {
        if (fd < 0) return;
        const int error = errno;
        close(fd);
        errno = error;
    }

    // Whether the file was opened; when not, errno says why.
    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }

  private:
    int fd;
};

// Reads into `buffer` until it is full or a read comes back shorter than
// asked: the kernel hands out a per-process text whole when it fits, so a
// short read is the end, and that spares one read per file. A read that a
// signal interrupts is made again. The byte count, or -1 with errno set.
inline ssize_t readUpTo(int fd, char* buffer, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const ssize_t n = read(fd, buffer + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        const bool shortRead = static_cast<std::size_t>(n) < size - total;
        total += static_cast<std::size_t>(n);
        if (shortRead) break;
    }
    return static_cast<ssize_t>(total);
}
