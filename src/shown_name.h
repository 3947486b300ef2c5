// SPDX-License-Identifier: MIT
// A file name as a person is shown it on a terminal or a console: nothing in
// it may drive the terminal or pass for something else. A character that
// could shows as its bytes in octal, as GNU tools show them (ESC as \033),
// and a backslash as \\, so that a shown name reads one way only: the four
// characters x\33 and x ESC show apart, as x\\33 and x\033.
#pragma once

#include <string>
#include <string_view>

// Whether a character shows as octal: C0 controls, DEL and C1 controls,
// which terminals obey; and the invisible format characters (Unicode's
// category Cf: bidirectional overrides and isolates, zero-width characters,
// the byte-order mark, ...) and the line and paragraph separators, which
// reorder, hide or break the text around them.
bool wavShownEscaped(char32_t c);

// Appends each byte in octal: \ and three digits.
void wavEscapeBytes(std::string& out, std::string_view bytes);

// Appends one character of a name, `bytes` being how the terminal's
// character set writes it: as it is, escaped, or (a backslash) doubled.
void wavAppendShown(std::string& out, char32_t c, std::string_view bytes);

// The name for a terminal whose character set is not known (the C locale):
// as ASCII, every other byte in octal.
std::string wavShownAscii(std::string_view name);
