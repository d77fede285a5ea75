// Fuzzes the parsers of the /proc layer: the status and stat texts of one
// process (either is the source of a record) and the NUL-separated argument
// text.
//
// Each input is used twice: as raw text (the parsers must stay within it and
// leave the record well formed), and as the fields of a process that the
// kernel's own formatting is applied to (the parsers must give those fields
// back).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/proc_arguments.h"
#include "platform/linux/proc_numbers.h"
#include "platform/linux/proc_stat.h"
#include "platform/linux/proc_status.h"
#include "support/proc_texts.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkRawStatus(std::string_view text) {
    ProcessRecord record{};
    CommandName name;
    std::memset(name.text, 'x', sizeof name.text);  // no NUL until parsed
    record.kernel = true;
    StatusFields found = parseStatus(text, record, name);
    if (found.hasName) require(std::memchr(name.text, '\0', sizeof name.text) != nullptr);
    require(!record.kernel || found.hasKthread);
}

// Numbers for every row of procNumbers, any value an int holds.
ProcessRecord fuzzedNumbers(FuzzedDataProvider& data) {
    ProcessRecord numbers{};
    for (const ProcNumber& number : procNumbers) number.in(numbers) = data.ConsumeIntegral<pid_t>();
    return numbers;
}

// Whether `parsed` holds every number of `numbers`.
bool sameNumbers(ProcessRecord parsed, ProcessRecord numbers) {
    for (const ProcNumber& number : procNumbers)
        if (number.in(parsed) != number.in(numbers)) return false;
    return true;
}

void checkStatusRoundTrip(FuzzedDataProvider& data) {
    std::string name = data.ConsumeRandomLengthString(80);
    name = name.substr(0, name.find('\0'));
    const ProcessRecord numbers = fuzzedNumbers(data);
    const uid_t uid = data.ConsumeIntegral<uid_t>();
    const int kthread = data.ConsumeIntegralInRange<int>(-1, 1);  // -1: no such line
    const MemoryProcess process{.pid = 7, .name = name, .uid = uid, .kernel = kthread == 1};
    const std::string text = statusText(process, numbers, kthread >= 0);

    ProcessRecord record{};
    CommandName parsed;
    StatusFields found = parseStatus(text, record, parsed);
    require(isComplete(found, {.realUid = true}));
    require(found.hasKthread == (kthread >= 0));
    require(record.kernel == (kthread == 1));
    require(sameNumbers(record, numbers));
    require(record.shown.realUid() == uid);
    require(std::string(parsed.text) == name.substr(0, longestName));
}

void checkRawStat(std::string_view text) {
    ProcessRecord record{};
    CommandName name;
    std::memset(name.text, 'x', sizeof name.text);  // no NUL until parsed
    if (parseStat(text, record, name))
        require(std::memchr(name.text, '\0', sizeof name.text) != nullptr);
}

// The stat name is raw: any byte but NUL, parentheses and newlines included.
void checkStatRoundTrip(FuzzedDataProvider& data) {
    std::string name = data.ConsumeRandomLengthString(80);
    name = name.substr(0, name.find('\0'));
    const ProcessRecord numbers = fuzzedNumbers(data);
    const unsigned flags = data.ConsumeIntegral<unsigned>();
    const std::string text = statText({.pid = 7, .name = name}, numbers, flags);
    ProcessRecord record{};
    record.kernel = true;
    CommandName parsed;
    require(parseStat(text, record, parsed));
    require(std::string(parsed.text) == name.substr(0, longestName));
    require(sameNumbers(record, numbers));
    require(record.kernel == ((flags & PF_KTHREAD) != 0));
}

void checkArguments(const std::uint8_t* bytes, std::size_t size) {
    std::vector<char> buffer(bytes, bytes + size);
    buffer.push_back('x');  // the byte of room that the reader keeps after the text
    const std::string_view words = argumentWords(buffer, size);
    if (size == 0) {
        require(words.empty());
        return;
    }
    // The words, each followed by a NUL, are the text with one NUL at its
    // end; a trailing run of empty words is padding and left out, but the
    // first word always stays.
    std::string expected(reinterpret_cast<const char*>(bytes), size);
    if (expected.back() != '\0') expected += '\0';
    while (expected.size() > 1 && expected[expected.size() - 2] == '\0') expected.pop_back();
    require(words == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    checkRawStatus(std::string_view(reinterpret_cast<const char*>(bytes), size));
    checkRawStat(std::string_view(reinterpret_cast<const char*>(bytes), size));
    checkArguments(bytes, size);
    FuzzedDataProvider data(bytes, size);
    checkStatusRoundTrip(data);
    checkStatRoundTrip(data);
    return 0;
}
