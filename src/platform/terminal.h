// SPDX-License-Identifier: MIT
// The platform's terminal: whether a standard stream is one, whether two are
// the same, its width, a write in its own form, and the progress line's
// write, which never waits, one file for each system (terminal_posix.cpp,
// terminal_win32.cpp).
// The character set of a terminal and the person's language are the
// language's (language.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/streams.h"

// Whether a person reads the stream: a terminal, or a console on Windows.
bool wavIsTerminal(WavStream stream);

// Whether standard output and standard error are one terminal or console,
// under whatever names (/dev/tty is the controlling terminal's): told by the
// terminal device that each leads to.
bool wavSameTerminal();

// Writes a line that the tool shows for a person on its own (the progress
// line, and its erase), in a terminal's own form, to standard error only
// where that is this process's controlling terminal (a terminal that is
// someone else's, or one under setsid, may be showing a shell's prompt),
// this process is in its foreground (a background job would be stopped, or
// write over the prompt), and the terminal takes bytes at once (not paused
// with Ctrl-S, nor a console with a selection); never waiting, not even
// between the look and the write. Returns how many bytes it took: 0 where
// none, or where the line was dropped. Failures and warnings are not such
// lines: they are written with wavTerminalWrite, whatever the terminal's
// state, as any program's diagnostics are.
std::size_t wavTerminalShowNow(std::string_view form);

// How many columns the terminal on standard error has now for a line that is
// rewritten in place, or 0 where none should be: no terminal, or one that
// cannot go back to the line's start (TERM=dumb).
std::size_t wavTerminalColumns();

// Writes a text in a terminal's own form (wavTerminalSetOpen) to a terminal
// or console on `stream`, in one write.
void wavTerminalWrite(WavStream stream, std::string_view form);

#ifdef _WIN32
// How many of `size` UTF-16 units one console write takes: at most `most`,
// and never the first half of a surrogate pair without its second.
std::size_t wavConsolePart(const wchar_t* text, std::size_t size, std::size_t most);
#endif
