#include "support/printing_examples.h"

#include "support/escapes.h"

// Defines the one tree of the printing examples and the expected output of printing it in each
// drawing, with arguments, without compaction and with a highlighted chain. The expected texts are
// built from plain strings and the escape helpers drawn and bold, and printingExamples keeps them
// in a function-local static table. The same table then serves every test that compares output.
ProcessPlan printingExample() {
    // Children are listed in the order they are started, yet the outputs show top before vi and
    // the top level sorted, since printing goes in name order. The inner sshd has a title, which
    // recordsOf takes as its whole argument vector in place of the listed arguments. The three
    // gettys differ only by terminal, so the default output folds them into 3*[getty] while the -a
    // examples print each on its own line.
    return {.process = {.name = "init"},
            .children = {
                {.process = {.name = "cron", .arguments = {"cron", "-s"}}},
                {.process = {.name = "getty", .arguments = {"getty", "Pc", "ttyv0"}}},
                {.process = {.name = "getty", .arguments = {"getty", "Pc", "ttyv1"}}},
                {.process = {.name = "getty", .arguments = {"getty", "Pc", "ttyv2"}}},
                {.process = {.name = "sshd"},
                 .children =
                     {{.process = {.name = "sshd", .arguments = {"/usr/sbin/sshd", "-D", "-R"}},
                       .title = "sshd: alice [priv]",
                       .children = {{.process = {.name = "sh", .arguments = {"-sh"}},
                                     .children = {{.process = {.name = "vi",
                                                               .arguments = {"vi", "notes.txt"}}},
                                                  {.process = {.name = "top"}}}}}}}},
                {.process = {.name = "syslogd", .arguments = {"syslogd", "-s"}}},
            }};
}

// Names a test parameter by its title alone; googletest calls PrintTo to show a parameter.
void PrintTo(const PrintingExample& example, std::ostream* out) { *out << example.title; }

// In the vt100 outputs the letters match the unicode characters one for one: q for ─, w for ┬, t
// for ├, x for │ and m for └. Its padding line gives x, then 1 + 14 + 3 = 18 spaces, then mq,
// which is the width of the ascii line under sh. The highlight path init/getty#3 names the third
// of the siblings called getty, counted from 1. The table is built on the first call and kept for
// the whole run.
const std::vector<PrintingExample>& printingExamples() {
    using enum ExampleDrawing;
    // clang-format off
    static const std::vector<PrintingExample> examples = {
        {.title = "Ascii",
         .output = "init-+-cron\n"
                   "     |-3*[getty]\n"
                   "     |-sshd---sshd---sh-+-top\n"
                   "     |                  `-vi\n"
                   "     `-syslogd\n"},
        {.title = "Unicode",
         .drawing = unicode,
         .output = "init─┬─cron\n"
                   "     ├─3*[getty]\n"
                   "     ├─sshd───sshd───sh─┬─top\n"
                   "     │                  └─vi\n"
                   "     └─syslogd\n"},
        // Branches and connectors take the alternate character set, their
        // prefix spaces included; group prefixes, labels and brackets do
        // not. A run of drawing segments shares one pair of escapes.
        {.title = "Vt100",
         .drawing = vt100,
         .output = "init" + drawn("qwq") + "cron\n" +
                   drawn("     tq") + "3*[getty]\n" +
                   drawn("     tq") + "sshd" + drawn("qqq") + "sshd" + drawn("qqq") + "sh" + drawn("qwq") + "top\n" +
                   drawn("     x " + std::string(14, ' ') + "   mq") + "vi\n" +
                   drawn("     mq") + "syslogd\n"},
        // The title that the inner sshd wrote is its whole argument vector:
        // its line shows the command name alone.
        {.title = "ArgumentsAscii",
         .arguments = true,
         .output = "init\n"
                   "  |-cron -s\n"
                   "  |-getty Pc ttyv0\n"
                   "  |-getty Pc ttyv1\n"
                   "  |-getty Pc ttyv2\n"
                   "  |-sshd\n"
                   "  |   `-sshd\n"
                   "  |       `-sh\n"
                   "  |           |-top\n"
                   "  |           `-vi notes.txt\n"
                   "  `-syslogd -s\n"},
        {.title = "ArgumentsUnicode",
         .drawing = unicode,
         .arguments = true,
         .output = "init\n"
                   "  ├─cron -s\n"
                   "  ├─getty Pc ttyv0\n"
                   "  ├─getty Pc ttyv1\n"
                   "  ├─getty Pc ttyv2\n"
                   "  ├─sshd\n"
                   "  │   └─sshd\n"
                   "  │       └─sh\n"
                   "  │           ├─top\n"
                   "  │           └─vi notes.txt\n"
                   "  └─syslogd -s\n"},
        {.title = "ArgumentsVt100",
         .drawing = vt100,
         .arguments = true,
         .output = "init\n" + drawn("  tq") + "cron -s\n" + drawn("  tq") + "getty Pc ttyv0\n" +
                   drawn("  tq") + "getty Pc ttyv1\n" + drawn("  tq") + "getty Pc ttyv2\n" +
                   drawn("  tq") + "sshd\n" + drawn("  x   mq") + "sshd\n" +
                   drawn("  x       mq") + "sh\n" + drawn("  x           tq") + "top\n" +
                   drawn("  x           mq") + "vi notes.txt\n" + drawn("  mq") + "syslogd -s\n"},
        {.title = "WithoutCompactionEveryProcess",
         .compact = false,
         .output = "init-+-cron\n"
                   "     |-getty\n"
                   "     |-getty\n"
                   "     |-getty\n"
                   "     |-sshd---sshd---sh-+-top\n"
                   "     |                  `-vi\n"
                   "     `-syslogd\n"},
        // Only the labels of the highlighted chain are bold.
        {.title = "HighlightedProcessAndItsAncestors",
         .highlighted = "init/sshd/sshd/sh/vi",
         .output = bold("init") + "-+-cron\n" +
                   "     |-3*[getty]\n" +
                   "     |-" + bold("sshd") + "---" + bold("sshd") + "---" + bold("sh") + "-+-top\n" +
                   "     |                  `-" + bold("vi") + "\n" +
                   "     `-syslogd\n"},
        // A folded process passes its highlight to its group's head.
        {.title = "HighlightOfAFoldedProcessPassesToTheHead",
         .highlighted = "init/getty#3",
         .output = bold("init") + "-+-cron\n" +
                   "     |-3*[" + bold("getty") + "]\n" +
                   "     |-sshd---sshd---sh-+-top\n" +
                   "     |                  `-vi\n" +
                   "     `-syslogd\n"},
    };
    // clang-format on
    return examples;
}
