#include "platform/linux/proc_stat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/linux/proc_numbers.h"

namespace {

constexpr int startTimeField = 22;

// The text after the name, as a cursor. The kernel separates the fields by
// one blank each, so a field is found by counting blanks, and a number is
// read where it starts.
class Fields {
  public:
    Fields(const char* first, const char* last) : at(first), end(last) {}

    // Moves past the next `count` blanks; false when the text ends first.
    bool skipBlanks(int count) {
        for (; count > 0; --count) {
            at = std::find(at, end, ' ');
            if (at == end) return false;
            ++at;
        }
        return true;
    }

    // The start time: the digits here, up to a blank, a newline or the end
    // of the text; none (unknown) for anything else. Nineteen digits, more
    // than any clock has counted since boot, cannot overflow.
    std::optional<std::uint64_t> readTicks() {
        const char* first = at;
        std::uint64_t ticks = 0;
        while (at != end && static_cast<unsigned char>(*at - '0') < 10 && at - first < 19)
            ticks = 10 * ticks + static_cast<unsigned>(*at++ - '0');
        const bool ended = at == end || *at == ' ' || *at == '\n';
        return at != first && ended ? std::optional<std::uint64_t>(ticks) : std::nullopt;
    }

    // Reads the number that starts here and ends at a blank, a newline or
    // the end of the text.
    template <typename Number>
    bool readNumber(Number& value) {
        auto [stop, ec] = std::from_chars(at, end, value);
        if (ec != std::errc{} || stop == at) return false;
        if (stop != end && *stop != ' ' && *stop != '\n') return false;
        at = stop;
        return true;
    }

  private:
    const char* at;
    const char* end;
};

// Reads every number of procNumbers, in the table's order, the cursor being
// at the end of the name.
bool readProcNumbers(Fields& fields, ProcessRecord& record) {
    int previous = statNameField;
    for (const ProcNumber& number : procNumbers) {
        if (!fields.skipBlanks(number.statField - previous) ||
            !fields.readNumber(number.in(record)))
            return false;
        previous = number.statField;
    }
    return true;
}

}  // namespace

bool parseStat(std::string_view text, ProcessRecord& record, CommandName& name) {
    StartTimeBound none;
    return parseStat(text, record, name, none);
}

bool parseStat(std::string_view text, ProcessRecord& record, CommandName& name,
               StartTimeBound& bound) {
    const std::size_t open = text.find('(');
    // The last ')' ends the name.
    const void* last = text.empty() ? nullptr : memrchr(text.data(), ')', text.size());
    if (open == std::string_view::npos || last == nullptr) return false;
    const std::size_t close =
        static_cast<std::size_t>(static_cast<const char*>(last) - text.data());
    if (close < open) return false;
    const std::string_view raw = text.substr(open + 1, close - open - 1);
    const std::size_t kept = std::min<std::size_t>(raw.size(), longestName);
    std::copy_n(raw.data(), kept, name.text);
    name.text[kept] = '\0';

    // ") state ppid pgrp session tty tpgid flags minflt cminflt majflt
    // cmajflt utime stime cutime cstime priority nice num_threads
    // itrealvalue starttime ..."
    Fields fields(text.data() + close + 1, text.data() + text.size());
    if (!readProcNumbers(fields, record)) return false;
    unsigned long flags = 0;
    constexpr int lastNumber = procNumbers.back().statField;
    if (!fields.skipBlanks(statFlagsField - lastNumber) || !fields.readNumber(flags)) return false;
    record.kernel = (flags & PF_KTHREAD) != 0;
    const std::optional<std::uint64_t> start =
        fields.skipBlanks(startTimeField - statFlagsField) ? fields.readTicks() : std::nullopt;
    record.setStart(start && bound.admits(*start) ? start : std::nullopt);
    return true;
}
