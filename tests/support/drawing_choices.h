// The drawing set that a run chooses, by the option, where the output goes
// and the locale: one table, run at both levels, in-process on the choice
// itself (render/drawing_set_test.cpp) and by the built program on a pipe
// and a pseudo-terminal (tests/program/terminal_test.cpp).
#pragma once

#include <ostream>
#include <vector>

enum class ChosenSet { ascii, vt100, unicode };

struct DrawingChoiceCase {
    const char* name;
    const char* option;  // -A, --ascii, -G or -U; null: none
    bool onTerminal;
    const char* lcAll;  // null: unset
    ChosenSet set;
    const char* localeAfter;  // the character-type locale that the run goes on in
    const char* lang = nullptr;
};

void PrintTo(const DrawingChoiceCase& c, std::ostream* out);

// A locale that no system has.
inline constexpr const char* missingLocale = "xx_XX.NO-SUCH-CHARSET";

// Every case. The legacy locales among them are compiled by the install
// step and may be missing elsewhere: a case whose locale cannot be set is
// skipped.
const std::vector<DrawingChoiceCase>& drawingChoiceCases();

// Whether the locale of the case (LC_ALL, or LANG when unset) can be set,
// or is the one that no system has.
bool localeAvailable(const DrawingChoiceCase& c);
