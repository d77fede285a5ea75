/*
 * Turns a parse into one line of text. Each CommandLine fact that a run without options would not
 * have becomes one word, and the words are joined by single spaces in a fixed order. Each EarlyEnd
 * becomes a short phrase. The ParsedLine overload picks between the two by the variant's
 * alternative.
 */
#include "support/command_line_summary.h"

#include <optional>
#include <variant>
#include <vector>

#include "platform/own_pid.h"

// Facts are gathered first so that the join below puts spaces only between words; a line with no
// facts gives the empty string.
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
    // Only pid order adds a word; any other value of childOrder adds none.
    add(line.table.childOrder == ChildOrder::ByPid, "byPid");
    add(line.table.realUid, "realUid");
    // A highlight equal to ownPidInTable() is written "self", so the summary does not depend on
    // this process's pid; pid 42 otherwise gives "highlight=42".
    if (const std::optional<pid_t> pid = line.table.highlightPid)
        facts.push_back("highlight=" +
                        (*pid == ownPidInTable() ? std::string("self") : std::to_string(*pid)));
    add(line.output.drawing == DrawingRequest::Ascii, "ascii");
    add(line.output.drawing == DrawingRequest::Vt100, "vt100");
    add(line.output.drawing == DrawingRequest::Unicode, "unicode");
    add(line.output.longLines, "longLines");
    add(line.output.arguments, "arguments");
    // Compaction is on by default, so the word marks its absence.
    add(!line.compact, "noCompact");
    // A tree below a pid or the trees of a user each add one word; any other alternative of trees
    // adds none.
    if (const auto* tree = std::get_if<TreeBelowPid>(&line.trees))
        facts.push_back("pid=" + std::to_string(tree->pid));
    if (const auto* user = std::get_if<TreesOfUser>(&line.trees))
        facts.push_back("user=" + user->name);
    std::string text;
    // Facts {"pids", "ascii"} give "pids ascii".
    for (const std::string& fact : facts) text += (text.empty() ? "" : " ") + fact;
    return text;
}

std::string summary(const EarlyEnd& end) {
    if (std::holds_alternative<HelpRequest>(end)) return "help";
    if (const auto* error = std::get_if<OptionError>(&end)) return "error: " + error->message;
    // Help and an option error are handled above, so what remains is taken to be a version
    // request.
    switch (std::get<VersionRequest>(end).form) {
        case VersionForm::Short:
            return "version short";
        case VersionForm::Long:
            return "version long";
        case VersionForm::LongWithLicence:
            return "version licence";
    }
    // Reached only when form matches none of the three cases, so every path returns text.
    return "version";
}

std::string summary(const ParsedLine& parsed) {
    if (const auto* end = std::get_if<EarlyEnd>(&parsed)) return summary(*end);
    return summary(std::get<CommandLine>(parsed));
}
