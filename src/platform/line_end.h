// SPDX-License-Identifier: MIT
// The platform's text line end: what each "\n" of a line or a message
// becomes in a standard stream.
#pragma once

#ifdef _WIN32
inline constexpr char kWavLineEnd[] = "\r\n";
#else
inline constexpr char kWavLineEnd[] = "\n";
#endif
