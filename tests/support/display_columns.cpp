/*
 * Measures text by decoding it to wchar_t with iconv from the locale's codeset and summing wcwidth
 * for each character while that locale is the thread's own. displayColumns sets up the locale and
 * the converter, and releases them, around columnsDecoded.
 */
#include "support/display_columns.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cwchar>
#include <string>

namespace {

// The columns of `text`, decoded by `decoder`, measured in the thread's
// locale.
std::size_t columnsDecoded(std::string_view text, iconv_t decoder) {
    // iconv takes a non-const input pointer, so the view is copied.
    std::string input(text);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::size_t columns = 0;
    while (inLeft > 0) {
        wchar_t character = 0;
        char* out = reinterpret_cast<char*>(&character);
        // The output buffer holds one wchar_t, so each call decodes at most one character.
        std::size_t outLeft = sizeof character;
        const std::size_t result = iconv(decoder, &in, &inLeft, &out, &outLeft);
        // A full buffer means one character was decoded; a negative wcwidth, as for a control
        // character, counts one column.
        if (outLeft == 0) {
            const int width = wcwidth(character);
            columns += width < 0 ? 1 : static_cast<std::size_t>(width);
        } else if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // No character starts here (EILSEQ), or the text ends inside
            // one (EINVAL): the byte fills one column.
            ++columns;
            // Skipping the byte and resetting the converter's shift state lets decoding resume at
            // the next byte.
            ++in;
            --inLeft;
            iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return columns;
}

}  // namespace

std::optional<std::size_t> displayColumns(std::string_view text, const char* locale) {
    const locale_t measure = newlocale(LC_CTYPE_MASK, locale, locale_t{});
    if (measure == locale_t{}) return std::nullopt;
    const iconv_t decoder = iconv_open("WCHAR_T", nl_langinfo_l(CODESET, measure));
    if (decoder == reinterpret_cast<iconv_t>(-1)) {
        freelocale(measure);
        return std::nullopt;
    }
    // uselocale affects only this thread, and the previous locale is restored before the measuring
    // locale is freed.
    const locale_t previous = uselocale(measure);
    const std::size_t columns = columnsDecoded(text, decoder);
    uselocale(previous);
    iconv_close(decoder);
    freelocale(measure);
    return columns;
}
