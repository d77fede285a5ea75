#include "cli/options.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/version.h"
#include "platform/own_pid.h"
#include "support/help_text.h"
#include "support/system/program_name.h"
#include "support/unit/exit_output.h"

namespace {

// A command line as getopt_long wants it: writable words ended by a null.
class Arguments {
  public:
    explicit Arguments(const std::vector<std::string>& options) : words_{"vindle"} {
        words_.insert(words_.end(), options.begin(), options.end());
        for (std::string& word : words_) pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    int count() const { return static_cast<int>(words_.size()); }
    char** vector() { return pointers_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

std::string describe(const std::vector<std::string>& words) {
    std::string text = "command line:";
    for (const std::string& word : words) text += " [" + word + "]";
    return text;
}

// --- parseNumber ----------------------------------------------------------

struct AcceptedNumber {
    const char* text;
    pid_t value;
};

TEST(ParseNumberTest, AcceptsNumbersFromZeroToTheLargestPid) {
    const AcceptedNumber cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+0", 0},
        {"+5", 5},
        {"42", 42},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x0", 0},
        {"010", 8},
        {"00", 0},
        {"0x0", 0},
        {"2147483647", INT_MAX},
        {"0x7fffffff", INT_MAX},
        {"017777777777", INT_MAX},
        {" 7", 7},
        {"\t\n\v\f\r 7", 7},
        {"  +0x10", 16},
    };
    for (const AcceptedNumber& c : cases) {
        SCOPED_TRACE(std::string("text [") + c.text + "]");
        EXPECT_EQ(parseNumber(c.text, "vindle", nullptr), c.value);
        bool isNumber = false;
        EXPECT_EQ(parseNumber(c.text, "vindle", &isNumber), c.value);
        EXPECT_TRUE(isNumber);
    }
}

// Texts that are not numbers: rejected without isNumber, reported through it
// with it.
const char* const notNumbers[] = {
    "",      " ",  "x",   "+",   "-",   "08",   "09",  "0x",   "0xg",
    "12abc", "7 ", "5\n", "1.5", "--5", "0x1G", "1e3", "root",
};

TEST(ParseNumberTest, ReportsATextThatIsNotANumberThroughIsNumber) {
    for (const char* text : notNumbers) {
        SCOPED_TRACE(std::string("text [") + text + "]");
        bool isNumber = true;
        parseNumber(text, "vindle", &isNumber);
        EXPECT_FALSE(isNumber);
    }
}

std::string warning(const std::string& message, const std::string& text) {
    return std::string(programName()) + ": " + message + ": \"" + text + "\"\n";
}

void rejectNumber(const char* text, bool* isNumber) {
    parseNumber(text, "/usr/local/bin/vindle", isNumber);
}

// The text is quoted as it was given, but for a byte that is not printable
// ASCII, which is encoded as strvis does in the POSIX locale.
TEST(ParseNumberDeathTest, TextThatIsNotANumberIsInvalidWithoutIsNumber) {
    for (const char* text : notNumbers) {
        SCOPED_TRACE(std::string("text [") + text + "]");
        const std::string quoted = std::string(text) == "5\n" ? "5\\012" : text;
        std::string out = stdoutOfExit([&] { rejectNumber(text, nullptr); }, 1,
                                       warning("Number is invalid", quoted));
        EXPECT_EQ(out, helpText("vindle"));
    }
}

struct RejectedNumber {
    const char* text;
    const char* message;
};

// The number's message and the help text, with isNumber and without.
void expectRejected(const RejectedNumber& c) {
    for (bool withIsNumber : {false, true}) {
        SCOPED_TRACE(std::string("text [") + c.text +
                     (withIsNumber ? "] with isNumber" : "] without isNumber"));
        std::string out = stdoutOfExit(
            [&] {
                bool isNumber = false;
                rejectNumber(c.text, withIsNumber ? &isNumber : nullptr);
            },
            1, warning(c.message, c.text));
        EXPECT_EQ(out, helpText("vindle"));
    }
}

TEST(ParseNumberDeathTest, NumbersOutOfRangeAreRejectedWithAndWithoutIsNumber) {
    const RejectedNumber cases[] = {
        {"-1", "Number is too small"},
        {" -1", "Number is too small"},
        {"-0x1", "Number is too small"},
        {"-2147483648", "Number is too small"},
        // Below the range of long: clamped to its least value, still negative.
        {"-99999999999999999999999", "Number is too small"},
        // Would turn into 1 if it were cut to 32 bits before the check.
        {"-4294967295", "Number is too small"},
        {"2147483648", "Number is too large"},
        {"0x80000000", "Number is too large"},
        {"020000000000", "Number is too large"},
        // Would turn into 0 and 41 if cut to 32 bits before the check.
        {"4294967296", "Number is too large"},
        {"4294967337", "Number is too large"},
        {"9223372036854775807", "Number is too large"},
        // Beyond the range of long: clamped to its greatest value.
        {"9223372036854775808", "Number is too large"},
        {"99999999999999999999999", "Number is too large"},
        {"0xffffffffffffffffffff", "Number is too large"},
    };
    for (const RejectedNumber& c : cases) expectRejected(c);
}

// Numbers past 32 bits, which a conversion into a 32-bit long would clamp to
// its limits (99999999999 to the largest pid, which is accepted) and one cut
// to 32 bits would wrap (6442450943 to the largest pid, 0x100000005 to 5,
// -4294967296 to 0); past 64 bits, where an unsigned conversion would wrap
// -18446744073709551615 to 1.
TEST(ParseNumberDeathTest, NumbersPastThirtyTwoAndSixtyFourBitsAreOutOfRange) {
    const RejectedNumber cases[] = {
        {"99999999999", "Number is too large"},
        {"2147483648", "Number is too large"},
        {"4294967295", "Number is too large"},
        {"0xffffffff", "Number is too large"},
        {"6442450943", "Number is too large"},
        {"0x100000005", "Number is too large"},
        {"0x7fffffffffffffff", "Number is too large"},
        {"0x8000000000000000", "Number is too large"},
        {"18446744073709551615", "Number is too large"},
        {"18446744073709551616", "Number is too large"},
        {"-99999999999", "Number is too small"},
        {"-2147483649", "Number is too small"},
        {"-4294967296", "Number is too small"},
        {"-9223372036854775808", "Number is too small"},
        {"-9223372036854775809", "Number is too small"},
        {"-18446744073709551615", "Number is too small"},
    };
    for (const RejectedNumber& c : cases) expectRejected(c);
}

// --- parseOptions -----------------------------------------------------------

// What `line` asks of each layer, every fact that differs from a run
// without options as one word, the layers in a fixed order: the labels,
// the table (the highlight as "self" for this process), the output,
// compaction, and the trees.
std::string summary(const CommandLine& line) {
    std::vector<std::string> facts;
    auto add = [&](bool set, const std::string& fact) {
        if (set) facts.push_back(fact);
    };
    add(line.labels.titles, "titles");
    add(line.labels.pids, "pids");
    add(line.labels.userChanges, "userChanges");
    add(line.labels.argumentsFollow, "argumentsFollow");
    add(line.table.showKernel, "showKernel");
    add(line.table.childOrder == ChildOrder::ByPid, "byPid");
    add(line.table.realUid, "realUid");
    if (const std::optional<pid_t> pid = line.table.highlightPid)
        facts.push_back("highlight=" +
                        (*pid == ownPidInTable() ? std::string("self") : std::to_string(*pid)));
    add(line.output.drawing == DrawingRequest::Ascii, "ascii");
    add(line.output.drawing == DrawingRequest::Vt100, "vt100");
    add(line.output.drawing == DrawingRequest::Unicode, "unicode");
    add(line.output.longLines, "longLines");
    add(line.output.arguments, "arguments");
    add(!line.compact, "noCompact");
    if (const auto* tree = std::get_if<TreeBelowPid>(&line.trees))
        facts.push_back("pid=" + std::to_string(tree->pid));
    if (const auto* user = std::get_if<TreesOfUser>(&line.trees))
        facts.push_back("user=" + user->name);
    std::string text;
    for (const std::string& fact : facts) text += (text.empty() ? "" : " ") + fact;
    return text;
}

struct OptionLineCase {
    std::vector<std::string> words;
    const char* summary;  // of the command line parsed
};

// clang-format off
const OptionLineCase optionLineCases[] = {
    {{}, ""},
    // Options that set more than one thing.
    {{"-a"}, "argumentsFollow arguments noCompact"},
    {{"--arguments"}, "argumentsFollow arguments noCompact"},
    {{"--arg"}, "argumentsFollow arguments noCompact"},
    {{"-p"}, "pids noCompact"},
    {{"--show-pids"}, "pids noCompact"},
    {{"-ap"}, "pids argumentsFollow arguments noCompact"},
    // Every spelling of switching compaction off.
    {{"-c"}, "noCompact"},
    {{"--no-compact"}, "noCompact"},
    {{"--compact"}, "noCompact"},
    {{"--comp"}, "noCompact"},
    {{"--no"}, "noCompact"},
    // Drawing sets exclude each other; the last one wins; the rest stays.
    {{"-AGU"}, "unicode"},
    {{"-U", "-A"}, "ascii"},
    {{"-A", "-G"}, "vt100"},
    {{"--unicode", "--vt100"}, "vt100"},
    {{"--ascii", "--vt", "--unicode", "--ascii"}, "ascii"},
    {{"-a", "-A", "-k", "-U"}, "argumentsFollow showKernel unicode arguments noCompact"},
    // Options that only accumulate.
    {{"-k", "-l", "-n", "-t", "-u"}, "titles userChanges showKernel byPid realUid longLines"},
    {{"--show-kernel", "--long", "--numeric-sort", "--show-titles", "--uid-changes"}, "titles userChanges showKernel byPid realUid longLines"},
    {{"-kk", "-k", "--show-kernel"}, "showKernel"},
    {{"-aAckGlnptuU"}, "titles pids userChanges argumentsFollow showKernel byPid realUid unicode longLines arguments noCompact"},
    {{"-p", "-c", "-a", "-p"}, "pids argumentsFollow arguments noCompact"},
    // Highlighting: the own pid without an attached argument; the last wins.
    {{"-H"}, "highlight=self"},
    {{"--highlight"}, "highlight=self"},
    {{"--highlight-all"}, "highlight=self"},
    {{"-H42"}, "highlight=42"},
    {{"-H0"}, "highlight=0"},
    {{"-H0x10"}, "highlight=16"},
    {{"--highlight=42"}, "highlight=42"},
    {{"--highlight-pid", "42"}, "highlight=42"},
    {{"--highlight-pid=010"}, "highlight=8"},
    {{"--highlight-p=9"}, "highlight=9"},
    {{"-H", "42"}, "highlight=self pid=42"},
    {{"--highlight", "42"}, "highlight=self pid=42"},
    {{"-H42", "-H"}, "highlight=self"},
    {{"-H", "-H7"}, "highlight=7"},
    {{"-H7", "--highlight-pid=9", "-H3"}, "highlight=3"},
    {{"-aH5"}, "argumentsFollow highlight=5 arguments noCompact"},
    // --pid and --user.
    {{"--pid=0x1F"}, "pid=31"},
    {{"--pid=010"}, "pid=8"},
    {{"--pid=0"}, "pid=0"},
    {{"--pid=-0"}, "pid=0"},
    {{"--pid=+5"}, "pid=5"},
    {{"--pid= 5"}, "pid=5"},
    {{"--pid=2147483647"}, "pid=2147483647"},
    {{"--pid", "42"}, "pid=42"},
    {{"--p=3"}, "pid=3"},
    {{"--user=root"}, "user=root"},
    {{"--user", "daemon"}, "user=daemon"},
    {{"--us=root"}, "user=root"},
    {{"--user="}, "user="},
    {{"--user=alice", "--user=bob"}, "user=bob"},
    {{"--pid=1", "--user=root"}, "user=root"},
    {{"--user=root", "--pid=1"}, "pid=1"},
    {{"--pid=1", "--pid=2"}, "pid=2"},
    // Positional arguments: a number selects a pid, anything else a user.
    {{"123"}, "pid=123"},
    {{"0"}, "pid=0"},
    {{"2147483647"}, "pid=2147483647"},
    {{"0x10"}, "pid=16"},
    {{"  5"}, "pid=5"},
    {{"--", "5"}, "pid=5"},
    {{"root"}, "user=root"},
    {{"12abc"}, "user=12abc"},
    {{"08"}, "user=08"},
    {{"5 "}, "user=5 "},
    {{""}, "user="},
    {{"--", "-a"}, "user=-a"},
    // The last positional argument decides.
    {{"root", "1"}, "pid=1"},
    {{"1", "root"}, "user=root"},
    {{"alice", "bob"}, "user=bob"},
    {{"7", "8"}, "pid=8"},
    // Positional arguments override --pid and --user wherever they stand.
    {{"--user=root", "1"}, "pid=1"},
    {{"1", "--user=root"}, "pid=1"},
    {{"--pid=5", "7"}, "pid=7"},
    {{"7", "--pid=5"}, "pid=7"},
    {{"alice", "--pid=5"}, "user=alice"},
    {{"--pid=5", "alice"}, "user=alice"},
    // Options after operands are still options.
    {{"-n", "5", "-a", "6"}, "argumentsFollow byPid arguments noCompact pid=6"},
    {{"5", "-U", "-H9"}, "highlight=9 unicode pid=5"},
};
// clang-format on

void expectLine(const OptionLineCase& c) {
    SCOPED_TRACE(describe(c.words));
    Arguments arguments(c.words);
    EXPECT_EQ(summary(parseOptions(arguments.count(), arguments.vector())), c.summary);
}

// Run twice in one process: each call must start from a fresh getopt state,
// whatever the call before it left behind.
TEST(ParseOptionsTest, CommandLinesGiveTheirLayersOptionsAndTrees) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const OptionLineCase& c : optionLineCases) expectLine(c);
    }
}

// getopt_long's own diagnostic, in the library's wording: one line that
// names the option.
testing::Matcher<const std::string&> diagnosticNaming(const std::string& option) {
    return testing::MatchesRegex("[^\n]*" + option + "[^\n]*\n");
}

// Help, version and errors end the process where their option stands: the
// first of them decides, and positional arguments are looked at only after
// every option.
TEST(ParseOptionsDeathTest, FirstEndingOptionDecides) {
    const std::string help = helpText("vindle");
    const std::string shortVersion = std::string("vindle ") + vindleVersion + "\n";
    struct EndingLine {
        std::vector<std::string> words;
        int status;
        testing::Matcher<const std::string&> err;
        std::string out;
    };
    const EndingLine lines[] = {
        {{"--high"}, 1, diagnosticNaming("--high"), help},
        {{"-a", "--high", "-h"}, 1, diagnosticNaming("--high"), help},
        {{"-x", "-h"}, 1, diagnosticNaming("x"), help},
        {{"-h", "-x"}, 0, "", help},
        {{"-h", "-Vs"}, 0, "", help},
        {{"-Vs", "-h"}, 0, "", shortVersion},
        {{"-Vs", "--high"}, 0, "", shortVersion},
        {{"-Hx", "--pid=y"}, 1, warning("Number is invalid", "x"), help},
        {{"--pid=y", "-Vs"}, 1, warning("Number is invalid", "y"), help},
        {{"2147483648", "-Vs"}, 0, "", shortVersion},
        {{"2147483648", "-x"}, 1, diagnosticNaming("x"), help},
        {{"root", "2147483648", "x5"}, 1, warning("Number is too large", "2147483648"), help},
        {{"-k", "--", "-5", "2147483648"}, 1, warning("Number is too small", "-5"), help},
    };
    for (const EndingLine& c : lines) {
        SCOPED_TRACE(describe(c.words));
        const std::string out = stdoutOfExit(
            [&] {
                Arguments arguments(c.words);
                parseOptions(arguments.count(), arguments.vector());
            },
            c.status, c.err);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
