#include "support/options_of.h"

#include <stdexcept>
#include <variant>

#include "cli/options.h"

// Builds run options and process tables from option words through the program's own parser and
// conversion, so a test describes a run as it would be typed.
RunOptions optionsOf(const OptionWords& words, uid_t userUid) {
    // The program's name goes first, as argv[0] of a real command line; the words follow it.
    std::vector<std::string> texts{"vindle"};
    texts.insert(texts.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const ParsedLine parsed = parseOptions(static_cast<int>(texts.size()), argv.data());
    const auto* line = std::get_if<CommandLine>(&parsed);
    if (line == nullptr)
        throw std::invalid_argument("the words end the run before it reads anything");
    return runOptionsOf(*line, [&](const std::string&) { return userUid; });
}

ProcessTable tableOf(const OptionWords& words, const MemoryRecords& records) {
    return makeTable(records.reader(), optionsOf(words).table);
}
