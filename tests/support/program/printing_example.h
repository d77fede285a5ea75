// The tree of the printing examples, which the whole-program suites of
// printing and of users spawn.
#pragma once

#include "support/process_plan.h"

// The tree of the printing examples: init with cron, three gettys, a chain
// of two sshds to a shell with vi and top, and syslogd. The inner sshd has
// rewritten its title, as sshd does; its command name stays "sshd".
inline ProcessPlan printingExample() {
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

// The shell of that tree, by its path.
inline constexpr const char* printingExampleShell = "init/sshd/sshd/sh";
