/*
 * Builds the program's shown name, help text and version output as strings for main to print.
 * usageText walks the option table in order, skipping aliases and padding each help column.
 * versionText adds uname's system name, release and machine for the long forms, and the licence
 * notice for the last form.
 */
#include "cli/usage.h"

#include <libgen.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/version.h"
#include "platform/failure.h"
#include "text/visible_text.h"

namespace {

constexpr char licenceNotice[] =
    "\n"
    "   vindle prints the processes of the machine as a forest of trees.\n"
    "      Copyright (c) 2026 the vindle developers. All rights reserved.\n"
    "\n"
    "   You may use, copy, change and pass on this program, as source or as\n"
    "   a binary, as long as the copyright line above and this notice come\n"
    "   with every copy.\n"
    "\n"
    "   The program comes as it is, with no warranty of any kind, express or\n"
    "   implied. Its authors are not liable for any damage that comes from\n"
    "   using it.\n";

}  // namespace

std::string shownProgramName(const char* programPath) {
    std::string path = programPath;  // basename may change its argument
    // basename works in the copy's buffer, which lives until the encoded result is made.
    return visEncodePosix(basename(path.data()));
}

std::string usageText(const std::string& programName, std::span<const OptionEntry> options) {
    std::string text = "Usage: " + programName + " [options] [PID|USER]\n\nOptions:\n";
    for (const OptionEntry& entry : options) {
        if (isAlias(entry)) continue;
        // The column filled to 27 characters, never cut.
        std::string column = entry.helpColumn;
        // For example, a 10-character column gets 17 spaces, while a 30-character one stays whole
        // and pushes its description right.
        if (column.size() < 27) column.resize(27, ' ');
        text += "  " + column + " " + entry.description + "\n";
    }
    return text;
}

std::string versionText(VersionForm form) {
    const std::string shortLine = std::string("vindle ") + vindleVersion;
    // The short form returns before uname, so it cannot fail.
    if (form == VersionForm::Short) return shortLine + "\n";
    utsname system;
    // errno is read straight after uname fails, before another call can change it.
    if (uname(&system) != 0) throw Failure{std::strerror(errno)};
    std::string text =
        shortLine + " - " + system.sysname + " " + system.release + " " + system.machine + "\n";
    // The notice begins with a newline, so a blank line follows the system line.
    if (form == VersionForm::LongWithLicence) text += licenceNotice;
    return text;
}
