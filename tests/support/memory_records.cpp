/*
 * Turns test descriptions of processes into records kept in the order they are added. Each record
 * points into a name store. The argument vectors sit in a table by pid, and vectorOf lays each one
 * out in a single buffer that it reuses on every call.
 */
#include "support/memory_records.h"

#include <utility>

MemoryProcess process(pid_t pid, pid_t ppid, const std::string& name, uid_t uid) {
    // The argument vector is the name alone, so such a process shows its name as its command line.
    return {.pid = pid, .ppid = ppid, .name = name, .uid = uid, .arguments = {name}};
}

MemoryProcess process(pid_t pid, pid_t ppid, const std::string& name,
                      std::vector<std::string> arguments) {
    return {.pid = pid, .ppid = ppid, .name = name, .arguments = std::move(arguments)};
}

void ArgumentTable::set(pid_t pid, std::vector<std::string> arguments, bool cut) {
    vectors[pid] = {.arguments = std::move(arguments), .cut = cut};
}

ArgumentVector ArgumentTable::vectorOf(pid_t pid) {
    const auto found = vectors.find(pid);
    // A pid that was never set and one set to an empty vector both read as having no vector.
    if (found == vectors.end() || found->second.arguments.empty()) return {};
    lastText.clear();
    for (const std::string& argument : found->second.arguments)
        lastText.append(argument).push_back('\0');
    return {.text = lastText, .cut = found->second.cut};
}

MemoryRecords::MemoryRecords(const std::vector<MemoryProcess>& processes) {
    kept.reserve(processes.size());
    for (const MemoryProcess& process : processes) add(process);
}

void MemoryRecords::add(const MemoryProcess& process) {
    ProcessRecord record;
    record.pid = process.pid;
    record.ppid = process.ppid;
    record.shown.setRealUid(process.uid);
    record.kernel = process.kernel;
    record.name = names.keep(process.name);
    record.setStart(process.start);
    kept.push_back(record);
    // Without arguments no table entry is made, so vectorOf gives the process no words.
    if (!process.arguments.empty())
        vectors.set(process.pid, process.arguments, process.argumentsCut);
}

void MemoryRecords::add(pid_t pid, pid_t ppid, std::string_view name, uid_t uid) {
    ProcessRecord record;
    record.pid = pid;
    record.ppid = ppid;
    record.shown.setRealUid(uid);
    record.name = names.keep(name);
    kept.push_back(record);
}

void MemoryRecords::setArguments(pid_t pid, std::vector<std::string> arguments, bool cut) {
    vectors.set(pid, std::move(arguments), cut);
}
