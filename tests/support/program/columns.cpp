/*
 * Decodes UTF-8 one character at a time, turning each byte that starts no valid sequence into
 * 0xDC00 plus that byte, and measures a line's terminal width through displayColumns in the given
 * locale, after dropping vindle's own escapes.
 */
#include "support/program/columns.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/display_columns.h"
#include "support/escapes.h"

char32_t decodeUtf8At(const std::string& text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xe  ? 3
                               : (lead >> 3) == 0x1e ? 4
                                                     : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xDC00 + lead;
    }
    // The lead byte keeps 7 minus length payload bits. For 0xC3 0xA9: the length is 2, the mask
    // 0x1f leaves 3, and (3 << 6) | 0x29 is 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            ++at;
            return 0xDC00 + lead;
        }
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    at += length;
    return code;
}

std::size_t columnsOf(const std::string& line, const std::string& locale) {
    const std::string text = withoutOwnEscapes(line);
    const std::optional<std::size_t> columns = displayColumns(text, locale.c_str());
    if (!columns) {
        ADD_FAILURE() << "cannot measure columns: the locale " << locale << " is not installed";
        return text.size();
    }
    return *columns;
}
