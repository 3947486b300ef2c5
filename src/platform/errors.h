// SPDX-License-Identifier: MIT
// The system's errors: its error codes as the tool's reasons, and its own
// words for them, one file for each system (errors_posix.cpp,
// errors_win32.cpp).
#pragma once

#include <string>

#include "reason.h"

// Why the system failed, from its own error code (errno, or GetLastError on
// Windows): a reason of the tool's own where it has one.
WavWhy wavWhyOf(int error);

// The system's own words for its error code, as UTF-8, never in a language
// that the sentence around them is not in: on POSIX the C library's English
// (its translations follow LANGUAGE, which may name a third language); on
// Windows in Japanese where `japanese` asks for it and the system has its
// words in Japanese, in English otherwise, and as a number where it has
// neither.
std::string wavSystemText(int error, bool japanese);
