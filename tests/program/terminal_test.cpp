// vindle on a real pseudo-terminal: the width it takes from the terminal
// description, the window size and the environment, automatic margins, and
// the drawing set it chooses on a terminal and on a pipe.
#include <gtest/gtest.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/display_columns.h"
#include "support/drawing_choices.h"
#include "support/escapes.h"
#include "support/program/process_tree.h"
#include "support/program/pty.h"
#include "support/program/run_program.h"
#include "support/program/sanitizer_build.h"
#include "support/program/scratch_directory.h"

namespace {

// Descriptions of our own, compiled with tic for the tests.
constexpr const char* descriptions =
    "vindle-am-xenl|wraps at the margin and ignores a newline right after,\n"
    "\tam, xenl,\n"
    "\tcols#30, lines#10,\n"
    "vindle-am|wraps at the margin and then takes a newline as another line,\n"
    "\tam,\n"
    "\tcols#30, lines#10,\n"
    "vindle-no-am|never wraps by itself,\n"
    "\tcols#30, lines#10,\n"
    "vindle-no-cols|says nothing of its width,\n"
    "\tam, xenl,\n";

// A tree with one line longer than 80 columns, selected with --pid.
const char* const wideTree =
    "vtroot(alpha(omega-long-name(second-long-nam(third-long-name(fourth-long-nam(fifth-long-name))"
    "))) beta)";
const std::string wideFirstLine =
    "vtroot-+-alpha---omega-long-name---second-long-nam---third-long-name---fourth-long-nam---"
    "fifth-long-name";
const std::string wideSecondLine = "       `-beta";

// The drawing sets, on a small tree.
const char* const drawingTree = "vtdraw(a b(c))";

// `count` times "é", two bytes and one column.
std::string eAcutes(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "\xc3\xa9";
    return text;
}

// A process titled "café" (five bytes, four columns) with an argument of
// forty "é", a group of two children and one more.
ProcessPlan cafeTree() {
    return {.process = {.name = "vtcafe", .arguments = {"caf\xc3\xa9", eAcutes(40)}},
            .children = {{.process = {.name = "sleep"}},
                         {.process = {.name = "sleep"}},
                         {.process = {.name = "zz"}}}};
}

// What every test here reads: the descriptions and the trees, set up once
// and torn down when the test program ends.
struct Fixtures {
    TerminfoDirectory terminfo{descriptions};
    ProcessTree wide{wideTree};
    ProcessTree drawing{drawingTree};
    ProcessTree cafe{cafeTree()};
};

Fixtures& fixtures() {
    static Fixtures shared;
    return shared;
}

// An ASCII line cut to `width` columns.
std::string cut(const std::string& line, std::size_t width) {
    return line.size() <= width ? line : line.substr(0, width - 1) + "+";
}

// The two lines of the wide tree on a terminal `width` columns wide.
std::string wideOutput(std::size_t width, bool newlineAtMargin = true) {
    std::string output;
    for (const std::string& line : {wideFirstLine, wideSecondLine}) {
        const std::string shown = cut(line, width);
        output += shown;
        if (newlineAtMargin || shown.size() < width) output += '\n';
    }
    return output;
}

struct WidthCase {
    const char* name;
    std::vector<std::string> environment;  // besides TERMINFO and LC_ALL=C
    TerminalSize size;
    std::vector<std::string> options;
    std::string output;
};

void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

// clang-format off
const WidthCase widthCases[] = {
    // ncurses puts the window size before the description's cols...
    {"WindowSizeBeforeTheDescription", {"TERM=vindle-am-xenl"}, {10, 20}, {}, wideOutput(20)},
    {"WindowWidthWithoutRows", {"TERM=vindle-am-xenl"}, {0, 24}, {}, wideOutput(24)},
    {"DescriptionWhenTheWindowHasNoSize", {"TERM=vindle-am-xenl"}, {0, 0}, {}, wideOutput(30)},
    // ...and COLUMNS before both.
    {"ColumnsVariableBeforeTheWindow", {"TERM=vindle-am-xenl", "COLUMNS=40", "LINES=5"}, {10, 20}, {},
     wideOutput(40)},
    {"ZeroColumnsVariableIsIgnored", {"TERM=vindle-am-xenl", "COLUMNS=0"}, {10, 20}, {}, wideOutput(20)},
    // Without cols the window decides; with neither, ncurses assumes 80
    // columns, so its answer is never "no width".
    {"NoColsTakesTheWindow", {"TERM=vindle-no-cols"}, {10, 25}, {}, wideOutput(25)},
    {"NoColsAndNoWindowSize", {"TERM=vindle-no-cols"}, {0, 0}, {}, wideOutput(80)},
    // No description at all: COLUMNS, then the window, and 80 columns
    // without either.
    {"TermUnset", {}, {10, 20}, {}, wideOutput(20)},
    {"TermUnknown", {"TERM=vindle-no-such-terminal"}, {10, 20}, {}, wideOutput(20)},
    {"TermUnknownWithColumnsVariable", {"TERM=vindle-no-such-terminal", "COLUMNS=30"}, {10, 20}, {}, wideOutput(30)},
    {"TermUnknownWithoutAWindowSize", {"TERM=vindle-no-such-terminal"}, {0, 0}, {}, wideOutput(80)},
    // --long: never cut.
    {"LongOnANarrowTerminal", {"TERM=vindle-am-xenl"}, {10, 20}, {"-l"}, wideOutput(1000)},
    {"LongWithoutDescription", {}, {10, 20}, {"--long"}, wideOutput(1000)},
    // Automatic margins: a line that reaches the last column, cut or exactly
    // full, ends without a newline only when the terminal wraps by itself and
    // would take the newline as one more line.
    {"AutoMarginWithoutXenl", {"TERM=vindle-am"}, {10, 13}, {}, wideOutput(13, false)},
    {"AutoMarginWithXenl", {"TERM=vindle-am-xenl"}, {10, 13}, {}, wideOutput(13)},
    {"NoAutoMargin", {"TERM=vindle-no-am"}, {10, 13}, {}, wideOutput(13)},
    {"AutoMarginWithoutXenlShorterLines", {"TERM=vindle-am"}, {10, 14}, {}, wideOutput(14, false)},
    // The terminal wraps at its own edge, not at a narrower COLUMNS: there a
    // full line is followed by its newline. A COLUMNS equal to the window's
    // width is the terminal's own; without a window size, COLUMNS is not.
    {"AutoMarginColumnsBelowTheWindow", {"TERM=vindle-am", "COLUMNS=13"}, {10, 50}, {}, wideOutput(13)},
    {"AutoMarginColumnsAsWideAsTheWindow", {"TERM=vindle-am", "COLUMNS=13"}, {10, 13}, {},
     wideOutput(13, false)},
    {"AutoMarginColumnsWithoutAWindowSize", {"TERM=vindle-am", "COLUMNS=13"}, {0, 0}, {}, wideOutput(13)},
    {"AutoMarginDescriptionWithoutAWindowSize", {"TERM=vindle-am"}, {0, 0}, {}, wideOutput(30, false)},
};
// clang-format on

class TerminalWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(TerminalWidth, CutsLinesAsTheTerminalIsWide) {
    const WidthCase& c = GetParam();
    std::vector<std::string> environment{"TERMINFO=" + fixtures().terminfo.path(), "LC_ALL=C"};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    std::vector<std::string> arguments{"-A", "--pid=" + std::to_string(fixtures().wide.topPid())};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramResult result = runOnTerminal(vindlePath(), arguments, c.size, environment);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalWidth, testing::ValuesIn(widthCases),
                         [](const testing::TestParamInfo<WidthCase>& test) {
                             return std::string(test.param.name);
                         });

// Where no child process can be had to ask terminfo (here another user
// under RLIMIT_NPROC 0), the window's size still gives the width.
TEST(TerminalWithoutAChild, TakesTheWindowsWidth) {
    if (geteuid() != 0) GTEST_SKIP() << "running vindle as another user needs root";
    const ProgramResult result =
        runProgram(vindlePath(), {"-A", "--pid=" + std::to_string(fixtures().wide.topPid())},
                   {.environment = {"TERMINFO=" + fixtures().terminfo.path(), "TERM=vindle-am-xenl",
                                    "LC_ALL=C"},
                    .replaceEnvironment = true,
                    .output = StandardOutput::terminal,
                    .terminalSize = {10, 20},
                    .user = 65534,
                    .limits = {{.resource = RLIMIT_NPROC, .value = 0}}});
    EXPECT_EQ(result.setupError, "");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, wideOutput(20));
}

const std::string asciiDrawing = "vtdraw-+-a\n       `-b---c\n";
const std::string vt100Drawing =
    "vtdraw" + drawn("qwq") + "a\n" + drawn("       mq") + "b" + drawn("qqq") + "c\n";

// The drawing in the character set of `locale`: the Unicode set's box
// characters are encoded as that locale encodes them.
std::string encodedIn(const std::string& utf8Text, const char* locale) {
    const locale_t measure = newlocale(LC_CTYPE_MASK, locale, locale_t{});
    if (measure == locale_t{}) return utf8Text;
    const std::string charset = nl_langinfo_l(CODESET, measure);
    freelocale(measure);
    if (charset == "UTF-8") return utf8Text;
    const iconv_t converter = iconv_open(charset.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no conversion from UTF-8 to " << charset;
        return utf8Text;
    }
    std::string input = utf8Text;
    std::string output(4 * input.size(), '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1))
        ADD_FAILURE() << "the drawing has no form in " << charset;
    iconv_close(converter);
    output.resize(output.size() - outLeft);
    return output;
}

std::string drawingIn(const DrawingChoiceCase& c) {
    switch (c.set) {
        case ChosenSet::ascii:
            return asciiDrawing;
        case ChosenSet::vt100:
            return vt100Drawing;
        case ChosenSet::unicode:
            break;
    }
    // The corner stands under the down tee, as many columns in as the
    // locale gives the name and one line before it.
    const std::string horizontal = encodedIn("\u2500", c.localeAfter);
    const std::string first = "vtdraw" + horizontal;
    const std::size_t indent = displayColumns(first, c.localeAfter).value_or(0);
    return first + encodedIn("\u252c", c.localeAfter) + horizontal + "a\n" +
           std::string(indent, ' ') + encodedIn("\u2514", c.localeAfter) + horizontal + "b" +
           horizontal + horizontal + horizontal + "c\n";
}

// The cases of the shared table (in-process, the choice is checked with
// the locale it leaves in force).
class DrawingSetChoice : public testing::TestWithParam<DrawingChoiceCase> {};

TEST_P(DrawingSetChoice, DrawsWithTheChosenSet) {
    const DrawingChoiceCase& c = GetParam();
    if (!localeAvailable(c)) GTEST_SKIP() << "the locale of " << c.name << " is not installed";
    std::vector<std::string> environment{"TERMINFO=" + fixtures().terminfo.path(),
                                         "TERM=vindle-am-xenl"};
    if (c.lcAll != nullptr) environment.push_back(std::string("LC_ALL=") + c.lcAll);
    if (c.lang != nullptr) environment.push_back(std::string("LANG=") + c.lang);
    std::vector<std::string> arguments{"--pid=" + std::to_string(fixtures().drawing.topPid())};
    if (c.option != nullptr) arguments.push_back(c.option);
    ProgramResult result;
    if (c.onTerminal) {
        result = runOnTerminal(vindlePath(), arguments, {24, 100}, environment);
    } else {
        ProgramOptions options;
        options.environment = environment;
        options.replaceEnvironment = true;
        result = runVindle(arguments, options);
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, drawingIn(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawingSetChoice, testing::ValuesIn(drawingChoiceCases()),
                         [](const testing::TestParamInfo<DrawingChoiceCase>& test) {
                             return std::string(test.param.name);
                         });

// A terminal in the POSIX locale draws with the VT100 set; a cut drawing run
// keeps its escapes around the cut text, and the "+" of the cut stands after
// the run, where the set would show it as another glyph.
TEST(TerminalCut, Vt100LineCutInsideADrawingRun) {
    const std::vector<std::string> environment{"TERMINFO=" + fixtures().terminfo.path(),
                                               "TERM=vindle-am-xenl", "LC_ALL=C"};
    const ProgramResult result =
        runOnTerminal(vindlePath(), {"--pid=" + std::to_string(fixtures().drawing.topPid())},
                      {10, 8}, environment);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "vtdraw" + drawn("q") + "+\n" + drawn(std::string(7, ' ')) + "+\n");
}

// On a terminal that wraps by itself at its last column and takes a newline
// there as one more line, a line ends without its newline only when it
// fills the screen line. A multibyte label counts the columns it takes, not
// its bytes: the cut line below reaches the edge, and the child below the
// label stands under its down tee.
TEST(TerminalCut, AutoMarginLineWithMultibyteLabelCountsItsColumns) {
    const std::vector<std::string> environment{"TERMINFO=" + fixtures().terminfo.path(),
                                               "TERM=vindle-am", "LC_ALL=C.UTF-8"};
    const ProgramResult result = runOnTerminal(
        vindlePath(), {"-U", "-t", "--pid=" + std::to_string(fixtures().cafe.topPid())}, {10, 13},
        environment);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "caf\xc3\xa9\u2500\u252c\u25002*[sl+"
              "     \u2514\u2500zz\n");
}

// A cut argument keeps whole characters, as many as fill the columns before
// its dots; here they reach the edge, so the terminal wraps by itself.
TEST(TerminalCut, CutArgumentKeepsWholeCharactersToTheEdge) {
    const std::vector<std::string> environment{"TERMINFO=" + fixtures().terminfo.path(),
                                               "TERM=vindle-am", "LC_ALL=C.UTF-8"};
    const ProgramResult result = runOnTerminal(
        vindlePath(), {"-U", "-a", "--pid=" + std::to_string(fixtures().cafe.topPid())}, {10, 13},
        environment);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "vtcafe " + eAcutes(3) +
                              "..."
                              "  \u251c\u2500sleep\n"
                              "  \u251c\u2500sleep\n"
                              "  \u2514\u2500zz\n");
}

// Drawing characters of several bytes take one column each: Unicode lines
// that reach the width fill the screen line and end without a newline.
TEST(TerminalCut, AutoMarginUnicodeDrawingReachingTheEdgeWrapsByItself) {
    const std::vector<std::string> environment{"TERMINFO=" + fixtures().terminfo.path(),
                                               "TERM=vindle-am", "LC_ALL=C.UTF-8"};
    const ProgramResult result =
        runOnTerminal(vindlePath(), {"-U", "--pid=" + std::to_string(fixtures().wide.topPid())},
                      {10, 13}, environment);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "vtroot\u2500\u252c\u2500alp+       \u2514\u2500beta");
}

// A copy of the system's compiled xterm-256color with the low byte of its
// header's count of string capabilities (offset 8) set to 0xFF: Debian's
// libtinfo 6.4 overruns its heap reading it, and glibc then aborts the
// program that called it ("double free or corruption"). Whether the overrun
// is caught depends on how the heap that the child inherits is laid out, and
// that follows from the process table just read: most runs see the child
// die, and the terminal then counts as one terminfo does not know (80
// columns); now and then the library survives it and describes the terminal
// by its window (20 columns). vindle must neither crash nor say anything, and
// print the tree at one of those two widths.
class BrokenDescription {
  public:
    BrokenDescription() {
        for (const char* system : {"/lib/terminfo", "/usr/share/terminfo", "/etc/terminfo"}) {
            const std::filesystem::path entry = std::filesystem::path(system) / "x" / name;
            if (!std::filesystem::exists(entry)) continue;
            std::filesystem::create_directories(path() / "x");
            std::filesystem::copy_file(entry, path() / "x" / name);
            std::fstream file(path() / "x" / name, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(8);
            file.put(static_cast<char>(0xff));
            found = file.good();
            return;
        }
    }
    // The directory that holds it, as TERMINFO or TERMINFO_DIRS name it.
    std::filesystem::path path() const { return home.path / ".terminfo"; }
    // A home directory whose ~/.terminfo holds it.
    std::string homePath() const { return home.path.string(); }
    bool found = false;
    static constexpr const char* name = "xterm-256color";

  private:
    ScratchDirectory home;
};

TEST(BrokenTerminalDescription, NeitherCrashesNorSpeaks) {
    const BrokenDescription broken;
    if (!broken.found) GTEST_SKIP() << "no compiled xterm-256color on this system";
    const std::string directory = broken.path().string();
    for (const std::string& place :
         {"TERMINFO=" + directory, "TERMINFO_DIRS=" + directory, "HOME=" + broken.homePath()}) {
        SCOPED_TRACE(place);
        const ProgramResult result = runOnTerminal(
            vindlePath(), {"-A", "--pid=" + std::to_string(fixtures().wide.topPid())}, {10, 20},
            {place, std::string("TERM=") + BrokenDescription::name, "LC_ALL=C"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out == wideOutput(80) || result.out == wideOutput(20)) << result.out;
    }
}

// The terminfo library reads a description with large buffers on its stack.
// Under a small stack limit, on a terminal, a run prints the whole tree as
// it does without the limit, or ends with a message and status 1: never a
// signal.
//
// The kernel starts the main thread's stack up to 8 KiB below the top of
// its region, at random, so a limit leaves that much less room in some runs.
// A sanitizer's larger frames take the 20 and 24 KiB an ordinary build
// needs far less of: the child that asks terminfo, which starts its thread
// on the main stack, then overflows in some runs only and the width falls
// back to 80 columns. Under a sanitizer the smallest limit is 32 KiB.
TEST(TerminalStack, ASmallStackIsEnoughOnATerminal) {
    const std::vector<std::string> environment{"TERM=xterm", "LC_ALL=C"};
    const std::vector<std::string> arguments{"-p",
                                             "--pid=" + std::to_string(fixtures().wide.topPid())};
    const ProgramResult whole = runOnTerminal(vindlePath(), arguments, {24, 100}, environment);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const unsigned long long smallest = sanitizerRuntimeOf(vindlePath()).empty() ? 20 : 32;
    for (const unsigned long long kib :
         {20ull, 24ull, 32ull, 48ull, 64ull, 100ull, 112ull, 128ull}) {
        if (kib < smallest) continue;
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        const ProgramResult result =
            runProgram(vindlePath(), arguments,
                       {.environment = environment,
                        .replaceEnvironment = true,
                        .output = StandardOutput::terminal,
                        .terminalSize = {24, 100},
                        .limits = {{.resource = RLIMIT_STACK, .value = kib * 1024}}});
        if (result.status == 0) {
            EXPECT_EQ(result.out, whole.out);
        } else {
            EXPECT_EQ(result.status, 1) << result.out;
            EXPECT_NE(result.err, "");
        }
    }
}

}  // namespace
