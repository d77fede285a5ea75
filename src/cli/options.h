// Reading the command line into each layer's option values and the trees
// it selects, or into what ends the run before it reads anything.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <variant>

#include "process/label_options.h"
#include "process/root_choice.h"
#include "process/table_options.h"
#include "render/output_setup.h"

// Which trees the command line asks for; the last request decides. Every
// tree and a pid's tree are asked for as the run selects them; a user's
// trees by the user's name until it is looked up.
struct TreesOfUser {
    std::string name;  // looked up once parsing is done
    bool operator==(const TreesOfUser&) const = default;
};
using TreeRequest = std::variant<EveryTree, TreeBelowPid, TreesOfUser>;

// What the options ask of each layer, set by the options themselves
// (cli/option_table.h), and the trees to print. The highlight is the
// table's `highlightPid`.
struct CommandLine {
    TableOptions table;
    LabelOptions labels;
    OutputOptions output;
    bool compact = true;  // fold identical sibling subtrees
    TreeRequest trees;
};

// The forms of the version output: "vindle VERSION", that followed by the
// system's name, release and machine, and that followed by the licence.
enum class VersionForm { Short, Long, LongWithLicence };

// What ends the run before it reads anything: the help text (status 0), the
// version (status 0), or an error in the command line, whose message is
// followed by the help text (status 1).
struct HelpRequest {
    bool operator==(const HelpRequest&) const = default;
};
struct VersionRequest {
    VersionForm form;
    bool operator==(const VersionRequest&) const = default;
};
struct OptionError {
    // The warning without the program's name; every text taken from the
    // command line in it is encoded as names are in the POSIX locale.
    std::string message;
    bool operator==(const OptionError&) const = default;
};
using EarlyEnd = std::variant<HelpRequest, VersionRequest, OptionError>;

// The options of a run, or what ends it before.
using ParsedLine = std::variant<CommandLine, EarlyEnd>;

// Parses `argv` (which getopt_long may reorder) with the options of
// cli/option_table.h. The first option that ends the run decides, where it
// stands; positional arguments are looked at only after every option.
// Prints nothing. Resets the getopt state first, so it can be called more
// than once in one process.
ParsedLine parseOptions(int argc, char** argv);

// Why a text names no pid.
enum class NumberFault { Invalid, TooSmall, TooLarge };

// The pid `text` names: a number as strtoll reads it with base 0, from 0 to
// 2147483647 (checked in 64 bits, never cut to 32 first), or why it names none.
std::variant<pid_t, NumberFault> readNumber(const char* text);

// The warning for `text`, which names no pid for `fault`.
OptionError numberError(NumberFault fault, const char* text);

// What the options that take an argument, or end the run, do with `line`
// when they are reached; `argument` is null when none was given. Each
// returns what ends the run, or nothing when parsing goes on.
// Highlights the pid of `argument`, or this process without one.
std::optional<EarlyEnd> highlightProcess(CommandLine& line, const char* argument);
// Selects the tree of the pid `argument`.
std::optional<EarlyEnd> selectPid(CommandLine& line, const char* argument);
// Selects the trees of the user named `argument`.
std::optional<EarlyEnd> selectUser(CommandLine& line, const char* argument);
// Ask for the help text, or the version in the form `argument` names:
// "s"/"short", "l"/"license", anything else (or none) the long form.
std::optional<EarlyEnd> showHelp(CommandLine& line, const char* argument);
std::optional<EarlyEnd> showVersion(CommandLine& line, const char* argument);
