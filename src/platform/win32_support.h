// SPDX-License-Identifier: MIT
// What the Windows files of the platform layer share: a standard stream's
// handle, the most one ReadFile or WriteFile is offered, a wide text in a
// code page, and a file's identity from its handle.
#pragma once

#include <string>

#include <io.h>
#include <windows.h>

#include "platform/input.h"
#include "platform/streams.h"

// The most that one ReadFile or WriteFile is offered: its count is 32 bits.
constexpr DWORD kMostWrite = DWORD{1} << 30;

// The C runtime keeps descriptors 1 and 2 for standard output and error.
inline HANDLE wavStdHandle(WavStream stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(stream == WavStream::Out ? 1 : 2));
}

// The name in a code page: `flags` and `fallback` as WideCharToMultiByte has them.
inline std::string wavNarrow(const wchar_t* wide, UINT codePage, DWORD flags, const char* fallback)
{
    std::string out;
    int size = WideCharToMultiByte(codePage, flags, wide, -1, nullptr, 0, fallback, nullptr);
    if (size > 1) {
        out.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(codePage, flags, wide, -1, out.data(), size, fallback, nullptr);
        out.pop_back();  // the terminator
    }
    return out;
}

// The identity of the file behind a handle. Its ID needs no access right:
// FileIdInfo on Windows 8 and later; on Windows 7 the file's index and the
// volume's serial number, asked of the system directly, since the older query
// needs the right to read attributes, which a handle opened write-only lacks.
// The times need that right: without them, a volume of 0 cannot be told
// apart (wavSameFile).
int wavHandleId(HANDLE handle, WavFileId* id);
