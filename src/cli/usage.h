// The help text, the version output and the name they give the program.
// They are made here and printed by main.
#pragma once

#include <span>
#include <string>

#include "cli/option_table.h"
#include "cli/options.h"

// The name that the usage line and every message of the run give the
// program: the base name of `programPath`, encoded as names are in the
// POSIX locale, so that no byte of it reaches the terminal raw.
std::string shownProgramName(const char* programPath);

// The help text under `programName`: the usage line, then one line for each
// entry of `options` that is not an alias.
std::string usageText(const std::string& programName, std::span<const OptionEntry> options);

// The version output of `form`. The long forms need the system's name and
// throw a Failure with the system's error text when it cannot be read.
std::string versionText(VersionForm form);
