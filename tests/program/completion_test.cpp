// The completions for bash, zsh and fish, each driven by the real shell:
// bash calls the completion function with the words it would hand to it, zsh
// completes a typed line in an interactive shell on a pseudo-terminal
// (tests/completion/zsh-complete), and fish answers `complete -C` with the
// completion loaded from its directory by the command's name. A shell that is not
// installed is skipped.
//
// Every shell runs on a /proc of the test's own (ProcFixture), so that the
// pids offered never depend on what the machine runs, and in a pid
// namespace of its own, which ends with every process in it when the shell
// is killed at its time limit: no shell or child of one outlives its test.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/option_table.h"
#include "support/lines.h"
#include "support/program/build_paths.h"
#include "support/program/run_program.h"
#include "support/program/scratch_directory.h"

namespace {

const std::string completionDir = std::string(VINDLE_SOURCE_DIR) + "/completion";
const std::string zshDriver = std::string(VINDLE_SOURCE_DIR) + "/tests/completion/zsh-complete";
// What zsh's compinit finds, dumped once by the build (tests/CMakeLists.txt);
// the driver looks again when it is not there.
const std::string zshDump = std::string(VINDLE_TOOLS_DIR) + "/zsh-compdump";

// The processes of the fixture's /proc, as the completions read them: the
// seventh field after the name in stat is the flags word, whose 0x00200000
// bit marks a kernel thread. The name of 4243 holds what would read as a
// kernel thread's flags if the name ended at its first ")".
const char* const initPid = "1";
const char* const kernelPid = "2";
const char* const userPid = "4242";
const char* const trickyPid = "4243";

class ProcFixture {
  public:
    ProcFixture() {
        const std::pair<const char*, const char*> stats[] = {
            {initPid, "1 (init) S 0 1 1 0 -1 4194560 0 0"},
            {kernelPid, "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0"},
            {userPid, "4242 (sh) S 1 4242 4242 0 -1 4194304 0 0"},
            {trickyPid, "4243 (x) 0 0 0 0 0 2129984 ) S 1 4243 4243 0 -1 4194304 0 0"},
        };
        for (const auto& [pid, stat] : stats) {
            std::filesystem::create_directory(directory.path / pid);
            std::ofstream(directory.path / pid / "stat") << stat << "\n";
        }
        std::filesystem::create_directory(directory.path / "self");
        std::filesystem::create_directory(directory.path / "sys");
        // Whether the namespaces can be had here, and if not, why.
        const ProgramResult probe = run("/bin/true", {});
        if (probe.status != 0)
            unavailable = "no mount and pid namespace for a /proc of the test's own (status " +
                          std::to_string(probe.status) + "): " + probe.err + probe.setupError;
    }

    // `program` run in a pid namespace of its own (the program's first
    // process its init, its parent kept until it ends, and every process in
    // it killed when that parent is) and a mount namespace where the
    // fixture is bound over /proc. Bounded by runProgram's time limit.
    ProgramResult run(const std::string& program, const std::vector<std::string>& arguments,
                      int timeoutSeconds = 60) {
        std::vector<std::string> wrapped = {
            "--fork", "--pid", "--kill-child", "--mount", "--propagation", "unchanged", "--",
            "/bin/sh", "-c",
            // Made private first, so that the binding reaches no other
            // namespace whatever the propagation of the mounts it copied.
            "mount --make-rprivate /proc && mount --bind \"$0\" /proc && exec \"$@\"",
            directory.path.string(), program};
        wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
        return runProgram(unshare, wrapped, {.timeoutSeconds = timeoutSeconds});
    }

    std::string unavailable;

  private:
    const std::string unshare = "/usr/bin/unshare";
    ScratchDirectory directory;
};

ProcFixture& procFixture() {
    static ProcFixture* fixture = new ProcFixture;
    return *fixture;
}

enum class Shell { bash, zsh, fish };

const char* shellName(Shell shell) {
    switch (shell) {
        case Shell::bash:
            return "bash";
        case Shell::zsh:
            return "zsh";
        case Shell::fish:
            return "fish";
    }
    return "";
}

// The shell's path through PATH, or nothing when it is not installed.
std::optional<std::string> findShell(Shell shell) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        const std::string candidate = directory + "/" + shellName(shell);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// bash's words for a line, as bash splits it with its default word breaks:
// at blanks, and "=" a word of its own ("--pid=12" gives "--pid" "=" "12").
// A line that ends in a blank completes an empty word.
std::vector<std::string> bashWords(const std::string& line, bool splitAtEquals) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ') {
            words.push_back(word);
            word.clear();
        } else if (c == '=' && splitAtEquals) {
            words.push_back(word);
            words.push_back("=");
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    return words;
}

ProgramResult completeWithBash(const std::string& bash, const std::vector<std::string>& words) {
    std::vector<std::string> arguments = {
        "-c",
        "source \"$1\" || exit 2; shift;"
        " COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1));"
        " COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE};"
        " _vindle; printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash",
        completionDir + "/vindle.bash",
    };
    arguments.insert(arguments.end(), words.begin(), words.end());
    return procFixture().run(bash, arguments);
}

// fish loads the completion of a command only when the command is found.
const std::string vindleDir = vindlePath().substr(0, vindlePath().rfind('/'));

// The replies of `shell` for `line`, whose last word is being completed;
// fish's descriptions after the tab are left out.
std::vector<std::string> complete(Shell shell, const std::string& program, const std::string& line,
                                  bool splitAtEquals = true) {
    ProgramResult result;
    switch (shell) {
        case Shell::bash:
            result = completeWithBash(program, bashWords(line, splitAtEquals));
            break;
        case Shell::zsh:
            result = procFixture().run(program, {"-f", zshDriver, completionDir, line, zshDump});
            break;
        case Shell::fish:
            result = procFixture().run(program, {"--no-config", "-c",
                                                 "set -p fish_complete_path $argv[1];"
                                                 " set -px PATH $argv[3]; complete -C $argv[2]",
                                                 completionDir, line, vindleDir});
            break;
    }
    EXPECT_EQ(result.status, 0) << shellName(shell) << ": " << line << "\n" << result.err;
    EXPECT_EQ(result.err, "") << shellName(shell) << ": " << line;
    std::vector<std::string> replies;
    for (const std::string& reply : linesOf(result.out))
        if (!reply.empty()) replies.push_back(reply.substr(0, reply.find('\t')));
    return replies;
}

bool contains(const std::vector<std::string>& replies, const std::string& reply) {
    return std::find(replies.begin(), replies.end(), reply) != replies.end();
}

// The replies for a message, the first 40 of them.
std::string joined(const std::vector<std::string>& replies) {
    std::string text;
    for (std::size_t i = 0; i < replies.size() && i < 40; ++i) text += replies[i] + " ";
    if (replies.size() > 40) text += "... (" + std::to_string(replies.size()) + " replies)";
    return text;
}

struct CompletionCase {
    const char* what;
    std::string line;  // the last word is being completed
    std::vector<std::string> included;
    std::vector<std::string> excluded;
    bool exact;  // the replies are exactly `included`
    // Taken off the front of every reply: "--pid=" for "--pid=12" (zsh
    // replies "12" alone), "-V" for "-Vs".
    std::string attached = "";
};

void PrintTo(const CompletionCase& c, std::ostream* stream) { *stream << c.what; }

const std::vector<std::string> versionForms = {"s", "short", "l", "license"};

// Every shell answers these alike.
const CompletionCase sharedCases[] = {
    {"long prefix", "vindle --sh", {"--show-kernel", "--show-pids", "--show-titles"}, {}, true},
    {"version forms", "vindle --version=", versionForms, {}, true, "--version="},
    {"version form prefix", "vindle --version=l", {"l", "license"}, {}, true, "--version="},
    {"user after =", "vindle --user=roo", {"root"}, {}, false, "--user="},
    {"user as next word", "vindle --user roo", {"root"}, {}, false},
    {"pid after =", "vindle --pid=", {"1", userPid}, {"root", kernelPid}, false, "--pid="},
    // Every process but the kernel's, however its name reads.
    {"every pid", "vindle --pid=", {initPid, userPid, trickyPid}, {}, true, "--pid="},
    {"every pid with -k", "vindle -k --pid ", {initPid, kernelPid, userPid, trickyPid}, {}, true},
    {"pid as next word", "vindle --pid ", {"1", userPid}, {"root", kernelPid}, false},
    {"user pid after =", std::string("vindle --pid=") + userPid, {userPid}, {"1"}, false, "--pid="},
    {"highlight pid after =",
     "vindle --highlight=",
     {userPid},
     {"root", kernelPid},
     false,
     "--highlight="},
    {"highlight-pid as next word",
     "vindle --highlight-pid ",
     {userPid},
     {"root", kernelPid},
     false},
    // The optional arguments of -H and -V in the same word, also after other
    // letters.
    {"pid attached to -H", "vindle -H", {"1", userPid}, {"root", kernelPid}, false, "-H"},
    {"kernel pid attached to -kH", "vindle -kH", {kernelPid}, {}, false, "-kH"},
    {"version forms attached to -V", "vindle -V", versionForms, {}, true, "-V"},
    {"version forms after a group", "vindle -aV", versionForms, {}, true, "-aV"},
    // Optional arguments are never taken from the next word: that word is a
    // positional PID or USER.
    {"word after --highlight", "vindle --highlight ", {userPid, "root"}, {}, false},
    {"operand", "vindle ", {"1", userPid, "root"}, {"--help", kernelPid}, false},
    {"operand user prefix", "vindle -a roo", {"root"}, {userPid}, false},
    {"operand pid prefix", std::string("vindle ") + userPid, {userPid}, {"root", kernelPid}, false},
    // Kernel threads only with -k, in any of its forms, anywhere before.
    {"kernel pids with -k", "vindle -k --pid=", {"1", kernelPid}, {}, false, "--pid="},
    {"kernel pids with -k in a group", "vindle -ank ", {kernelPid, "root"}, {}, false},
    {"kernel pids with --show-kernel",
     "vindle --show-kernel --highlight-pid ",
     {kernelPid},
     {},
     false},
    // -h and -V end the run: nothing after them is read, so nothing is
    // offered, whatever form they take.
    {"after -h", "vindle -h ", {}, {}, true},
    {"after --help", "vindle --help -", {}, {}, true},
    {"after -V in a group", "vindle -aV --s", {}, {}, true},
    {"after -V with its form", "vindle -Vs ", {}, {}, true},
    {"after --version=", "vindle --version=short ", {}, {}, true},
    // An "h" or "V" that is the argument of -H, or a word after "--", is no
    // option.
    {"h as the argument of -H", "vindle -Hh ", {"1", "root"}, {}, false},
    {"-h after --", "vindle -- -h ", {"1", "root"}, {}, false},
};

// bash and fish follow vindle's option parser further than zsh does: long
// options abbreviated as far as they stay unambiguous, and a word that looks
// like an option as the argument of the option before it.
const CompletionCase getoptCases[] = {
    {"-h as the argument of --user", "vindle --user -h ", {"1", "root"}, {}, false},
    {"kernel pids with --show-k", "vindle --show-k ", {kernelPid}, {}, false},
    {"after an abbreviated --help", "vindle --hel ", {}, {}, true},
    {"after an abbreviated --version", "vindle -c --vers ", {}, {}, true},
};

class CompletionTest : public testing::TestWithParam<std::tuple<Shell, CompletionCase>> {};

TEST_P(CompletionTest, RepliesAsExpected) {
    const auto& [shell, c] = GetParam();
    const std::optional<std::string> program = findShell(shell);
    if (!program)
        GTEST_SKIP() << shellName(shell) << " is not installed (Debian package " << shellName(shell)
                     << ")";
    if (!procFixture().unavailable.empty()) GTEST_SKIP() << procFixture().unavailable;

    std::vector<std::string> replies;
    for (const std::string& reply : complete(shell, *program, c.line))
        replies.push_back(reply.rfind(c.attached, 0) == 0 ? reply.substr(c.attached.size())
                                                          : reply);
    if (c.exact) {
        std::vector<std::string> sorted = replies;
        std::vector<std::string> included = c.included;
        std::sort(sorted.begin(), sorted.end());
        std::sort(included.begin(), included.end());
        EXPECT_EQ(sorted, included) << joined(replies);
    }
    for (const std::string& reply : c.included)
        EXPECT_TRUE(contains(replies, reply)) << reply << " not in " << joined(replies);
    for (const std::string& reply : c.excluded)
        EXPECT_FALSE(contains(replies, reply)) << reply << " in " << joined(replies);
}

std::string caseName(const testing::TestParamInfo<std::tuple<Shell, CompletionCase>>& param) {
    std::string name =
        std::string(shellName(std::get<0>(param.param))) + "_" + std::get<1>(param.param).what;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shells, CompletionTest,
                         testing::Combine(testing::Values(Shell::bash, Shell::zsh, Shell::fish),
                                          testing::ValuesIn(sharedCases)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Getopt, CompletionTest,
                         testing::Combine(testing::Values(Shell::bash, Shell::fish),
                                          testing::ValuesIn(getoptCases)),
                         caseName);

// bash with "=" removed from its word breaks hands "--pid=12" over as one
// word; the replies then keep the "--pid=".
TEST(CompletionBashTest, OneWordFormsKeepTheirOption) {
    const std::optional<std::string> bash = findShell(Shell::bash);
    ASSERT_TRUE(bash);
    if (!procFixture().unavailable.empty()) GTEST_SKIP() << procFixture().unavailable;
    EXPECT_EQ(complete(Shell::bash, *bash, "vindle --version=l", false),
              (std::vector<std::string>{"--version=l", "--version=license"}));
    EXPECT_TRUE(contains(complete(Shell::bash, *bash, "vindle --user=roo", false), "--user=root"));
    EXPECT_TRUE(
        contains(complete(Shell::bash, *bash, std::string("vindle --pid=") + userPid, false),
                 std::string("--pid=") + userPid));
}

TEST(CompletionBashTest, RegistersForTheCommand) {
    const std::optional<std::string> bash = findShell(Shell::bash);
    ASSERT_TRUE(bash);
    if (!procFixture().unavailable.empty()) GTEST_SKIP() << procFixture().unavailable;
    ProgramResult result = runProgram(*bash, {"-c", "source \"$1\" && complete -p vindle", "bash",
                                              completionDir + "/vindle.bash"});
    EXPECT_EQ(result.out, "complete -F _vindle vindle\n");
    EXPECT_EQ(result.status, 0) << result.err;
}

// The options of the table, as a shell offers them: "--name" for each long
// option, "-x" for each short one.
std::set<std::string> tableOptions(bool longOnes) {
    std::set<std::string> options;
    for (const OptionEntry& entry : optionTable) {
        if (longOnes)
            options.insert(std::string("--") + entry.name);
        else if (definesShortOption(entry))
            options.insert(std::string("-") + entry.letter);
    }
    return options;
}

// Whether the long option `name` ("--name") takes an argument.
bool takesArgument(const std::string& name) {
    for (const OptionEntry& entry : optionTable)
        if (name == std::string("--") + entry.name) return entry.argument != no_argument;
    return false;
}

// The options among `replies`, long or short, with a trailing "=" taken off;
// an "=" is offered only where the option takes an argument.
std::set<std::string> offeredOptions(Shell shell, const std::vector<std::string>& replies,
                                     bool longOnes) {
    std::set<std::string> options;
    for (std::string reply : replies) {
        if ((reply.rfind("--", 0) == 0) != longOnes) continue;
        if (reply.size() > 1 && reply.back() == '=') {
            reply.pop_back();
            EXPECT_TRUE(takesArgument(reply)) << shellName(shell) << ": " << reply << "=";
        }
        options.insert(reply);
    }
    return options;
}

// Every shell offers exactly the options of the table for "-": each short
// option and each long one (with or without its "="), and nothing that is no
// option.
class CompletionOptionsTest : public testing::TestWithParam<Shell> {};

void PrintTo(Shell shell, std::ostream* stream) { *stream << shellName(shell); }

TEST_P(CompletionOptionsTest, OffersExactlyTheOptionsOfTheTable) {
    const Shell shell = GetParam();
    const std::optional<std::string> program = findShell(shell);
    if (!program)
        GTEST_SKIP() << shellName(shell) << " is not installed (Debian package " << shellName(shell)
                     << ")";
    if (!procFixture().unavailable.empty()) GTEST_SKIP() << procFixture().unavailable;
    const std::vector<std::string> replies = complete(shell, *program, "vindle -");
    EXPECT_EQ(offeredOptions(shell, replies, false), tableOptions(false)) << joined(replies);
    EXPECT_EQ(offeredOptions(shell, replies, true), tableOptions(true)) << joined(replies);
}

INSTANTIATE_TEST_SUITE_P(Shells, CompletionOptionsTest,
                         testing::Values(Shell::bash, Shell::zsh, Shell::fish),
                         [](const testing::TestParamInfo<Shell>& param) {
                             return std::string(shellName(param.param));
                         });

// The short options of the table by what a completion must know of them:
// those that take an argument (attached, in the same word), those that end
// the run, and the rest, which a group of letters may hold before one that
// takes an argument.
struct ShortLetters {
    std::set<char> argument;
    std::set<char> ending;
    std::set<char> grouped;
};

ShortLetters tableLetters() {
    ShortLetters letters;
    for (const OptionEntry& entry : optionTable) {
        if (!definesShortOption(entry)) continue;
        std::string program = "vindle";
        std::string word = std::string("-") + entry.letter;
        char* argv[] = {program.data(), word.data(), nullptr};
        const bool ends = std::holds_alternative<EarlyEnd>(parseOptions(2, argv));
        if (entry.argument != no_argument)
            letters.argument.insert(entry.letter);
        else if (!ends)
            letters.grouped.insert(entry.letter);
        if (ends) letters.ending.insert(entry.letter);
    }
    return letters;
}

// The letters of every match of `pattern`'s first group in `text`, each
// match a set of its own.
std::vector<std::set<char>> lettersOf(const std::string& text, const std::string& pattern) {
    std::vector<std::set<char>> found;
    const std::regex expression(pattern);
    for (auto match = std::sregex_iterator(text.begin(), text.end(), expression);
         match != std::sregex_iterator(); ++match) {
        const std::string letters = (*match)[1].str();
        found.emplace_back(letters.begin(), letters.end());
    }
    return found;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string shown(const std::set<char>& letters) {
    return std::string(letters.begin(), letters.end());
}

// The bash and fish completions name the short options in letter classes
// of their own making; each class is held to the table, so that a new short
// option fails here until the completions know it.
TEST(CompletionLettersTest, LetterClassesAreTheTables) {
    const ShortLetters table = tableLetters();
    const std::string bash = fileText(completionDir + "/vindle.bash");
    const std::string fish = fileText(completionDir + "/vindle.fish");
    struct Class {
        const char* where;
        std::vector<std::set<char>> found;
        std::set<char> expected;
    };
    const Class classes[] = {
        // A group of letters before one with an argument: [AacGklnptuU]*.
        {"bash, grouped", lettersOf(bash, R"(\[([A-Za-z]+)\]\*)"), table.grouped},
        {"fish, grouped", lettersOf(fish, R"(\[([A-Za-z]+)\]\*)"), table.grouped},
        // The letter with an argument after the group, and where the rest of
        // a word is an argument: ([HV]), *:[HV]).
        {"bash, argument", lettersOf(bash, R"(\(\[([A-Za-z]+)\]\))"), table.argument},
        {"bash, argument", lettersOf(bash, R"(\*:\[([A-Za-z]+)\]\))"), table.argument},
        // Letters that end the run: end:[hV], case end:h end:V.
        {"bash, ending", lettersOf(bash, R"(end:\[([A-Za-z]+)\])"), table.ending},
    };
    for (const Class& c : classes) {
        SCOPED_TRACE(c.where);
        ASSERT_FALSE(c.found.empty()) << "no such class";
        for (const std::set<char>& letters : c.found) EXPECT_EQ(shown(letters), shown(c.expected));
    }
    // fish spells its classes as case patterns: '*:H' '*:V' and end:h end:V.
    std::set<char> fishArgument, fishEnding;
    for (const std::set<char>& letter : lettersOf(fish, R"('\*:([A-Za-z])')"))
        fishArgument.insert(letter.begin(), letter.end());
    for (const std::set<char>& letter : lettersOf(fish, R"(end:([A-Za-z]))"))
        fishEnding.insert(letter.begin(), letter.end());
    EXPECT_EQ(shown(fishArgument), shown(table.argument));
    EXPECT_EQ(shown(fishEnding), shown(table.ending));
}

// A shell that outlives its time limit is killed with every process it
// started, also those that left its process group. Each of them holds the
// writing end of a pipe of the test's: the reading end sees its end once
// none is left.
TEST(CompletionFixtureTest, AShellKilledAtItsLimitLeavesNoProcess) {
    if (!procFixture().unavailable.empty()) GTEST_SKIP() << procFixture().unavailable;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);  // inherited by every process of the run
    const ProgramResult result =
        procFixture().run("/bin/sh", {"-c", "setsid sleep 300 & sleep 300 & wait"}, 1);
    close(ends[1]);
    EXPECT_EQ(result.status, 128 + SIGKILL) << result.err;
    // The namespace ends as its init does, just after the parent was killed.
    pollfd check{ends[0], POLLIN, 0};
    char byte = 0;
    const bool gone = poll(&check, 1, 60 * 1000) == 1 && read(ends[0], &byte, 1) == 0;
    close(ends[0]);
    EXPECT_TRUE(gone) << "a process of the shell outlived it";
}

}  // namespace
