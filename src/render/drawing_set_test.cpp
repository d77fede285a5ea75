/*
 * Tests how chooseDrawingSet picks among the ASCII, VT100 and Unicode line-drawing sets from the
 * request, the terminal and the locale environment, and what locale it leaves in force.
 * LocaleEnvironment saves, clears and sets LC_ALL, LC_CTYPE and LANG around a test, and resets the
 * character-type locale to "C" at both ends, so every case starts from the same state. The choice
 * cases come from a shared table. The other tests check each set's characters and the locale probe
 * on its own.
 */
#include "render/drawing_set.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "support/drawing_choices.h"

namespace {

// Sets the locale variables of the environment for one test; restores them
// and the process's "C" character-type locale afterwards.
class LocaleEnvironment {
  public:
    LocaleEnvironment(const char* lcAll, const char* lang) {
        // Every variable is saved and unset first, so only the values passed in are present; a
        // null argument leaves that variable unset.
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            saved[index(name)] =
                value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        if (lcAll != nullptr) setenv("LC_ALL", lcAll, 1);
        if (lang != nullptr) setenv("LANG", lang, 1);
        // Reset to "C" so the locale left by the code under test is compared against a known
        // start.
        std::setlocale(LC_CTYPE, "C");
    }
    ~LocaleEnvironment() {
        // Puts back each saved value, or unsets a variable that had none.
        for (const char* name : variables) {
            const auto& value = saved[index(name)];
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        std::setlocale(LC_CTYPE, "C");
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

  private:
    static constexpr const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    // Maps a variable name to its slot in saved; an unlisted name falls to slot 0, and only the
    // three listed names are passed in.
    static std::size_t index(const char* name) {
        for (std::size_t i = 0; i < 3; ++i)
            if (std::string(variables[i]) == name) return i;
        return 0;
    }
    std::optional<std::string> saved[3];
};

std::string currentCharacterLocale() { return std::setlocale(LC_CTYPE, nullptr); }

ChosenSet which(const DrawingSet& set) {
    // Sets are told apart by their horizontal character alone; anything matching neither ASCII nor
    // VT100 counts as Unicode.
    if (set.horizontal == asciiSet.horizontal) return ChosenSet::ascii;
    if (set.horizontal == vt100Set.horizontal) return ChosenSet::vt100;
    return ChosenSet::unicode;
}

DrawingRequest requestOf(const char* option) {
    // A null option means no drawing option was given; any option other than -G or -U counts as an
    // ASCII request.
    if (option == nullptr) return DrawingRequest::Automatic;
    const std::string name = option;
    if (name == "-G") return DrawingRequest::Vt100;
    if (name == "-U") return DrawingRequest::Unicode;
    return DrawingRequest::Ascii;  // -A, --ascii
}

constexpr const char* utf8 = "C.UTF-8";

// The choice of the shared table (the built program draws with it on a pipe
// and on a terminal).
class DrawingChoiceTable : public testing::TestWithParam<DrawingChoiceCase> {};

TEST_P(DrawingChoiceTable, ChoosesTheSetAndTouchesTheLocaleOnlyInTheProbe) {
    const DrawingChoiceCase& c = GetParam();
    // Skipped rather than failed when the case's locale is not installed.
    if (!localeAvailable(c)) GTEST_SKIP() << "the locale of " << c.name << " is not installed";
    LocaleEnvironment environment(c.lcAll, c.lang);
    const DrawingChoice choice = chooseDrawingSet(requestOf(c.option), c.onTerminal);
    EXPECT_EQ(which(choice.set), c.set);
    EXPECT_EQ(choice.escapes, c.set == ChosenSet::vt100) << "escapes go with the VT100 set only";
    // The locale after the choice must match the case's expected one.
    EXPECT_EQ(currentCharacterLocale(), c.localeAfter);
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, DrawingChoiceTable, testing::ValuesIn(drawingChoiceCases()),
                         [](const testing::TestParamInfo<DrawingChoiceCase>& test) {
                             return std::string(test.param.name);
                         });

TEST(DrawingSets, HoldTheirCharactersInMemberOrder) {
    struct Expected {
        DrawingSet set;
        wchar_t horizontal, vertical, corner, tee, downTee;
    };
    const Expected sets[] = {
        {asciiSet, 0x2D, 0x7C, 0x60, 0x7C, 0x2B},
        {vt100Set, 0x71, 0x78, 0x6D, 0x74, 0x77},
        {unicodeSet, 0x2500, 0x2502, 0x2514, 0x251C, 0x252C},
    };
    for (const Expected& e : sets) {
        EXPECT_EQ(e.set.horizontal, e.horizontal);
        EXPECT_EQ(e.set.vertical, e.vertical);
        EXPECT_EQ(e.set.corner, e.corner);
        EXPECT_EQ(e.set.tee, e.tee);
        EXPECT_EQ(e.set.downTee, e.downTee);
    }
}

// The probe keeps the environment's locale even when it falls back, so that
// later conversions run in it.
TEST(UnicodeProbe, LeavesTheEnvironmentsLocaleInForce) {
    {
        LocaleEnvironment environment(utf8, nullptr);
        EXPECT_TRUE(switchToEnvironmentLocale());
        EXPECT_EQ(currentCharacterLocale(), "C.UTF-8");
        EXPECT_TRUE(unicodeSetRoundTrips());
    }
    {
        LocaleEnvironment environment("POSIX", nullptr);
        // Set to C.UTF-8 first, so the "C" result shows that the switch took effect.
        std::setlocale(LC_CTYPE, "C.UTF-8");
        EXPECT_TRUE(switchToEnvironmentLocale());
        EXPECT_EQ(currentCharacterLocale(), "C") << "POSIX is the C locale";
        EXPECT_FALSE(unicodeSetRoundTrips());
    }
    {
        // The missing locale is rejected, and the C.UTF-8 locale set just before stays in force.
        LocaleEnvironment environment(missingLocale, nullptr);
        std::setlocale(LC_CTYPE, "C.UTF-8");
        EXPECT_FALSE(switchToEnvironmentLocale());
        EXPECT_EQ(currentCharacterLocale(), "C.UTF-8") << "a rejected locale changes nothing";
    }
}

}  // namespace
