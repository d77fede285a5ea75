#include "cli/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "support/command_line_summary.h"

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

std::string parsed(const std::vector<std::string>& words) {
    Arguments arguments(words);
    return summary(parseOptions(arguments.count(), arguments.vector()));
}

// --- readNumber -------------------------------------------------------------

struct AcceptedNumber {
    const char* text;
    pid_t value;
};

TEST(ReadNumberTest, AcceptsNumbersFromZeroToTheLargestPid) {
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
        EXPECT_EQ(readNumber(c.text), (std::variant<pid_t, NumberFault>{c.value}));
    }
}

struct RejectedNumber {
    const char* text;
    NumberFault fault;
};

// clang-format off
const RejectedNumber rejectedNumbers[] = {
    // Texts that are not numbers.
    {"", NumberFault::Invalid}, {" ", NumberFault::Invalid}, {"x", NumberFault::Invalid},
    {"+", NumberFault::Invalid}, {"-", NumberFault::Invalid}, {"08", NumberFault::Invalid},
    {"09", NumberFault::Invalid}, {"0x", NumberFault::Invalid}, {"0xg", NumberFault::Invalid},
    {"12abc", NumberFault::Invalid}, {"7 ", NumberFault::Invalid}, {"5\n", NumberFault::Invalid},
    {"1.5", NumberFault::Invalid}, {"--5", NumberFault::Invalid}, {"0x1G", NumberFault::Invalid},
    {"1e3", NumberFault::Invalid}, {"root", NumberFault::Invalid},
    {"-1", NumberFault::TooSmall},
    {" -1", NumberFault::TooSmall},
    {"-0x1", NumberFault::TooSmall},
    {"-2147483648", NumberFault::TooSmall},
    // Below the range of long long: clamped to its least value, still negative.
    {"-99999999999999999999999", NumberFault::TooSmall},
    // Would turn into 1, 0 and 1 if cut to 32 bits before the check, or
    // converted without a sign.
    {"-4294967295", NumberFault::TooSmall},
    {"-4294967296", NumberFault::TooSmall},
    {"-18446744073709551615", NumberFault::TooSmall},
    {"-99999999999", NumberFault::TooSmall},
    {"-2147483649", NumberFault::TooSmall},
    {"-9223372036854775808", NumberFault::TooSmall},
    {"-9223372036854775809", NumberFault::TooSmall},
    {"2147483648", NumberFault::TooLarge},
    {"0x80000000", NumberFault::TooLarge},
    {"020000000000", NumberFault::TooLarge},
    // Would turn into 0, 41, the largest pid and 5 if cut to 32 bits, or
    // into the largest pid if clamped to a 32-bit long.
    {"4294967296", NumberFault::TooLarge},
    {"4294967337", NumberFault::TooLarge},
    {"6442450943", NumberFault::TooLarge},
    {"0x100000005", NumberFault::TooLarge},
    {"99999999999", NumberFault::TooLarge},
    {"4294967295", NumberFault::TooLarge},
    {"0xffffffff", NumberFault::TooLarge},
    {"9223372036854775807", NumberFault::TooLarge},
    {"0x7fffffffffffffff", NumberFault::TooLarge},
    // Beyond the range of long long: clamped to its greatest value.
    {"9223372036854775808", NumberFault::TooLarge},
    {"0x8000000000000000", NumberFault::TooLarge},
    {"18446744073709551615", NumberFault::TooLarge},
    {"18446744073709551616", NumberFault::TooLarge},
    {"99999999999999999999999", NumberFault::TooLarge},
    {"0xffffffffffffffffffff", NumberFault::TooLarge},
};
// clang-format on

TEST(ReadNumberTest, NamesWhyATextIsNoPid) {
    for (const RejectedNumber& c : rejectedNumbers) {
        SCOPED_TRACE(std::string("text [") + c.text + "]");
        EXPECT_EQ(readNumber(c.text), (std::variant<pid_t, NumberFault>{c.fault}));
    }
}

// The text is quoted as it was given, but for a byte that is not printable
// ASCII, which is encoded as strvis does in the POSIX locale.
TEST(NumberErrorTest, QuotesTheTextEncodedAsANameIs) {
    struct Case {
        NumberFault fault;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {NumberFault::Invalid, "x", "Number is invalid: \"x\""},
        {NumberFault::Invalid, "", "Number is invalid: \"\""},
        {NumberFault::TooSmall, "-1", "Number is too small: \"-1\""},
        {NumberFault::TooLarge, "2147483648", "Number is too large: \"2147483648\""},
        {NumberFault::Invalid, "5\n", "Number is invalid: \"5\\012\""},
        {NumberFault::Invalid,
         "\x1b[2J\x9b"
         "1",
         "Number is invalid: \"^[[2JM^[1\""},
        {NumberFault::Invalid, "\xff\xc3", "Number is invalid: \"M^?M-C\""},
        {NumberFault::TooSmall, "\t-5", "Number is too small: \"\\011-5\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text [") + c.text + "]");
        EXPECT_EQ(numberError(c.fault, c.text).message, c.message);
    }
}

// --- parseOptions -----------------------------------------------------------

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
    EXPECT_EQ(parsed(c.words), c.summary);
}

// Run twice in one process: each call must start from a fresh getopt state,
// whatever the call before it left behind.
TEST(ParseOptionsTest, CommandLinesGiveTheirLayersOptionsAndTrees) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const OptionLineCase& c : optionLineCases) expectLine(c);
    }
}

struct EndingCase {
    std::vector<std::string> words;
    std::string ending;  // the summary of what ends the run
};

// clang-format off
const EndingCase endingCases[] = {
    // Help and the version, in every spelling; the first ending option
    // decides, whatever follows, errors included.
    {{"-h"}, "help"},
    {{"--help"}, "help"},
    {{"--hel"}, "help"},
    {{"-hV"}, "help"},
    {{"-ah"}, "help"},
    {{"-Uh", "-Vs"}, "help"},
    {{"-h", "-x"}, "help"},
    {{"-h", "--bogus"}, "help"},
    {{"-h", "--high"}, "help"},
    {{"-h", "--pid=x"}, "help"},
    {{"--help", "-Hx"}, "help"},
    {{"-H7", "-h"}, "help"},
    {{"--pid=5", "--help"}, "help"},
    // Positional arguments are looked at only after every option.
    {{"root", "-h"}, "help"},
    {{"-h", "99999999999"}, "help"},
    {{"2147483648", "-Vs"}, "version short"},
    // Only the exact arguments s/short and l/license choose a form, and only
    // attached to the option.
    {{"-Vs"}, "version short"},
    {{"-Vshort"}, "version short"},
    {{"--version=s"}, "version short"},
    {{"--version=short"}, "version short"},
    {{"--vers=short"}, "version short"},
    {{"-aVs"}, "version short"},
    {{"-Vs", "-Vl"}, "version short"},
    {{"-Vs", "-x"}, "version short"},
    {{"-Vs", "--high"}, "version short"},
    {{"-Vs", "-h"}, "version short"},
    {{"-V"}, "version long"},
    {{"--version"}, "version long"},
    {{"--version="}, "version long"},
    {{"-Vx"}, "version long"},
    {{"-Vsh"}, "version long"},
    {{"-Vlic"}, "version long"},
    {{"-VS"}, "version long"},
    {{"-VL"}, "version long"},
    {{"--version=Short"}, "version long"},
    {{"--version=licence"}, "version long"},
    {{"-V", "short"}, "version long"},
    {{"--version", "s"}, "version long"},
    {{"-V", "-x"}, "version long"},
    {{"-V", "-Hx"}, "version long"},
    {{"--pid=5", "-H7", "-V"}, "version long"},
    {{"99999999999", "-V"}, "version long"},
    {{"-Vl"}, "version licence"},
    {{"-Vlicense"}, "version licence"},
    {{"--version=license"}, "version licence"},
    {{"--version=l"}, "version licence"},
    {{"-Vl", "-Vs"}, "version licence"},
    // Numbers that name no pid, in options and as operands.
    {{"--pid=x"}, R"(error: Number is invalid: "x")"},
    {{"--pid="}, R"(error: Number is invalid: "")"},
    {{"--pid=08"}, R"(error: Number is invalid: "08")"},
    {{"--pid=5 "}, R"(error: Number is invalid: "5 ")"},
    {{"--pid=-1"}, R"(error: Number is too small: "-1")"},
    {{"--pid", "-1"}, R"(error: Number is too small: "-1")"},
    {{"--pid=0x80000000"}, R"(error: Number is too large: "0x80000000")"},
    {{"-Hx"}, R"(error: Number is invalid: "x")"},
    {{"-H-1"}, R"(error: Number is too small: "-1")"},
    {{"-H2147483648"}, R"(error: Number is too large: "2147483648")"},
    {{"--highlight=x"}, R"(error: Number is invalid: "x")"},
    {{"--highlight="}, R"(error: Number is invalid: "")"},
    {{"--highlight-pid", "12abc"}, R"(error: Number is invalid: "12abc")"},
    {{"--highlight-pid", "1\x1b]0;x\x07"}, R"(error: Number is invalid: "1^[]0;x^G")"},
    {{"--pid=\n-1"}, R"(error: Number is too small: "\012-1")"},
    {{"--", "-5"}, R"(error: Number is too small: "-5")"},
    {{"2147483648"}, R"(error: Number is too large: "2147483648")"},
    {{"root", "--", "-5", "7"}, R"(error: Number is too small: "-5")"},
    {{"root", "2147483648", "x5"}, R"(error: Number is too large: "2147483648")"},
    {{"-k", "--", "-5", "2147483648"}, R"(error: Number is too small: "-5")"},
    {{"-Hx", "--pid=y"}, R"(error: Number is invalid: "x")"},
    {{"--pid=y", "-Hx"}, R"(error: Number is invalid: "y")"},
    {{"--pid=y", "-Vs"}, R"(error: Number is invalid: "y")"},
    {{"--pid=x", "-h"}, R"(error: Number is invalid: "x")"},
    {{"2147483648", "-Hx"}, R"(error: Number is invalid: "x")"},
    // What getopt_long finds wrong, in the GNU C library's words: an
    // ambiguous prefix lists the options it could stand for, leaving out
    // those that would do the same as the first.
    {{"-x"}, "error: invalid option -- 'x'"},
    {{"-5"}, "error: invalid option -- '5'"},
    {{"-ax"}, "error: invalid option -- 'x'"},
    {{"-xa"}, "error: invalid option -- 'x'"},
    {{"-:"}, "error: invalid option -- ':'"},
    {{"-?"}, "error: invalid option -- '?'"},
    {{"--long", "-xa"}, "error: invalid option -- 'x'"},
    {{"--bogus"}, "error: unrecognized option '--bogus'"},
    {{"--bogus=1"}, "error: unrecognized option '--bogus=1'"},
    {{"--high"}, "error: option '--high' is ambiguous; possibilities: '--highlight' '--highlight-all' '--highlight-pid'"},
    {{"--high=3"}, "error: option '--high=3' is ambiguous; possibilities: '--highlight' '--highlight-all' '--highlight-pid'"},
    {{"--highlight-"}, "error: option '--highlight-' is ambiguous; possibilities: '--highlight-all' '--highlight-pid'"},
    {{"--h"}, "error: option '--h' is ambiguous; possibilities: '--help' '--highlight' '--highlight-all' '--highlight-pid'"},
    {{"--s"}, "error: option '--s' is ambiguous; possibilities: '--show-kernel' '--show-pids' '--show-titles'"},
    {{"--u"}, "error: option '--u' is ambiguous; possibilities: '--uid-changes' '--unicode' '--user'"},
    {{"--=x"}, "error: option '--=x' is ambiguous; possibilities: '--arguments' '--ascii' '--compact' '--no-compact' '--help' '--highlight' '--highlight-all' '--highlight-pid' '--vt100' '--show-kernel' '--long' '--numeric-sort' '--show-pids' '--show-titles' '--uid-changes' '--unicode' '--version' '--pid' '--user'"},
    {{"--help=1"}, "error: option '--help' doesn't allow an argument"},
    {{"--compact=yes"}, "error: option '--compact' doesn't allow an argument"},
    {{"--comp=yes"}, "error: option '--compact' doesn't allow an argument"},
    {{"--highlight-all=3"}, "error: option '--highlight-all' doesn't allow an argument"},
    {{"--pid"}, "error: option '--pid' requires an argument"},
    {{"--user"}, "error: option '--user' requires an argument"},
    {{"--highlight-p"}, "error: option '--highlight-pid' requires an argument"},
    // No byte of the command line reaches the terminal raw.
    {{"--\x1b[31mX"}, "error: unrecognized option '--^[[31mX'"},
    {{"--\x9b" "1m=\xff"}, "error: unrecognized option '--M^[1m=M^?'"},
    {{"--h\x1b"}, "error: unrecognized option '--h^['"},
    {{"--hi\n"}, "error: unrecognized option '--hi\\012'"},
    {{"-\x1b"}, "error: invalid option -- '^['"},
    {{"-a\x07"}, "error: invalid option -- '^G'"},
    {{"-\xe9"}, "error: invalid option -- 'M-i'"},
    // The first ending option decides.
    {{"-x", "-h"}, "error: invalid option -- 'x'"},
    {{"-x", "-V"}, "error: invalid option -- 'x'"},
    {{"-x", "--pid=y"}, "error: invalid option -- 'x'"},
    {{"-a", "--high", "-h"}, "error: option '--high' is ambiguous; possibilities: '--highlight' '--highlight-all' '--highlight-pid'"},
    {{"--user=root", "-U", "-x"}, "error: invalid option -- 'x'"},
    {{"--pid=x", "-x"}, R"(error: Number is invalid: "x")"},
    {{"2147483648", "-x"}, "error: invalid option -- 'x'"},
};
// clang-format on

TEST(ParseOptionsTest, FirstOptionThatEndsTheRunDecides) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const EndingCase& c : endingCases) {
            SCOPED_TRACE(describe(c.words));
            EXPECT_EQ(parsed(c.words), c.ending);
        }
    }
}

}  // namespace
