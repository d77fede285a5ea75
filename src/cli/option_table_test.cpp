#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "support/command_line_summary.h"

namespace {

// -H and -V take an optional argument, the other letters none; each letter
// once, in the order of the help text.
TEST(OptionTableTest, ShortOptionStringHasEveryLetterOnceWithItsArgumentKind) {
    EXPECT_STREQ(shortOptions, "aAchH::GklnptuUV::");
}

TEST(OptionTableTest, LongOptionArrayHoldsEveryEntryAndEndsWithANullRecord) {
    for (std::size_t i = 0; i < optionCount; ++i) {
        SCOPED_TRACE(optionTable[i].name);
        EXPECT_STREQ(longOptions[i].name, optionTable[i].name);
        EXPECT_EQ(longOptions[i].has_arg, optionTable[i].argument);
        EXPECT_EQ(longOptions[i].flag, nullptr);
        EXPECT_EQ(longOptions[i].val, optionTable[i].letter);
    }
    const option& end = longOptions[optionCount];
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.has_arg, 0);
    EXPECT_EQ(end.flag, nullptr);
    EXPECT_EQ(end.val, 0);
}

// The entry that defines the short option `letter`, or null.
const OptionEntry* definingEntry(char letter) {
    const OptionEntry* found = nullptr;
    for (const OptionEntry& entry : optionTable)
        if (definesShortOption(entry) && entry.letter == letter) {
            EXPECT_EQ(found, nullptr) << "-" << letter << " is defined twice";
            found = &entry;
        }
    return found;
}

// An alias and the short option it shares a letter with do the same, so that
// getopt_long may report either; a long-only option is never an alias.
TEST(OptionTableTest, AliasesDoWhatTheirShortOptionDoes) {
    std::set<std::string> names;
    for (const OptionEntry& entry : optionTable) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(names.insert(entry.name).second) << "a second entry of this name";
        if (entry.letter == '\0') {
            EXPECT_FALSE(isAlias(entry));
            continue;
        }
        const OptionEntry* shortEntry = definingEntry(entry.letter);
        ASSERT_NE(shortEntry, nullptr) << "no entry defines -" << entry.letter;
        EXPECT_EQ(entry.action, shortEntry->action);
    }
}

// Each help line names the option's short letter first and its long name.
TEST(OptionTableTest, HelpLinesNameTheirOption) {
    for (const OptionEntry& entry : optionTable) {
        if (isAlias(entry)) continue;
        SCOPED_TRACE(entry.name);
        const std::string column = entry.helpColumn;
        const std::string longForm = std::string("--") + entry.name;
        const std::size_t at = column.find(longForm);
        ASSERT_NE(at, std::string::npos) << column;
        const std::size_t after = at + longForm.size();
        EXPECT_TRUE(after == column.size() || column[after] == '=' || column[after] == '[')
            << column;
        if (entry.letter != '\0') {
            EXPECT_EQ(column.rfind(std::string("-") + entry.letter, 0), 0u) << column;
        }
        ASSERT_NE(entry.description, nullptr);
        EXPECT_GT(std::strlen(entry.description), 0u);
    }
}

// The forms of an entry on a command line: its long name and, for an entry
// that defines one, its short option; with an argument where one is
// required.
std::vector<std::string> spellings(const OptionEntry& entry) {
    const std::string argument = entry.argument == required_argument ? "7" : "";
    std::vector<std::string> words{std::string("--") + entry.name +
                                   (argument.empty() ? "" : "=" + argument)};
    if (definesShortOption(entry)) words.push_back(std::string("-") + entry.letter + argument);
    return words;
}

// Every option either ends the run (help and the version) or changes what
// summary() shows, which the option tests and the options fuzz target
// compare parses by: an option that sets something summary() leaves out
// fails here until summary() shows it.
TEST(OptionTableTest, EveryOptionShowsInTheSummaryOrEndsTheRun) {
    for (const OptionEntry& entry : optionTable) {
        for (std::string word : spellings(entry)) {
            SCOPED_TRACE(word);
            std::string program = "vindle";
            char* argv[] = {program.data(), word.data(), nullptr};
            const ParsedLine parsed = parseOptions(2, argv);
            if (const auto* end = std::get_if<EarlyEnd>(&parsed)) {
                EXPECT_FALSE(std::holds_alternative<OptionError>(*end)) << summary(*end);
                continue;
            }
            EXPECT_NE(summary(std::get<CommandLine>(parsed)), "");
        }
    }
}

}  // namespace
