// Fuzzes option parsing with argument vectors made of the input's
// NUL-separated words, in-process: parsing prints nothing and ends nothing,
// so every outcome is checked here. Each vector is parsed twice (parsing
// can be repeated in one process) and must give the same outcome; a run's
// options obey the rules of the command line, and an error's message is
// one line of printable ASCII, so that no byte of the command line could
// reach a terminal raw.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "cli/run_options.h"
#include "support/command_line_summary.h"

namespace {

constexpr std::size_t maxWords = 24;
constexpr std::size_t maxWordLength = 256;

void require(bool condition) {
    if (!condition) std::abort();
}

// A mutable argument vector: "vindle" followed by the words.
class CommandWords {
  public:
    explicit CommandWords(const std::vector<std::string>& words) {
        storage.push_back(std::vector<char>{'v', 'i', 'n', 'd', 'l', 'e', '\0'});
        for (const std::string& word : words)
            storage.emplace_back(word.c_str(), word.c_str() + word.size() + 1);
        for (std::vector<char>& word : storage) pointers.push_back(word.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(pointers.size() - 1); }
    char** argv() { return pointers.data(); }

  private:
    std::vector<std::vector<char>> storage;
    std::vector<char*> pointers;
};

std::vector<std::string> splitWords(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::string> words;
    if (size == 0) return words;
    std::string text(reinterpret_cast<const char*>(bytes), size);
    std::size_t start = 0;
    while (words.size() < maxWords && start <= text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, std::min(end - start, maxWordLength)));
        start = end + 1;
    }
    return words;
}

ParsedLine parse(const std::vector<std::string>& words) {
    CommandWords arguments(words);
    return parseOptions(arguments.argc(), arguments.argv());
}

// Up to nine decimal digits without a leading zero.
bool isDecimalPid(const std::string& word) {
    return !word.empty() && word.size() < 10 && word[0] != '0' &&
           word.find_first_not_of("0123456789") == std::string::npos;
}

// What holds for every run's options.
void checkRules(const CommandLine& line, const std::vector<std::string>& words) {
    if (const auto* tree = std::get_if<TreeBelowPid>(&line.trees)) require(tree->pid >= 0);
    if (line.table.highlightPid) require(*line.table.highlightPid >= 0);
    if (line.labels.argumentsFollow || line.labels.pids) require(!line.compact);
    require(line.labels.argumentsFollow == line.output.arguments);
    require(line.labels.userChanges == line.table.realUid);
    // User mode reads every process's real uid.
    const RunOptions options = runOptionsOf(line, [](const std::string&) { return uid_t{0}; });
    if (std::holds_alternative<TreesOfUser>(line.trees)) require(options.table.realUid);

    // Without options, the last word alone decides the selection: a decimal
    // number selects that pid, a word that no number can be written with
    // selects that user.
    bool anyOption = false;
    for (const std::string& word : words)
        anyOption = anyOption || (word.size() > 1 && word[0] == '-');
    if (anyOption || words.empty()) return;
    const std::string& last = words.back();
    if (isDecimalPid(last)) require(line.trees == TreeRequest{TreeBelowPid{std::stoi(last)}});
    if (last.find_first_not_of(" \t\n\v\f\r+-0123456789xXabcdefABCDEF") != std::string::npos)
        require(line.trees == TreeRequest{TreesOfUser{last}});
}

// An error's message: one line, every byte printable ASCII.
void checkMessage(const std::string& message) {
    require(!message.empty());
    for (char c : message) require(c >= ' ' && c <= '~');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::string> words = splitWords(bytes, size);
    const ParsedLine first = parse(words);
    require(summary(parse(words)) == summary(first));
    if (const auto* end = std::get_if<EarlyEnd>(&first)) {
        if (const auto* error = std::get_if<OptionError>(end)) checkMessage(error->message);
        return 0;
    }
    checkRules(std::get<CommandLine>(first), words);
    return 0;
}
