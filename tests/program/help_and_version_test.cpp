// The version output's licence notice, and the version the Debian package
// carries.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/version.h"
#include "support/program/build_paths.h"
#include "support/program/run_program.h"

namespace {

std::string longVersionLine() {
    utsname system;
    if (uname(&system) != 0) ADD_FAILURE() << "uname failed";
    return std::string("vindle ") + vindleVersion + " - " + system.sysname + " " + system.release +
           " " + system.machine + "\n";
}

// Every licence form prints the same text, the long version line and the
// notice, and nothing on standard error.
TEST(VersionOutputTest, LicenceFormsPrintTheSameNotice) {
    const ProgramResult first = runVindle({"-Vl"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    const std::string longLine = longVersionLine();
    EXPECT_EQ(first.out.substr(0, longLine.size()), longLine);
    EXPECT_GT(first.out.size(), longLine.size() + 1);
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"-Vlicense"}, {"--version=l"}, {"--vers=license"}}) {
        const ProgramResult result = runVindle(words);
        EXPECT_EQ(result.out, first.out) << testing::PrintToString(words);
        EXPECT_EQ(result.status, 0);
    }
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The notice: an empty line first, then paragraphs of lines indented by three
// spaces (exactly one line by more), separated by single empty lines, and a
// single newline at the end.
TEST(VersionOutputTest, LicenceNoticeHasItsForm) {
    const std::string longLine = longVersionLine();
    const ProgramResult result = runVindle({"-Vlicense"});
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.out.substr(0, longLine.size()), longLine);
    const std::string notice = result.out.substr(longLine.size());
    ASSERT_GE(notice.size(), 2u);
    EXPECT_EQ(notice.front(), '\n') << "the notice begins with an empty line";
    EXPECT_EQ(notice.back(), '\n');
    EXPECT_NE(notice[notice.size() - 2], '\n') << "the notice ends with a single newline";

    const std::vector<std::string> lines = splitLines(notice);
    int textLines = 0;
    int paragraphs = 0;
    int indentedMore = 0;
    bool previousEmpty = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE("notice line " + std::to_string(i) + ": [" + line + "]");
        if (line.empty()) {
            EXPECT_FALSE(previousEmpty) << "paragraphs are separated by one empty line";
            previousEmpty = true;
            continue;
        }
        if (previousEmpty) ++paragraphs;
        previousEmpty = false;
        ++textLines;
        ASSERT_GT(line.size(), 3u);
        EXPECT_EQ(line.substr(0, 3), "   ");
        if (line[3] == ' ') ++indentedMore;
    }
    EXPECT_TRUE(lines.empty() || lines.front().empty());
    EXPECT_FALSE(lines.empty() || lines.back().empty());
    EXPECT_GE(textLines, 3) << "a notice of several lines";
    EXPECT_GE(paragraphs, 2) << "paragraphs separated by empty lines";
    EXPECT_EQ(indentedMore, 1) << "exactly one line is indented by more than three spaces";
}

// The Debian changelog keeps its own line, which must name the version that
// the build gives the program (and the manual page and cpack's package).
TEST(VersionOutputTest, DebianChangelogNamesTheProgramsVersion) {
    std::ifstream changelog(std::string(VINDLE_SOURCE_DIR) + "/debian/changelog");
    std::string first;
    ASSERT_TRUE(std::getline(changelog, first));
    EXPECT_EQ(first.rfind(std::string("vindle (") + vindleVersion + ") ", 0), 0u) << first;
}

}  // namespace
