// One name reads one way: every name, whether its process has a parent or
// is a root, and every title, is encoded in the locale the output uses.
#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <vector>

#include "support/escapes.h"
#include "support/program/process_tree.h"
#include "support/program/pty.h"
#include "support/program/run_program.h"

namespace {

// Whether `name` can be set as the character-type locale.
bool localeInstalled(const std::string& name) {
    const locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), locale_t{});
    if (locale == locale_t{}) return false;
    freelocale(locale);
    return true;
}

struct LocaleOrderCase {
    const char* what;
    std::string locale;
    std::string name;  // the raw command name of the top and of its child
    bool terminal;
    std::vector<std::string> options;
    std::string shown;   // how the name reads, in both places
    std::string joiner;  // the drawing between the two, escapes removed
};

// The same name at the top (a root of the selection) and below it (linked
// to a parent while the table is made) must read the same. On a pipe without
// -U, and in the C locale, the locale never changes: both are encoded as in
// the POSIX locale, as they always were.
TEST(LocaleOrderTest, ANameReadsTheSameAtTheTopAndBelowIt) {
    const std::string ete = "\xc3\xa9t\xc3\xa9";            // été in UTF-8
    const std::string privet = "\xf0\xd2\xc9\xd7\xc5\xd4";  // Привет in KOI8-R
    const std::string eteEncoded = "M-CM-)tM-CM-)";
    const std::vector<LocaleOrderCase> cases{
        {"UTF-8 terminal", "C.UTF-8", ete, true, {}, ete, "\u2500\u2500\u2500"},
        {"UTF-8 pipe with -U", "C.UTF-8", ete, false, {"-U"}, ete, "\u2500\u2500\u2500"},
        {"KOI8-R terminal", "ru_RU.KOI8-R", privet, true, {}, privet, "qqq"},
        {"UTF-8 pipe", "C.UTF-8", ete, false, {}, eteEncoded, "---"},
        {"UTF-8 pipe with -A", "C.UTF-8", ete, false, {"-A"}, eteEncoded, "---"},
        {"C terminal", "C", ete, true, {}, eteEncoded, "qqq"},
        {"C pipe with -U", "C", ete, false, {"-U"}, eteEncoded, "qqq"},
    };
    // One tree of each name, made once.
    const ProcessTree eteTree(
        ProcessPlan{.process = {.name = ete}, .children = {{.process = {.name = ete}}}});
    const ProcessTree privetTree(
        ProcessPlan{.process = {.name = privet}, .children = {{.process = {.name = privet}}}});
    for (const LocaleOrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!localeInstalled(c.locale)) {
            std::printf("skipped %s: the locale %s is not installed\n", c.what, c.locale.c_str());
            continue;
        }
        const ProcessTree& tree = c.name == ete ? eteTree : privetTree;
        std::vector<std::string> arguments = c.options;
        arguments.push_back(pidOption(tree.topPid()));
        const std::vector<std::string> environment{"PATH=/usr/bin:/bin", "TERM=xterm",
                                                   "LC_ALL=" + c.locale};
        // Names alone, then titles: a title is encoded in the same locale.
        for (const bool titles : {false, true}) {
            SCOPED_TRACE(titles ? "titles" : "names");
            std::vector<std::string> run = arguments;
            if (titles) run.insert(run.begin(), "-t");
            const ProgramResult result =
                c.terminal
                    ? runOnTerminal(vindlePath(), run, {24, 80}, environment)
                    : runVindle(run, {.environment = environment, .replaceEnvironment = true});
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(withoutOwnEscapes(result.out), c.shown + c.joiner + c.shown + "\n");
        }
    }
}

}  // namespace
