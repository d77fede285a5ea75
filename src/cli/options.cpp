#include "cli/options.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "cli/option_table.h"
#include "platform/getopt_reset.h"
#include "platform/own_pid.h"
#include "text/visible_text.h"

namespace {

// Numbers are converted into 64 bits wherever the program is built, also
// where long has 32: a number beyond the largest pid must be rejected, not
// clamped to it.
static_assert(std::numeric_limits<long long>::digits == std::numeric_limits<std::int64_t>::digits);

// pid_t is a signed 32-bit integer on every system vindle is built for.
constexpr std::int64_t largestPid = std::numeric_limits<pid_t>::max();
static_assert(largestPid == 2147483647);

// The pid of an option's argument, or the error that ends the run.
std::variant<pid_t, OptionError> pidArgument(const char* text) {
    const std::variant<pid_t, NumberFault> number = readNumber(text);
    if (const NumberFault* fault = std::get_if<NumberFault>(&number))
        return numberError(*fault, text);
    return std::get<pid_t>(number);
}

}  // namespace

std::variant<pid_t, NumberFault> readNumber(const char* text) {
    char* end = nullptr;
    const std::int64_t value = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0') return NumberFault::Invalid;
    if (value < 0) return NumberFault::TooSmall;
    if (value > largestPid) return NumberFault::TooLarge;
    return static_cast<pid_t>(value);
}

OptionError numberError(NumberFault fault, const char* text) {
    const char* what = fault == NumberFault::Invalid    ? "Number is invalid"
                       : fault == NumberFault::TooSmall ? "Number is too small"
                                                        : "Number is too large";
    // The text is quoted as a name would be shown: no byte of it reaches
    // the terminal raw.
    return OptionError{std::string(what) + ": \"" + visEncodePosix(text) + "\""};
}

std::optional<EarlyEnd> highlightProcess(CommandLine& line, const char* argument) {
    if (argument == nullptr) {
        line.table.highlightPid = ownPidInTable();
        return {};
    }
    std::variant<pid_t, OptionError> pid = pidArgument(argument);
    if (OptionError* error = std::get_if<OptionError>(&pid)) return std::move(*error);
    line.table.highlightPid = std::get<pid_t>(pid);
    return {};
}

std::optional<EarlyEnd> selectPid(CommandLine& line, const char* argument) {
    std::variant<pid_t, OptionError> pid = pidArgument(argument);
    if (OptionError* error = std::get_if<OptionError>(&pid)) return std::move(*error);
    line.trees = TreeBelowPid{std::get<pid_t>(pid)};
    return {};
}

std::optional<EarlyEnd> selectUser(CommandLine& line, const char* argument) {
    line.trees = TreesOfUser{argument};
    return {};
}

std::optional<EarlyEnd> showHelp(CommandLine&, const char*) { return HelpRequest{}; }

std::optional<EarlyEnd> showVersion(CommandLine&, const char* argument) {
    const std::string_view form = argument != nullptr ? argument : "";
    if (form == "s" || form == "short") return VersionRequest{VersionForm::Short};
    if (form == "l" || form == "license") return VersionRequest{VersionForm::LongWithLicence};
    return VersionRequest{VersionForm::Long};
}

namespace {

// The entry that defines the short option `letter`, or null for a letter
// that is none.
const OptionEntry* shortOption(int letter) {
    for (const OptionEntry& entry : optionTable)
        if (definesShortOption(entry) && entry.letter == letter) return &entry;
    return nullptr;
}

OptionError quotedOption(const std::string& before, std::string_view option,
                         const std::string& after) {
    return OptionError{before + " '" + visEncodePosix(option) + "'" + after};
}

// What getopt_long found wrong with the long option `word` ("--name" or
// "--name=value"), told in the GNU C library's words. The name is matched
// as getopt_long matches it: an exact name wins; otherwise a unique prefix,
// where entries that differ from the first match in argument kind or
// result make the prefix ambiguous, and those are listed.
OptionError longOptionError(std::string_view word) {
    const std::string_view text = word.substr(2);
    const std::string_view name = text.substr(0, text.find('='));
    const bool hasArgument = name.size() < text.size();
    const OptionEntry* found = nullptr;
    std::string candidates;
    for (const OptionEntry& entry : optionTable) {
        const std::string_view entryName = entry.name;
        if (entryName == name) {
            found = &entry;
            candidates.clear();
            break;
        }
        if (entryName.substr(0, name.size()) != name) continue;
        if (found == nullptr) {
            found = &entry;
        } else if (entry.argument != found->argument || entry.letter != found->letter) {
            if (candidates.empty()) candidates = std::string(" '--") + found->name + "'";
            candidates += std::string(" '--") + entry.name + "'";
        }
    }
    if (found == nullptr) return quotedOption("unrecognized option", word, "");
    if (!candidates.empty())
        return quotedOption("option", word, " is ambiguous; possibilities:" + candidates);
    const std::string option = std::string("--") + found->name;
    if (hasArgument && found->argument == no_argument)
        return quotedOption("option", option, " doesn't allow an argument");
    return quotedOption("option", option, " requires an argument");
}

// What getopt_long found wrong when it returned '?' (it prints nothing
// itself, so that every text from the command line is encoded, and so that
// the messages read alike wherever vindle is built). An invalid short
// option leaves its letter in optopt; a long option's error is in the word
// before optind, which getopt_long has always passed by then.
OptionError optionError(char** argv) {
    const OptionEntry* entry = shortOption(optopt);
    if (optopt != 0 && entry == nullptr)
        return quotedOption("invalid option --", std::string(1, static_cast<char>(optopt)), "");
    const std::string_view word = argv[optind - 1];
    if (word.substr(0, 2) == "--") return longOptionError(word);
    if (entry != nullptr)
        return quotedOption("option requires an argument --", std::string(1, entry->letter), "");
    return quotedOption("unrecognized option", word, "");
}

// Every positional argument selects a pid when it is a number and a user
// otherwise; the last one decides, over --pid and --user too. A number out
// of range ends the run.
std::optional<EarlyEnd> applyPositional(CommandLine& line, int argc, char** argv) {
    for (int i = optind; i < argc; ++i) {
        const std::variant<pid_t, NumberFault> number = readNumber(argv[i]);
        const NumberFault* fault = std::get_if<NumberFault>(&number);
        if (fault == nullptr)
            line.trees = TreeBelowPid{std::get<pid_t>(number)};
        else if (*fault == NumberFault::Invalid)
            line.trees = TreesOfUser{argv[i]};
        else
            return numberError(*fault, argv[i]);
    }
    return {};
}

}  // namespace

ParsedLine parseOptions(int argc, char** argv) {
    CommandLine line;
    resetGetopt();
    opterr = 0;
    for (;;) {
        // getopt_long reports a long option by its place in the table and
        // leaves the index alone for a short one.
        int index = -1;
        const int result = getopt_long(argc, argv, shortOptions, longOptions, &index);
        if (result == -1) break;
        if (result == '?') return optionError(argv);
        const OptionEntry* entry =
            index >= 0 ? &optionTable[static_cast<std::size_t>(index)] : shortOption(result);
        if (entry == nullptr) continue;
        if (std::optional<EarlyEnd> end = entry->action(line, optarg)) return std::move(*end);
    }
    if (std::optional<EarlyEnd> end = applyPositional(line, argc, argv)) return std::move(*end);
    return line;
}
