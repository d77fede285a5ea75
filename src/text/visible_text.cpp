#include "text/visible_text.h"

#include <locale.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>

#include "platform/vis.h"
#include "text/invisible_character.h"

namespace {

constexpr int visFlags = VIS_NOSLASH | VIS_NL | VIS_TAB;

bool isPrintableAsciiByte(unsigned char byte) { return byte >= 0x20 && byte < 0x7f; }

// The POSIX locale as an object that one thread can switch to for a moment.
locale_t posixLocale() {
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (posix == locale_t{}) throw std::bad_alloc();
    return posix;
}

// The encodings of every byte, made at the first use.
const PosixByteEncodings& posixBytes() {
    static const PosixByteEncodings encodings = makePosixByteEncodings(strvisx);
    return encodings;
}

std::string_view encodingOf(const PosixByteEncodings& encodings, unsigned char byte) {
    return {encodings.text[byte].data(), encodings.size[byte]};
}

// Collects encoded text, whole characters at a time, and hands it to a sink
// in pieces of at most encodedPieceBytes.
class PieceBuffer {
  public:
    explicit PieceBuffer(const TextSink& to) : sink(to) { pending.reserve(encodedPieceBytes); }

    // Adds the whole characters `bytes`, at most encodedPieceBytes; false
    // once the sink wants no more.
    bool add(std::string_view bytes) {
        if (pending.size() + bytes.size() > encodedPieceBytes && !flush()) return false;
        pending.append(bytes);
        return true;
    }

    // Hands over what is pending; what the sink answered.
    bool flush() {
        if (pending.empty()) return true;
        const bool more = sink(pending);
        pending.clear();
        return more;
    }

  private:
    const TextSink& sink;
    std::string pending;
};

// Whether `wide` is a C1 control, U+0080 to U+009F, which a terminal may take
// for the start of an escape sequence.
bool isC1Control(wchar_t wide) { return wide >= 0x80 && wide <= 0x9f; }

// Whether `byte`, the whole of a character in a locale of one byte per
// character, lies in 0x80 to 0x9F. KOI8-R and CP1251 call those bytes
// printable letters and signs, but a terminal in an 8-bit mode takes them
// for the C1 controls (0x9B for CSI) whatever the locale says.
bool isEightBitControl(unsigned char byte) { return byte >= 0x80 && byte <= 0x9f; }

// The length of the character that `text` starts with, its first byte above
// 0x7F, when it is shown as it is: a character of the locale that the locale
// calls printable, not a C1 control and made of no byte below 0x20 or DEL.
// Otherwise 0: that first byte is encoded, and the next one is looked at
// afresh.
std::size_t shownCharacterLength(std::string_view text) {
    wchar_t wide = 0;
    std::mbstate_t state{};
    const std::size_t length = std::mbrtowc(&wide, text.data(), text.size(), &state);
    // (size_t)-1 and -2: an invalid sequence, or one cut short by the end.
    if (length > text.size()) return 0;
    if (!std::iswprint(static_cast<wint_t>(wide)) || isC1Control(wide) ||
        isInvisibleCharacter(static_cast<char32_t>(wide)))
        return 0;
    if (length == 1 && isEightBitControl(static_cast<unsigned char>(text[0]))) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return 0;
    }
    return length;
}

}  // namespace

bool isPrintableAscii(std::string_view text) {
    for (const char c : text)
        if (!isPrintableAsciiByte(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string visEncode(std::string_view text) {
    if (isPrintableAscii(text)) return std::string(text);
    std::string encoded;
    encoded.reserve(text.size());
    visEncodeInto(text, [&encoded](std::string_view piece) {
        encoded.append(piece);
        return true;
    });
    return encoded;
}

bool visEncodeInto(std::string_view text, const TextSink& sink) {
    // Printable ASCII stays as it is, one character a byte: it is handed
    // over where it is.
    if (isPrintableAscii(text)) {
        for (std::size_t at = 0; at < text.size(); at += encodedPieceBytes)
            if (!sink(text.substr(at, encodedPieceBytes))) return false;
        return true;
    }
    const PosixByteEncodings& posix = posixBytes();
    PieceBuffer pieces(sink);
    // Each character above ASCII that the locale shows as it is stays; every
    // other byte is encoded on its own.
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (isPrintableAsciiByte(byte)) {
            std::size_t end = at + 1;
            while (end < text.size() && end - at < encodedPieceBytes &&
                   isPrintableAsciiByte(static_cast<unsigned char>(text[end])))
                ++end;
            if (!pieces.add(text.substr(at, end - at))) return false;
            at = end;
            continue;
        }
        const std::size_t length = byte < 0x80 ? 0 : shownCharacterLength(text.substr(at));
        const std::string_view shown =
            length == 0 ? encodingOf(posix, byte) : text.substr(at, length);
        if (!pieces.add(shown)) return false;
        at += length == 0 ? 1 : length;
    }
    return pieces.flush();
}

std::string visEncodePosix(std::string_view text) {
    if (isPrintableAscii(text)) return std::string(text);
    const PosixByteEncodings& posix = posixBytes();
    std::string encoded;
    for (const char c : text) encoded.append(encodingOf(posix, static_cast<unsigned char>(c)));
    return encoded;
}

PosixByteEncodings makePosixByteEncodings(Strvisx encode) {
    // In a multibyte locale strvis may decode bytes into characters and
    // write them back raw: the calling thread switches to the POSIX locale
    // for the calls. Given a single byte, libbsd's strvisx reads the byte
    // after it as well, to look ahead: each byte is handed over in a buffer
    // that ends in a NUL.
    PosixByteEncodings encodings;
    const locale_t previous = uselocale(posixLocale());
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char source[2] = {static_cast<char>(byte), '\0'};
        char encoded[4 + 1] = {};
        const int written = encode(encoded, source, 1, visFlags);
        if (written < 1 || written > 4) {
            uselocale(previous);
            throw std::bad_alloc();
        }
        std::memcpy(encodings.text[byte].data(), encoded, static_cast<std::size_t>(written));
        encodings.size[byte] = static_cast<std::uint8_t>(written);
    }
    uselocale(previous);
    return encodings;
}
