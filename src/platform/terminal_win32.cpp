// SPDX-License-Identifier: MIT
// The terminal on Windows: see terminal.h. A console is written in UTF-16
// whatever its code page.
#include "platform/terminal.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include <windows.h>

#include "block_writer.h"
#include "platform/win32_support.h"

namespace {

// A message to a console goes in writes of 16 Ki characters at most: before
// Windows 8 a console write shares a 64 KiB heap with the console itself.
constexpr std::size_t kConsoleChars = std::size_t{16} << 10;

}  // namespace

bool wavIsTerminal(WavStream stream)
{
    DWORD mode = 0;
    return GetConsoleMode(wavStdHandle(stream), &mode) != 0;
}

// A process has one console at most.
bool wavSameTerminal()
{
    return wavIsTerminal(WavStream::Out) && wavIsTerminal(WavStream::Err);
}

// A console has no background jobs to keep out, but a selection in it (with
// QuickEdit, or Mark) holds every write until it ends: none is made then.
// Wine exports GetConsoleSelectionInfo as a stub that ends the process, and
// its console holds no write for a selection: there it is not asked.
namespace {

bool wavConsoleTakesBytesNow()
{
    if (!wavIsTerminal(WavStream::Err))
        return false;
    using SelectionInfo = BOOL(WINAPI*)(CONSOLE_SELECTION_INFO*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") != nullptr)
        return true;
    auto selectionInfo = reinterpret_cast<SelectionInfo>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetConsoleSelectionInfo")));
    CONSOLE_SELECTION_INFO selection{};
    return selectionInfo == nullptr || !selectionInfo(&selection) ||
           (selection.dwFlags & CONSOLE_SELECTION_IN_PROGRESS) == 0;
}

}  // namespace

std::size_t wavTerminalShowNow(std::string_view form)
{
    if (!wavConsoleTakesBytesNow())
        return 0;
    wavTerminalWrite(WavStream::Err, form);
    return form.size();
}

// A line as wide as the console's buffer would wrap.
std::size_t wavTerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!wavIsTerminal(WavStream::Err) ||
        !GetConsoleScreenBufferInfo(wavStdHandle(WavStream::Err), &info) || info.dwSize.X <= 0)
        return 0;
    return static_cast<std::size_t>(info.dwSize.X);
}

std::size_t wavConsolePart(const wchar_t* text, std::size_t size, std::size_t most)
{
    std::size_t part = std::min(size, most);
    if (part < size && part > 1 && text[part - 1] >= 0xD800 && text[part - 1] < 0xDC00)
        --part;
    return part;
}

// A console takes UTF-16, whatever its code page, in parts.
void wavTerminalWrite(WavStream stream, std::string_view form)
{
    HANDLE console = wavStdHandle(stream);
    auto write = [console](const char* bytes, std::size_t size) -> WavAttemptResult {
        DWORD part = static_cast<DWORD>(
            wavConsolePart(reinterpret_cast<const wchar_t*>(bytes), size / 2, kConsoleChars));
        DWORD done = 0;
        if (part == 0 ||
            !WriteConsoleW(console, reinterpret_cast<const wchar_t*>(bytes), part, &done, nullptr))
            return {0, WavAttempt::Failed};
        // An over-count took the part (block_writer.h).
        done = std::min(done, part);
        return {std::size_t{done} * 2, done > 0 ? WavAttempt::Done : WavAttempt::Failed};
    };
    WavSink sink{write, [] {}};
    static_cast<void>(wavWriteAll(sink, form.data(), form.size()));
}
