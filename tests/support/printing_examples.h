// The printing examples, written once and run at both levels: the printer
// in-process on the tree as records in memory (render/tree_printer_test.cpp)
// and the built program on the tree spawned for real
// (tests/program/printing_example_test.cpp).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support/process_plan.h"

// The tree of the printing examples: init with cron, three gettys, a chain
// of two sshds to a shell with vi and top, and syslogd. The inner sshd has
// rewritten its title, as sshd does; its command name stays "sshd".
ProcessPlan printingExample();

// The shell of that tree, by its path.
inline constexpr const char* printingExampleShell = "init/sshd/sshd/sh";

enum class ExampleDrawing { ascii, vt100, unicode };

// How vindle prints the whole tree from init, to a pipe, in name order: the
// program is given --pid of init and the options these fields stand for.
struct PrintingExample {
    const char* title;
    ExampleDrawing drawing = ExampleDrawing::ascii;  // -A, -G, or -U in a UTF-8 locale
    bool arguments = false;                          // -a: a line each, with its arguments
    bool compact = true;                             // false: -c
    const char* highlighted = nullptr;               // the path given to -H, if any
    std::string output;
};

void PrintTo(const PrintingExample& example, std::ostream* out);

// Every example.
const std::vector<PrintingExample>& printingExamples();
