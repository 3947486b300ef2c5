// SPDX-License-Identifier: MIT
// A text as a person reads it on a terminal or a console: in the terminal's
// own form, with a file name shown as shown_name.h has it. On POSIX the
// character set is the one that the locale's variables name, converted with
// iconv(3) without touching the process's own locale; a Windows console
// takes UTF-16 whatever its code page.
#pragma once

#include <string>
#include <string_view>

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
