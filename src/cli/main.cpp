// vindle: prints the machine's processes as a forest of trees.
//
// A run is one pass of steps in a fixed order: parse the command line, set
// up the output (which may switch the locale, so it comes before any name
// is encoded), open the kernel's process table and take its snapshot, link
// the forest (every child's name is encoded here), mark the highlight,
// choose the roots, fold, print. docs/architecture.md draws it. Here alone
// the run's messages and output before the forest are printed and its
// status decided.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <variant>

#include "cli/option_table.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/run_options.h"
#include "cli/standard_output.h"
#include "cli/uncaught_failure.h"
#include "cli/usage.h"
#include "platform/failure.h"
#include "platform/process_source.h"
#include "process/process_table.h"
#include "render/line_writer.h"
#include "render/output_setup.h"
#include "render/terminal.h"

namespace {

// Prints "NAME: MESSAGE" on standard error, allocating nothing; the status
// of a failed run.
int fail(const std::string& programName, std::string_view message) {
    std::fprintf(stderr, "%s: %.*s\n", programName.c_str(), static_cast<int>(message.size()),
                 message.data());
    return 1;
}

// Prints what ends the run before it reads anything; its status.
int endEarly(const EarlyEnd& end, const std::string& programName) {
    if (const auto* version = std::get_if<VersionRequest>(&end)) {
        std::fputs(versionText(version->form).c_str(), stdout);
        return 0;
    }
    int status = 0;
    if (const auto* error = std::get_if<OptionError>(&end))
        status = fail(programName, error->message);
    std::fputs(usageText(programName, optionTable).c_str(), stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // vindle catches every exception it throws; what reaches terminate is a
    // failure of the runtime's own (a thread that cannot be joined, an
    // exception that could not even be made): a message and status 1.
    std::set_terminate(endOnUncaughtFailure);
    markFailedAllocations();
    std::atexit(closeStandardOutputAtExit);
    char fallbackName[] = "vindle";
    char* fallbackArgv[] = {fallbackName, nullptr};
    if (argc < 1 || argv[0] == nullptr) {  // started with an empty argument vector
        argc = 1;
        argv = fallbackArgv;
    }
    const std::string programName = shownProgramName(argv[0]);
    // Memory that runs out anywhere ends the run with a message and status
    // 1, never with the abort of an exception nobody caught. The reader
    // threads catch their own and report it through the snapshot.
    try {
        const ParsedLine parsed = parseOptions(argc, argv);
        if (const auto* end = std::get_if<EarlyEnd>(&parsed)) return endEarly(*end, programName);
        const RunOptions options = runOptionsOf(std::get<CommandLine>(parsed), lookUpUser);
        // May switch the locale: it comes first, so that every name, title,
        // argument and user name is encoded in the locale the output uses.
        std::FILE* const output = stdout;
        const OutputStyle style = setUpOutput(options.output, output);
        // The table keeps the records it reads; the source stays open for
        // the argument vectors that labels and lines read.
        const ProcessSource source = openProcessSource();
        ProcessTable table = makeTable(
            [&](const RecordNeeds& needs) { return readProcesses(*source, needs); }, options.table);
        LineWriter writer(style, options.output, output);
        printForest(table, writer, *source, options);
    } catch (const std::bad_alloc&) {
        return fail(programName, "out of memory");
    } catch (const Failure& failure) {
        return fail(programName, failure.message);
    }
    return 0;
}
