/*
 * Measures multibyte text in terminal columns under the LC_CTYPE in force. decodedColumns sums the
 * width of every character, and fittingBytes finds the longest prefix within a width.
 */
#include "text/text_width.h"

#include <cwchar>

std::uint64_t characterColumns(wchar_t character) {
    const int shown = wcwidth(character);
    // wcwidth gives -1 for a character without a width, which counts as one column.
    return shown < 0 ? 1 : static_cast<std::uint64_t>(shown);
}

std::uint64_t decodedColumns(std::string_view text) {
    std::mbstate_t state{};
    std::uint64_t used = 0;
    for (std::size_t at = 0; at < text.size();) {
        wchar_t character = 0;
        std::size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
        // Zero means a NUL was decoded, and a value above what remains means an invalid or cut
        // sequence. Either way one byte counts one column, and the reset state lets decoding
        // restart at the next byte.
        if (length == 0 || length > text.size() - at) {
            state = std::mbstate_t{};
            length = 1;
            used += 1;
        } else {
            used += characterColumns(character);
        }
        at += length;
    }
    return used;
}

std::size_t fittingBytes(std::string_view text, std::uint64_t width) {
    std::mbstate_t state{};
    std::size_t kept = 0;
    for (std::uint64_t used = 0; kept < text.size();) {
        wchar_t character = 0;
        const std::size_t length =
            std::mbrtowc(&character, text.data() + kept, text.size() - kept, &state);
        if (length == 0 || length > text.size() - kept) break;
        used += characterColumns(character);
        // A character that passes the width is dropped: with width 3, "ab" and then a wide
        // character give used 4, so kept stays 2.
        if (used > width) break;
        kept += length;
    }
    return kept;
}
