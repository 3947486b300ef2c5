// SPDX-License-Identifier: MIT
// A file name as a person is shown it on a terminal or a console: nothing in
// it may drive the terminal or pass for something else. A character that
// could shows as its bytes in octal, as GNU tools show them (ESC as \033),
// and a backslash as \\, so that a shown name reads one way only: the four
// characters x\33 and x ESC show apart, as x\\33 and x\033. One walk for
// every system and character set; only the decoding differs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Whether a character shows as octal: C0 controls, DEL and C1 controls,
// which terminals obey; the invisible format characters (Unicode's category
// Cf: bidirectional overrides and isolates, zero-width characters, the
// byte-order mark, ...) and the rest of Unicode's default-ignorable ones
// (fillers, variation selectors, tags), which a terminal shows as nothing;
// and the line and paragraph separators, which break the text around them.
bool wavShownEscaped(char32_t c);

// The character that starts some bytes of a name: how many bytes it takes
// (0: no character starts there), and whether they are a character at all
// (a stateful set's shift sequence is not, but changes what follows).
struct WavDecoded {
    std::size_t length;
    bool character;
    char32_t c;
};

using WavDecoder = std::function<WavDecoded(std::string_view bytes)>;

// The name as a terminal shows it, decoded by `decode`: each character as it
// is or escaped, each byte that starts none in octal. The byte 0x5C is doubled
// where `backslashDoubled`, whatever character the set makes of it (Shift_JIS
// shows a yen sign there): it is the escapes' own mark.
std::string wavShownName(std::string_view name, const WavDecoder& decode, bool backslashDoubled);

// Decodes UTF-8; a malformed sequence starts no character.
WavDecoded wavDecodeUtf8(std::string_view bytes);

// The name for a terminal whose character set is not known (the C locale):
// as ASCII, every other byte in octal.
std::string wavShownAscii(std::string_view name);
