// How many columns a terminal fills with text: the oracle that tests hold
// vindle's lines to. It decodes with iconv from the locale's character set
// and measures each character with wcwidth, a way of its own beside the
// program's, which decodes with mbrtowc as it writes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The columns that `text` fills on a terminal that shows the character-type
// locale `locale`: a character as wcwidth counts it there (none for a
// combining or zero-width character, two for a wide one), one for a
// character without a width of its own, and one for each byte that starts
// no character of the locale. None when the locale is not installed.
std::optional<std::size_t> displayColumns(std::string_view text, const char* locale);
