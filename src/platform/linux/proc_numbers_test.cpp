#include "platform/linux/proc_numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/linux/proc_stat.h"
#include "platform/linux/proc_status.h"

namespace {

// What a run that reads status needs.
const RecordNeeds statusRun{.realUid = true};

// What a text gives in field `field` of stat, and on the line of the number
// of that field in status: a value of its own per field.
pid_t valueOf(int field) { return 1000 + field; }

// A stat text whose numeric fields each hold valueOf(their field).
std::string statText() {
    std::string text = "42 (name) S";
    for (int field = 4; field <= 52; ++field) {
        const bool flags = field == statFlagsField;
        text += " " + (flags ? std::string("0") : std::to_string(valueOf(field)));
    }
    return text + "\n";
}

// A status text with every line a record needs, the rows' numbers among them
// but the row `missing` (none when it is out of range).
std::string statusText(std::size_t missing = procNumbers.size()) {
    std::string text = "Name:\tname\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t42\nPid:\t42\n";
    for (std::size_t row = 0; row < procNumbers.size(); ++row)
        if (row != missing)
            text += std::string(procNumbers[row].statusKey) + "\t" +
                    std::to_string(valueOf(procNumbers[row].statField)) + "\t7\n";
    return text + "Uid:\t1000\t0\t0\t0\nKthread:\t0\n";
}

TEST(ProcNumbersTest, BothParsersReadEveryRow) {
    ProcessRecord fromStat{};
    CommandName statName;
    ASSERT_TRUE(parseStat(statText(), fromStat, statName));
    ProcessRecord fromStatus{};
    CommandName statusName;
    ASSERT_TRUE(isComplete(parseStatus(statusText(), fromStatus, statusName), statusRun));
    for (const ProcNumber& number : procNumbers) {
        SCOPED_TRACE(std::string(number.statusKey));
        EXPECT_EQ(number.in(fromStat), valueOf(number.statField));
        EXPECT_EQ(number.in(fromStatus), valueOf(number.statField));
    }
}

TEST(ProcNumbersTest, AStatusTextWithoutARowTheRunNeedsIsIncomplete) {
    for (std::size_t row = 0; row < procNumbers.size(); ++row) {
        SCOPED_TRACE(std::string(procNumbers[row].statusKey));
        ProcessRecord record{};
        CommandName name;
        const StatusFields found = parseStatus(statusText(row), record, name);
        EXPECT_EQ(isComplete(found, statusRun), !procNumbers[row].isNeeded(statusRun));
    }
}

// A number that the record does not keep, for a row of the test's own table.
pid_t groupRead = 0;

// A table with a row that only some runs need, as "NSpgid:" would be for a
// label that shows the process group: kernels before 4.1 do not write that
// line, and a run without the label must not lose every record for it.
constexpr std::array<ProcNumber, 2> rowsWithGroup{
    procNumbers[0],
    ProcNumber{[](ProcessRecord&) -> pid_t& { return groupRead; },
               [](const RecordNeeds& needs) { return needs.realUid; }, 5, "NSpgid:"},
};

TEST(ProcNumbersTest, ARowTheRunDoesNotNeedMayBeMissing) {
    const std::string common =
        "Name:\tbash\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t42\n"
        "Pid:\t42\nPPid:\t7\nTracerPid:\t0\nUid:\t1000\t1000\t1000\t1000\n"
        "Gid:\t100\t100\t100\t100\nFDSize:\t64\nGroups:\t100 \n";
    // As Linux 3.x writes it, without the namespace lines, and as later
    // kernels do.
    const std::string older = common + "VmPeak:\t  1000 kB\nThreads:\t1\n";
    const std::string newer =
        common + "NStgid:\t42\nNSpid:\t42\nNSpgid:\t40\nNSsid:\t40\nKthread:\t0\n";
    struct Case {
        const char* what;
        std::string text;
        RecordNeeds needs;
        bool complete;
    };
    const Case cases[] = {
        {"older kernel, group not needed", older, {.realUid = false}, true},
        {"older kernel, group needed", older, {.realUid = true}, false},
        {"newer kernel, group not needed", newer, {.realUid = false}, true},
        {"newer kernel, group needed", newer, {.realUid = true}, true},
        {"no parent line, group not needed",
         newer.substr(0, newer.find("PPid:")) + newer.substr(newer.find("TracerPid:")),
         {.realUid = false},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessRecord record{};
        CommandName name;
        groupRead = 0;
        const StatusFields found = parseStatus(c.text, record, name, rowsWithGroup);
        EXPECT_EQ(isComplete(found, c.needs, rowsWithGroup), c.complete);
        const bool hasGroup = c.text.find("NSpgid:") != std::string::npos;
        EXPECT_EQ(found.numbers[1], hasGroup);
        EXPECT_EQ(groupRead, hasGroup ? 40 : 0);
        if (c.complete) {
            EXPECT_EQ(record.ppid, 7);
        }
    }
}

}  // namespace
