#include "support/proc_texts.h"

#include <vector>

#include "platform/linux/proc_numbers.h"

namespace {

// A newline as "\n", a backslash as "\\", every other byte as it is.
std::string kernelEscaped(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    return escaped;
}

// The record that the tests make of `process`: the numbers of procNumbers
// come from it.
ProcessRecord recordOf(const MemoryProcess& process) {
    const MemoryRecords records({process});
    return records.records().front();
}

}  // namespace

std::string statusText(const MemoryProcess& process, ProcessRecord numbers, bool withKthreadLine) {
    const std::string pid = std::to_string(process.pid);
    const std::string uid = std::to_string(process.uid);
    std::string text = "Name:\t" + kernelEscaped(process.name) +
                       "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" + pid +
                       "\nNgid:\t0\nPid:\t" + pid + "\n";
    // Where the kernel puts each line does not matter to a reader, as long
    // as it comes before "Kthread:".
    for (const ProcNumber& number : procNumbers)
        text += std::string(number.statusKey) + "\t" + std::to_string(number.in(numbers)) + "\n";
    text += "TracerPid:\t0\nUid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid +
            "\nGid:\t0\t0\t0\t0\nFDSize:\t64\nGroups:\t \n";
    if (withKthreadLine) text += std::string("Kthread:\t") + (process.kernel ? "1" : "0") + "\n";
    text += "Threads:\t1\n";
    return text;
}

std::string statusText(const MemoryProcess& process, bool withKthreadLine) {
    return statusText(process, recordOf(process), withKthreadLine);
}

std::string statText(const MemoryProcess& process, ProcessRecord numbers, unsigned long flags) {
    const std::string pid = std::to_string(process.pid);
    // Fields 3 to 21, state to itrealvalue; 22 is the start time.
    std::vector<std::string> fields(19, "0");
    const auto field = [&fields](int number) -> std::string& { return fields[number - 3]; };
    field(3) = "S";
    field(5) = pid;   // process group
    field(6) = pid;   // session
    field(8) = "-1";  // terminal's foreground group
    field(statFlagsField) = std::to_string(flags);
    field(18) = "20";  // priority
    field(20) = "1";   // threads
    for (const ProcNumber& number : procNumbers)
        field(number.statField) = std::to_string(number.in(numbers));
    std::string text = pid + " (" + process.name + ")";
    for (const std::string& value : fields) text += " " + value;
    // A process whose start is unknown gets a text that ends before it.
    if (!process.start) return text + "\n";
    return text + " " + std::to_string(*process.start) + " 0 0 18446744073709551615\n";
}

std::string statText(const MemoryProcess& process) {
    // PF_RANDOMIZE | PF_FORKNOEXEC, plus PF_KTHREAD for a kernel thread.
    const unsigned long flags = 0x00400040ul | (process.kernel ? 0x00200000ul : 0ul);
    return statText(process, recordOf(process), flags);
}

std::string cmdlineText(const MemoryProcess& process) {
    std::string text;
    for (const std::string& argument : process.arguments) text += argument + '\0';
    return text;
}
