// Parser for /proc/PID/status, the one per-process text with the real uid.
#pragma once

#include <bitset>
#include <span>
#include <string_view>

#include "platform/linux/command_name.h"
#include "platform/linux/proc_numbers.h"
#include "platform/process_record.h"
#include "platform/process_source.h"

// What one /proc/PID/status text gave.
struct StatusFields {
    bool hasName = false;
    std::bitset<maxProcNumbers> numbers{};  // the rows of the table it had
    bool hasUid = false;
    bool hasKthread = false;  // the kernel wrote a "Kthread:" line
};

// Fills the pid-independent members of `record` (the numbers of the rows,
// realUid, the kernel mark) and `name` from the text of /proc/PID/status.
// The name is decoded from the kernel's escapes ("\n" for a newline, "\\"
// for a backslash) and cut to longestName bytes. Parsing stops after the
// "Kthread:" line; the result tells which fields were found.
StatusFields parseStatus(std::string_view text, ProcessRecord& record, CommandName& name,
                         std::span<const ProcNumber> rows = procNumbers);

// True when `status` has every field a record needs for a run with `needs`:
// the name, the uid when the run needs it, and the numbers of the rows it
// needs; a row it does not need may be missing. The kernel-thread mark may
// still have to come from /proc/PID/stat on kernels without "Kthread:".
bool isComplete(const StatusFields& status, const RecordNeeds& needs,
                std::span<const ProcNumber> rows = procNumbers);
