#include "platform/linux/proc_numbers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/linux/proc_stat.h"
#include "platform/linux/proc_status.h"

namespace {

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
    ASSERT_TRUE(isComplete(parseStatus(statusText(), fromStatus, statusName)));
    for (const ProcNumber& number : procNumbers) {
        SCOPED_TRACE(std::string(number.statusKey));
        EXPECT_EQ(number.in(fromStat), valueOf(number.statField));
        EXPECT_EQ(number.in(fromStatus), valueOf(number.statField));
    }
}

TEST(ProcNumbersTest, AStatusTextWithoutARowIsIncomplete) {
    for (std::size_t row = 0; row < procNumbers.size(); ++row) {
        SCOPED_TRACE(std::string(procNumbers[row].statusKey));
        ProcessRecord record{};
        CommandName name;
        EXPECT_FALSE(isComplete(parseStatus(statusText(row), record, name)));
    }
}

}  // namespace
