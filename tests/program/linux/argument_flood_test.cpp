// Processes whose argument memory holds all that an execve can pass, as one
// title of 6 MiB, one argument of 6 MiB, or 650,000 empty words, many of
// them sharing those pages: what vindle costs is bounded by what it prints,
// not by what they hold, and a run that runs out of memory while encoding
// says so and ends with status 1 instead of printing wrong text.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/program/background_program.h"
#include "support/program/run_program.h"
#include "support/program/sanitizer_build.h"

namespace {

// The address space a run may take: far below what keeping the texts would
// need, a few times the 6 MiB that one vector may hold.
constexpr unsigned long long runBound = 64ull << 20;

std::string cmdlineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string repeated(std::string_view unit, std::size_t count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A sanitizer build reserves far more address space than any bound here.
bool boundsApply() { return sanitizerRuntimeOf(vindlePath()).empty(); }

// The limits that hold a run to `bound`, where they can apply.
std::vector<ResourceLimit> limitsOf(unsigned long long bound) {
    if (!boundsApply()) return {};
    return {{.resource = RLIMIT_AS, .value = bound}};
}

// The argument_flood tool: a leader whose memory is laid out as `layout`,
// with `children` children that share its pages.
class Flood {
  public:
    Flood(const std::string& layout, const std::string& byte, int children)
        : program(toolPath("argument_flood"), {layout, byte, std::to_string(children)}) {
        ready = program.readLine(300) == std::optional<std::string>("ready");
    }

    bool ready = false;
    pid_t leader() const { return program.pid(); }
    std::string pidOption() const { return "--pid=" + std::to_string(leader()); }
    // The leader's text as the kernel reports it.
    std::string text() const { return cmdlineOf(leader()); }

  private:
    BackgroundProgram program;
};

ProgramOptions onTerminal(const char* locale, unsigned long long bound) {
    return {.environment = {"TERM=xterm", std::string("LC_ALL=") + locale},
            .replaceEnvironment = true,
            .timeoutSeconds = 300,
            .output = StandardOutput::terminal,
            .terminalSize = {24, 80},
            .limits = limitsOf(bound)};
}

ProgramOptions onPipe(const char* locale, unsigned long long bound) {
    return {.environment = {std::string("LC_ALL=") + locale},
            .replaceEnvironment = true,
            .timeoutSeconds = 300,
            .limits = limitsOf(bound)};
}

TEST(ArgumentFloodTest, TwentyProcessesSharingAHugeTitleCostLittle) {
    Flood flood("title", "0xe9", 20);
    ASSERT_TRUE(flood.ready);
    const std::string raw = flood.text();
    ASSERT_GT(raw.size(), 5u << 20);
    // Each byte 0xE9 alone is no character in UTF-8, nor one in C: "M-i".
    const std::size_t titleBytes = raw.find('\0');
    const std::string title = repeated("M-i", titleBytes);

    // Cut at the terminal's width: the first 79 columns of the title.
    ProgramResult cut = runVindle({"-t", flood.pidOption()}, onTerminal("C.UTF-8", runBound));
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.err, "");
    EXPECT_EQ(cut.out, title.substr(0, 79) + "+\n");

    // With the arguments every process has a line of its own, each cut.
    ProgramResult lines =
        runVindle({"-a", "-t", "-A", flood.pidOption()}, onTerminal("C.UTF-8", runBound));
    EXPECT_EQ(lines.status, 0) << lines.err;
    const std::vector<std::string> printed = linesOf(lines.out);
    ASSERT_EQ(printed.size(), 21u) << lines.out.substr(0, 400);
    EXPECT_EQ(printed[0], title.substr(0, 79) + "+");
    for (const std::string& line : printed) {
        EXPECT_EQ(line.size(), 80u);
        EXPECT_EQ(line.back(), '+');
    }

    // On a pipe the whole title is printed, and the twenty children, whose
    // titles are alike, fold into one group.
    ProgramResult whole = runVindle({"-t", flood.pidOption()}, onPipe("C", runBound));
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_TRUE(whole.out == title + "---20*[" + title + "]\n")
        << whole.out.size() << " bytes: " << whole.out.substr(0, 100);
}

TEST(ArgumentFloodTest, TwentyProcessesSharingAHugeArgumentCostLittle) {
    Flood flood("argument", "0xe9", 20);
    ASSERT_TRUE(flood.ready);
    ProgramResult result = runVindle({"-a", "-A", flood.pidOption()}, onTerminal("C", runBound));
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> printed = linesOf(result.out);
    ASSERT_EQ(printed.size(), 21u) << result.out.substr(0, 400);
    // The argument keeps what fits before the dots that mark its cut.
    EXPECT_EQ(printed[0], "argument_flood " + repeated("M-i", 21).substr(0, 62) + "...");
    for (const std::string& line : printed) {
        EXPECT_EQ(line.size(), 80u);
        EXPECT_EQ(line.substr(line.size() - 3), "...");
    }
}

TEST(ArgumentFloodTest, ManyEmptyWordsCostWhatTheyPrint) {
    Flood flood("empty-words", "0x78", 0);
    ASSERT_TRUE(flood.ready);
    const std::string raw = flood.text();
    // The name, the empty words, then "x": each word shows as a space and
    // its text.
    const std::size_t empty = raw.size() - std::string("argument_flood\0x\0", 17).size();
    ASSERT_GT(empty, 600000u);
    ProgramResult result = runVindle({"-a", flood.pidOption()}, onPipe("C", runBound));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == "argument_flood" + std::string(empty, ' ') + " x\n")
        << result.out.size() << " bytes";
}

// A table of 200 processes whose vectors each reach the bound costs a run
// with every text shown what one of them does, not 200 times it.
TEST(ArgumentFloodTest, TwoHundredFullVectorsCostOneVector) {
    Flood flood("title", "0xe9", 200);
    ASSERT_TRUE(flood.ready);
    ProgramResult result =
        runVindle({"-a", "-t", "-u", "-A", flood.pidOption()}, onTerminal("C.UTF-8", runBound));
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> printed = linesOf(result.out);
    ASSERT_EQ(printed.size(), 201u) << result.out.substr(0, 400);
    EXPECT_EQ(printed[0].substr(0, 6), "M-iM-i");
    for (const std::string& line : printed) {
        EXPECT_EQ(line.size(), 80u);
        EXPECT_EQ(line.back(), '+');
    }
}

// Under a sweep of address-space limits, a run prints the whole line or
// says that memory ran out, with status 1: never a line with text missing.
TEST(ArgumentFloodTest, OutOfMemoryWhileEncodingFailsTheRun) {
    if (!boundsApply()) GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    struct Case {
        const char* layout;
        std::vector<std::string> options;
        std::string expected;  // the whole output
    };
    const std::string control = repeated("^A", 130000);
    Flood words("words", "0x01", 0);
    Flood title("title", "0x01", 0);
    ASSERT_TRUE(words.ready && title.ready);
    const Case cases[] = {
        {"words", {"-a", words.pidOption()}, "argument_flood" + repeated(" " + control, 5) + "\n"},
        {"title", {"-t", title.pidOption()}, repeated("^A", title.text().find('\0')) + "\n"},
    };
    for (const Case& c : cases) {
        bool whole = false;
        for (unsigned long long mebibytes = 8; mebibytes <= 48; mebibytes += 4) {
            SCOPED_TRACE(std::string(c.layout) + " within " + std::to_string(mebibytes) + " MiB");
            ProgramResult result = runVindle(c.options, onPipe("C", mebibytes << 20));
            if (result.status == 0) {
                EXPECT_TRUE(result.out == c.expected)
                    << result.out.size() << " bytes, not " << c.expected.size();
                EXPECT_EQ(result.err, "");
                whole = true;
            } else {
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.err, "vindle: out of memory\n");
                EXPECT_EQ(c.expected.compare(0, result.out.size(), result.out), 0);
            }
        }
        EXPECT_TRUE(whole) << c.layout << ": no limit let the run print the line";
    }
}

}  // namespace
