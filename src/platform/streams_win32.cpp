// SPDX-License-Identifier: MIT
// The standard streams on Windows: see streams.h. They are written through
// their handles, bypassing the C runtime's text mode.
#include "platform/streams.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <span>

#include <io.h>
#include <windows.h>

#include "platform/errors.h"
#include "platform/win32_support.h"

namespace {

// Into a file, onto a disk or into a pipe (see wavStandardOutput): 1 MiB.
constexpr std::size_t kFileBlock = std::size_t{1} << 20;
// Anything else but a console.
constexpr std::size_t kDefaultBlock = std::size_t{64} << 10;
// A console: small enough for every Windows the manifest names. Before
// Windows 8 a console write shares a 64 KiB heap with the console itself and
// fails well below that size; a console reads far slower than 16 KiB a write
// in any case.
constexpr std::size_t kConsoleBlock = std::size_t{16} << 10;

}  // namespace

// A reader that leaves makes WriteFile fail; there is no signal to ignore.
// The C runtime keeps descriptors 0 to 2 for the standard streams even when
// the parent gave none, so a file opened later never takes their place; a
// missing handle makes the writes fail, which the writer reports.
int wavStandardStreamsPrepare()
{
    return 0;
}

// No stack is ever made here: a file is compared as itself.
void WavStackFree::operator()(WavStack* /*stack*/) const {}

WavGround wavGroundOf(const WavFileId& id, std::FILE* /*open*/)
{
    return {id, {}, {}};
}

bool wavStreamMayWriteInto(WavStream stream, std::span<WavGround> grounds)
{
    HANDLE handle = wavStdHandle(stream);
    if (grounds.empty() || GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    WavFileId streamId{};
    if (wavHandleId(handle, &streamId) != 0)
        return true;
    for (const WavGround& ground : grounds)
        if (wavSameFile(streamId, ground.id))
            return true;
    return false;
}

// A pipe cannot be grown here, and its writer waits until the reader has
// taken the whole block whatever its size; per block, though, a pipe write
// and the hand-over to the writer thread cost far more than on Linux. So a
// pipe takes a file's block too, and so does the null device, which takes
// any block at no cost.
WavOutput wavStandardOutput()
{
    HANDLE out = wavStdHandle(WavStream::Out);
    DWORD type = GetFileType(out);
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE)
        return {kFileBlock, type == FILE_TYPE_DISK, type == FILE_TYPE_DISK};
    DWORD mode = 0;
    if (type == FILE_TYPE_CHAR && GetConsoleMode(out, &mode) != 0)
        return {kConsoleBlock, false, false};
    if (type == FILE_TYPE_CHAR)  // a device that is no console, such as NUL
        return {kFileBlock, false, true};
    return {kDefaultBlock, false, false};
}

// Straight to the handle: the C runtime's text mode would cut every block
// into writes of 2 KiB to put CR before LF, and a console would see bytes
// converted its own way. The texts carry their CR LF already.
WavSink wavStandardSink(WavStream stream)
{
    HANDLE out = wavStdHandle(stream);
    // Only a pipe's reader can leave ("broken", "being closed" or "not
    // connected", as the pipe and the system have it; Wine says the last).
    bool readerCanLeave = GetFileType(out) == FILE_TYPE_PIPE;
    // A PIPE_NOWAIT pipe whose reader is away takes nothing, and says it
    // succeeded; Wine's takes nothing at all of a write larger than the room
    // it has. So after such a write the next offers half as much, down to a
    // byte, and each write taken doubles it again. (Small enough to keep the
    // sink's functions off the heap.)
    auto write = [out, readerCanLeave, most = kMostWrite](const char* text,
                                                          std::size_t size) mutable {
        DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, most));
        DWORD done = 0;
        if (WriteFile(out, text, part, &done, nullptr)) {
            if (done == 0) {
                most = std::max<DWORD>(part / 2, 1);
                return WavAttemptResult{0, WavAttempt::Busy};
            }
            most = std::min<DWORD>(most * 2, kMostWrite);
            // An over-count took the part (block_writer.h).
            return WavAttemptResult{std::min(done, part), WavAttempt::Done};
        }
        DWORD error = GetLastError();
        if (readerCanLeave && (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
                               error == ERROR_PIPE_NOT_CONNECTED))
            return WavAttemptResult{done, WavAttempt::ReaderGone};
        return WavAttemptResult{done, WavAttempt::Failed, static_cast<int>(error)};
    };
    // No handle says when such a pipe has room again: wait a little, without
    // keeping a core busy.
    auto wait = [] { Sleep(1); };
    return {write, wait};
}

int wavStandardOutputClose(WavWhy* why)
{
    if (_close(1) == 0)
        return 0;
    *why = wavWhyOf(static_cast<int>(GetLastError()));
    return -1;
}
