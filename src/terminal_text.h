// SPDX-License-Identifier: MIT
// A text as a person reads it on a terminal or a console: in the person's
// language, in the terminal's own form, with a file name shown as
// shown_name.h has it. On POSIX the language and the character set are the
// ones that the locale's variables name, read without touching the process's
// own locale, and the text is converted with iconv(3); on Windows the
// language is the user's interface language, and a console takes UTF-16
// whatever its code page.
#pragma once

#include <string>
#include <string_view>

// Whether the person reads Japanese: the language chosen as gettext chooses
// it is Japanese (LANGUAGE, a list, unless the locale for messages is C or
// POSIX; then LC_ALL, LC_MESSAGES, LANG), and the terminal's character set is
// known; on Windows, the user's interface language is Japanese. Anyone else
// reads English, which is ASCII and reads the same in every set.
bool wavPersonReadsJapanese();

// The bytes of `before`, the name `typed`, then `after` (the two texts UTF-8,
// their lines ended the platform's way), as a write to the terminal takes
// them: in its character set, '?' for a character it lacks; on Windows, the
// UTF-16 units. Returns false, with nothing in `form`, where the terminal's
// set is not known (on POSIX, a locale that is C, POSIX or not installed).
bool wavTerminalForm(std::string_view before, std::string_view typed, std::string_view after,
                     std::string* form);

// ASCII text as a write to the terminal takes it: the same bytes in every
// terminal's set; on Windows, the UTF-16 units.
std::string wavTerminalAscii(std::string_view ascii);
