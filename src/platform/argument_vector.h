// A process's argument vector as the platform layer reads it, and how much
// of it a caller needs.
#pragma once

#include <cstdint>
#include <string_view>

// How much of a vector is read: the title (its first string) is all that a
// label needs; the arguments need the rest. A source may give more than
// asked for.
enum class ArgumentExtent : std::uint8_t { title, all };

// A vector as its words one after the other, each followed by a NUL, in one
// text: empty when there is no vector. A vector read from the kernel is
// read no further than an execve could have passed; `cut` says that the
// process's text went on beyond where the read stopped, so that its last
// word may be a part of one and words after it are missing. An empty text
// with `cut` set: the process has a vector, but it could not be read in
// time.
struct ArgumentVector {
    std::string_view text;
    bool cut = false;
};

// Takes the words of a vector's text one after the other.
class WordReader {
  public:
    explicit WordReader(std::string_view vectorText) : rest(vectorText) {}

    // Whether every word has been taken.
    bool done() const { return rest.empty(); }

    // The next word, without its NUL; only while not done().
    std::string_view next() {
        const std::size_t end = rest.find('\0');
        const std::string_view word = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return word;
    }

  private:
    std::string_view rest;
};
