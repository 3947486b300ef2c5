// SPDX-License-Identifier: MIT
// The sample lines' text: for each frame of two samples, "%8d%8d" and the
// platform's line end.
#pragma once

#include <cstddef>

#include "platform/line_end.h"

inline constexpr std::size_t kWavFieldWidth = 8;
inline constexpr std::size_t kWavLineLength = 2 * kWavFieldWidth + sizeof kWavLineEnd - 1;

// Writes the lines of `frames` frames read from `in` to `out`, and returns
// the end of the text: frames of two unsigned bytes (8), or of two signed
// little-endian 16-bit words (16). With `streamed`, the text goes to `out`
// past this core's caches where the machine can do that (x86-64): for a
// block that the system or another core reads next, never this one.
char* wavLinesFormat8(const unsigned char* in, std::size_t frames, char* out, bool streamed);
char* wavLinesFormat16(const unsigned char* in, std::size_t frames, char* out, bool streamed);
