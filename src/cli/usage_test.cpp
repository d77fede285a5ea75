#include "cli/usage.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>

#include "cli/version.h"

namespace {

// The help text prints whatever table it is given. The program's own table is
// checked byte for byte on the built binary; this one holds what that table
// lacks: aliases before and after the entry they stand for, an empty
// description, a column of exactly 27 characters (no filling) and a longer
// one (never cut), and a description whose second line is its own.
const OptionEntry unusualOptions[] = {
    {"every", no_argument, 'a', nullptr, nullptr, nullptr},
    {"all", no_argument, 'a', nullptr, "-a, --all", "show everything"},
    {"zebra", no_argument, 'z', nullptr, "-z, --zebra", ""},
    {"twenty-seven-in-width", no_argument, 'w', nullptr, "-w, --twenty-seven-in-width",
     "needs no filling"},
    {"an-option-with-a-long-name", required_argument, 'q', nullptr,
     "-q, --an-option-with-a-long-name=X", "is not cut"},
    {"frobnicate", optional_argument, '\0', nullptr, "KNOB, --frobnicate[=KNOB]",
     "turns\n  the knob"},
    {"frob", optional_argument, '\0', nullptr, nullptr, nullptr},
};

TEST(UsageTextTest, HasOneLinePerEntryThatIsNoAlias) {
    EXPECT_EQ(usageText("walk", unusualOptions),
              "Usage: walk [options] [PID|USER]\n"
              "\n"
              "Options:\n"
              "  -a, --all                   show everything\n"
              "  -z, --zebra                 \n"
              "  -w, --twenty-seven-in-width needs no filling\n"
              "  -q, --an-option-with-a-long-name=X is not cut\n"
              "  KNOB, --frobnicate[=KNOB]   turns\n"
              "  the knob\n");
}

// The base name of the path, encoded as names are: an escape in argv[0]
// never reaches the terminal raw.
TEST(ShownProgramNameTest, IsTheEncodedBaseName) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/usr/local/bin/vindle", "vindle"},
        {"./vindle", "vindle"},
        {"bin/tree-of-processes", "tree-of-processes"},
        {"vindle", "vindle"},
        {"/opt/tools/", "tools"},
        {"/x/\x1b[31mvin", "^[[31mvin"},
        {"v\xe9\n", "vM-i\\012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(shownProgramName(c.path), c.name);
    }
}

TEST(VersionTextTest, EachFormHasItsLines) {
    const std::string shortLine = std::string("vindle ") + vindleVersion + "\n";
    EXPECT_EQ(versionText(VersionForm::Short), shortLine);
    utsname system;
    ASSERT_EQ(uname(&system), 0);
    const std::string longLine = std::string("vindle ") + vindleVersion + " - " + system.sysname +
                                 " " + system.release + " " + system.machine + "\n";
    EXPECT_EQ(versionText(VersionForm::Long), longLine);
    const std::string licence = versionText(VersionForm::LongWithLicence);
    EXPECT_EQ(licence.substr(0, longLine.size()), longLine);
    EXPECT_GT(licence.size(), longLine.size() + 1);
}

}  // namespace
