// What the built program prints when the command line ends the run before
// it reads anything: help, the version, or an error's warning followed by
// the help text. Which outcome a command line has is the parser's
// (cli/options_test.cpp); these runs check the bytes, the streams and the
// status of each kind, and the name the program gives itself.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "cli/version.h"
#include "support/help_text.h"
#include "support/program/build_paths.h"
#include "support/program/run_program.h"

namespace {

std::string describeWords(const std::vector<std::string>& words) {
    std::string text = "command line:";
    for (const std::string& word : words) text += " [" + word + "]";
    return text;
}

std::string longVersionLine() {
    utsname system;
    if (uname(&system) != 0) ADD_FAILURE() << "uname failed";
    return std::string("vindle ") + vindleVersion + " - " + system.sysname + " " + system.release +
           " " + system.machine + "\n";
}

struct EndingRun {
    std::string argv0;  // the program's path when empty
    std::vector<std::string> words;
    int status;
    std::string err;
    std::string out;
};

// Every message names the program as the others do, by its base name; no
// byte of the command line, argv[0] included, reaches the terminal raw.
TEST(CommandLineTest, EachEndingPrintsItsBytesAndStatus) {
    const std::string help = helpText();
    const std::string escaped = "/x/\x1b[31mvin";
    const std::string escapedHelp = helpText("^[[31mvin");
    const EndingRun runs[] = {
        {"", {"-h"}, 0, "", help},
        {"", {"--help", "-x"}, 0, "", help},
        {"/usr/local/bin/vindle", {"--help"}, 0, "", help},
        {"./vindle", {"-h"}, 0, "", help},
        {"bin/tree-of-processes", {"-h"}, 0, "", helpText("tree-of-processes")},
        {"/opt/tools/", {"-h"}, 0, "", helpText("tools")},
        {escaped, {"-h"}, 0, "", escapedHelp},
        {"", {"-Vs"}, 0, "", std::string("vindle ") + vindleVersion + "\n"},
        {"", {"--version"}, 0, "", longVersionLine()},
        {"/usr/local/bin/vindle", {"--pid=x"}, 1, "vindle: Number is invalid: \"x\"\n", help},
        {"", {"--", "-5"}, 1, "vindle: Number is too small: \"-5\"\n", help},
        {"", {"-H\x1b[2J"}, 1, "vindle: Number is invalid: \"^[[2J\"\n", help},
        {"/usr/local/bin/vindle", {"-x"}, 1, "vindle: invalid option -- 'x'\n", help},
        {"", {"-a\x1b"}, 1, "vindle: invalid option -- '^['\n", help},
        {"/some/dir/vindle", {"--bogus=1"}, 1, "vindle: unrecognized option '--bogus=1'\n", help},
        {"", {"--\x1b[31mX"}, 1, "vindle: unrecognized option '--^[[31mX'\n", help},
        {"",
         {"--high"},
         1,
         "vindle: option '--high' is ambiguous; possibilities: '--highlight' '--highlight-all' "
         "'--highlight-pid'\n",
         help},
        {"", {"--help=1"}, 1, "vindle: option '--help' doesn't allow an argument\n", help},
        {"", {"--pid"}, 1, "vindle: option '--pid' requires an argument\n", help},
        {escaped, {"-x"}, 1, "^[[31mvin: invalid option -- 'x'\n", escapedHelp},
        {escaped, {"--pid=x"}, 1, "^[[31mvin: Number is invalid: \"x\"\n", escapedHelp},
    };
    for (const EndingRun& run : runs) {
        SCOPED_TRACE("argv[0] [" + run.argv0 + "] " + describeWords(run.words));
        ProgramOptions options;
        options.argv0 = run.argv0;
        const ProgramResult result = runVindle(run.words, options);
        EXPECT_EQ(result.err, run.err);
        EXPECT_EQ(result.out, run.out);
        EXPECT_EQ(result.status, run.status);
    }
}

// With both streams on one pipe, the warning comes before the help text.
TEST(CommandLineTest, WarningPrecedesHelpOnASharedStream) {
    struct Case {
        std::vector<std::string> words;
        std::string warning;
    };
    const Case cases[] = {
        {{"--pid=x"}, "vindle: Number is invalid: \"x\"\n"},
        {{"--", "-5"}, "vindle: Number is too small: \"-5\"\n"},
        {{"-x"}, "vindle: invalid option -- 'x'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describeWords(c.words));
        std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", vindlePath()};
        shell.insert(shell.end(), c.words.begin(), c.words.end());
        const ProgramResult result = runProgram("/bin/sh", shell);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.warning + helpText());
    }
}

// The options fuzz target's dictionary holds every option of the table, so
// that the fuzzer reaches a new option as soon as it reaches the others: a
// short option as "-x", a long one as "--name", or "--name=" where it
// takes an argument.
TEST(OptionsFuzzDictionaryTest, NamesEveryOptionOfTheTable) {
    std::ifstream file(std::string(VINDLE_SOURCE_DIR) + "/fuzz/options_fuzz.dict");
    ASSERT_TRUE(file) << "fuzz/options_fuzz.dict cannot be read";
    std::set<std::string> entries;
    for (std::string line; std::getline(file, line);)
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            entries.insert(line.substr(1, line.size() - 2));
    for (const OptionEntry& entry : optionTable) {
        const std::string longForm = std::string("--") + entry.name;
        EXPECT_TRUE(entries.count(longForm) + entries.count(longForm + "=") > 0) << longForm;
        if (definesShortOption(entry)) {
            EXPECT_EQ(entries.count(std::string("-") + entry.letter), 1u) << "-" << entry.letter;
        }
    }
}

}  // namespace
