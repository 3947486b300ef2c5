// SPDX-License-Identifier: MIT
// The platform's language: what the system says of the person's language
// and of the terminal's character set, one file for each system
// (language_posix.cpp, language_win32.cpp). Which language a person is told
// in is decided above the platform (terminal_text.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The person's choice of a language for messages, as the system keeps it:
// on POSIX the locale for messages that the C library sets from the
// environment ("C" where it sets none: a variable names a locale that is not
// installed, or none is set), LANGUAGE's list, and the locale's character set
// (empty for ASCII, C and POSIX); on Windows the user's interface language as
// a locale's language ("ja", "en"), no list and no set.
struct WavLanguageChoice {
    std::string messages;
    std::string list;
    std::string codeset;
};

WavLanguageChoice wavLanguageChoice();

// The character at the start of some bytes, as a character set reads it:
// how many bytes it takes (0: no character starts there), whether they are a
// character at all (a stateful set's shift sequence is not), and which.
struct WavSetCharacter {
    std::size_t length;
    bool character;
    char32_t c;
};

// The character set of the terminal that a person reads, open for writing:
// UTF-8 text as the bytes a write to the terminal takes ('?' for a character
// that the set lacks), and a file name's bytes decoded as the terminal reads
// them (empty where a name is UTF-8, as on Windows).
struct WavTerminalSet {
    std::function<std::string(std::string_view utf8)> encode;
    // Whether the set has every character of a UTF-8 text: a converter that
    // opens is not a set that can show the text.
    std::function<bool(std::string_view utf8)> shows;
    std::function<WavSetCharacter(std::string_view bytes)> decode;
    bool backslashDoubled;  // whether a name's byte 0x5C is doubled where shown
    // A name as shown_name.h shows it (the name's own bytes, in the terminal's
    // set on POSIX, UTF-8 on Windows) as a write takes it.
    std::function<std::string(std::string_view shown)> name;
};

// Opens the terminal's set: on POSIX the character set of the choice's
// locale, through iconv(3); on Windows a console's UTF-16. Returns false, with nothing open, where
// the set is not known (C, POSIX, a locale that is not installed) or cannot be converted to or from
// (no such converter, no memory for one).
bool wavTerminalSetOpen(const WavLanguageChoice& choice, WavTerminalSet* set);

// ASCII text as a write to the terminal takes it, in every set: the same
// bytes on POSIX, the UTF-16 units on Windows.
std::string wavTerminalAscii(std::string_view ascii);
