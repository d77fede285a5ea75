#include "support/drawing_choices.h"

#include <clocale>
#include <string>

void PrintTo(const DrawingChoiceCase& c, std::ostream* out) { *out << c.name; }

const std::vector<DrawingChoiceCase>& drawingChoiceCases() {
    constexpr const char* utf8 = "C.UTF-8";
    constexpr const char* koi8 = "ru_RU.KOI8-R";
    constexpr const char* cp1251 = "ru_RU.CP1251";
    constexpr const char* eucJp = "ja_JP.EUC-JP";

    using enum ChosenSet;

    // clang-format off
    static const std::vector<DrawingChoiceCase> cases = {
    // A pipe: ASCII unless a set is asked for; the locale is left alone.
    {"PipeNoOption", nullptr, false, utf8, ascii, "C"},
    {"PipeNoOptionInPosix", nullptr, false, "C", ascii, "C"},
    {"PipeAscii", "-A", false, utf8, ascii, "C"},
    {"PipeVt100", "-G", false, utf8, vt100, "C"},
    {"PipeUnicodeInUtf8", "-U", false, utf8, unicode, "C.UTF-8"},
    {"PipeUnicodeInPosix", "-U", false, "C", vt100, "C"},
    {"PipeUnicodeInMissingLocale", "-U", false, missingLocale, vt100, "C"},
    // A terminal: the probe decides unless a set is asked for.
    {"TerminalNoOptionInUtf8", nullptr, true, utf8, unicode, "C.UTF-8"},
    {"TerminalNoOptionInPosix", nullptr, true, "C", vt100, "C"},
    {"TerminalNoOptionInMissingLocale", nullptr, true, missingLocale, vt100, "C"},
    {"TerminalNoOptionFromLang", nullptr, true, nullptr, unicode, "C.UTF-8", utf8},
    {"TerminalNoLocaleVariables", nullptr, true, nullptr, vt100, "C"},
    {"TerminalAscii", "-A", true, utf8, ascii, "C"},
    {"TerminalAsciiInPosix", "--ascii", true, "C", ascii, "C"},
    {"TerminalVt100", "-G", true, utf8, vt100, "C"},
    {"TerminalUnicodeInPosix", "-U", true, "C", vt100, "C"},
    {"TerminalUnicodeInUtf8", "-U", true, utf8, unicode, "C.UTF-8"},
    // Legacy locales: KOI8-R encodes the box characters as bytes 0x80 to
    // 0x8A, CP1251 has none, EUC-JP gives them two columns each. Chosen
    // automatically they give way to the VT100 set; asked for, they stand
    // wherever the locale can encode them.
    {"TerminalNoOptionInKoi8", nullptr, true, koi8, vt100, koi8},
    {"TerminalUnicodeInKoi8", "-U", true, koi8, unicode, koi8},
    {"PipeUnicodeInKoi8", "-U", false, koi8, unicode, koi8},
    {"TerminalNoOptionInCp1251", nullptr, true, cp1251, vt100, cp1251},
    {"TerminalUnicodeInCp1251", "-U", true, cp1251, vt100, cp1251},
    {"TerminalNoOptionInEucJp", nullptr, true, eucJp, vt100, eucJp},
    {"TerminalUnicodeInEucJp", "-U", true, eucJp, unicode, eucJp},
    };
    // clang-format on
    return cases;
}

bool localeAvailable(const DrawingChoiceCase& c) {
    const char* name = c.lcAll != nullptr ? c.lcAll : c.lang;
    if (name == nullptr || std::string(name) == missingLocale) return true;
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    const bool found = std::setlocale(LC_CTYPE, name) != nullptr;
    std::setlocale(LC_CTYPE, previous.c_str());
    return found;
}
