// Reading the command line into each layer's option values and the trees
// it selects.
#pragma once

#include <sys/types.h>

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

// Parses `argv` (which getopt_long may reorder) with the options of
// cli/option_table.h. Help, version output and every option error end the
// process from here. Resets the getopt state first, so it can be called more
// than once in one process.
CommandLine parseOptions(int argc, char** argv);

// Converts `text` into a pid. A text that is not a number is an error unless
// `isNumber` is given, which then reports it; a number below 0 or above
// 2147483647 is always an error. An error prints its warning and the help
// text and ends the process with status 1; `programPath` names the program in
// the help text.
pid_t parseNumber(const char* text, const char* programPath, bool* isNumber);

// What the options that take an argument, or end the run, do with `line`
// when they are reached; `argument` is null when none was given.
// Highlights the pid of `argument`, or this process without one.
void highlightProcess(CommandLine& line, const char* argument, const char* programPath);
// Selects the tree of the pid `argument`.
void selectPid(CommandLine& line, const char* argument, const char* programPath);
// Selects the trees of the user named `argument`.
void selectUser(CommandLine& line, const char* argument, const char* programPath);
// Print the help text or the version and end the run with status 0.
[[noreturn]] void showHelp(CommandLine& line, const char* argument, const char* programPath);
[[noreturn]] void showVersion(CommandLine& line, const char* argument, const char* programPath);
