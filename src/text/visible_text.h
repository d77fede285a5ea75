// Text from processes and from the user database made safe to print: command
// names, titles, arguments and user names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Whether every byte of `text` is printable ASCII (space to tilde), which
// visEncode leaves as it is in every locale. Most names and arguments are:
// they need no encoding pass at all.
bool isPrintableAscii(std::string_view text);

// `text` made safe to print, in the character-type locale in force. Every
// character of that locale that it calls printable stays as it is; every
// other byte (controls, DEL, the C1 controls U+0080 to U+009F, bytes of
// sequences that are no character of the locale) is encoded on its own as
// strvis encodes it in the POSIX locale with VIS_NOSLASH | VIS_NL | VIS_TAB,
// for instance ^[ for ESC, \012 for a newline, M-) for byte 0xA9. The result
// therefore holds no byte below 0x20, no DEL, no C1 control and nothing that
// is not a character of the locale, whatever the text; in the POSIX locale it
// is strvis's encoding of the whole text. A NUL byte in `text` is encoded too.
std::string visEncode(std::string_view text);

// Takes encoded text in pieces, each of whole characters, and answers
// whether it wants more.
using TextSink = std::function<bool(std::string_view)>;

// The most bytes of one piece that visEncodeInto hands over.
inline constexpr std::size_t encodedPieceBytes = 4096;

// visEncode of `text`, handed to `sink` in pieces of at most
// encodedPieceBytes, until the text ends or the sink wants no more: only
// as much is encoded as the sink takes. Answers whether the sink took all
// of it.
bool visEncodeInto(std::string_view text, const TextSink& sink);

// `text` as strvis encodes it in the POSIX locale, whatever the locale in
// force: printable ASCII alone, every other byte encoded on its own. For text
// that the user gave and a message quotes.
std::string visEncodePosix(std::string_view text);

// What strvis makes of each byte alone in the POSIX locale: up to four
// printable ASCII bytes. Each byte's encoding depends on no neighbour (with
// these flags, no byte after it changes it), so the encoding of any text is
// these pieces one after the other.
struct PosixByteEncodings {
    std::array<std::array<char, 4>, 256> text{};
    std::array<std::uint8_t, 256> size{};
};

// The signature of strvisx.
using Strvisx = int (*)(char*, const char*, std::size_t, int);

// Makes the encodings of every byte with `encode` (strvisx, or a stand-in
// of a test), in the POSIX locale. strvisx fails only when it cannot
// allocate; any failure throws std::bad_alloc.
PosixByteEncodings makePosixByteEncodings(Strvisx encode);
