// SPDX-License-Identifier: MIT
// Platform layer: opening a file by name, 64-bit positions, and standard
// output's writes and block size, for POSIX and for Windows side by side.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pelkorn.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Into a file or onto a disk, large writes cost the least; 1 MiB of text
// keeps the buffers small.
constexpr std::size_t kFileBlock = std::size_t{1} << 20;
// Anything else, and a pipe whose size the system does not tell: a block
// that fits the usual 64 KiB pipe buffer.
constexpr std::size_t kDefaultBlock = std::size_t{64} << 10;

} // namespace

#ifdef _WIN32

// Messages show the name in code page 932, the tool's own, whatever the
// system's ANSI code page. No best-fit mapping: a character that code page
// lacks shows as '?', never as a look-alike such as '\' for U+00A5.
WavName wavNameFromArg(const wchar_t* arg)
{
    WavName name{arg, {}};
    int size = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, arg, -1, nullptr, 0, "?", nullptr);
    if (size > 1) {
        name.shown.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, arg, -1, name.shown.data(), size, "?",
                            nullptr);
        name.shown.pop_back();  // the terminator
    }
    return name;
}

// A reader that leaves makes WriteFile fail; there is no signal to ignore.
void wavOutputPrepare() {}

WavFile wavOpen(const WavName& fileName)
{
    WavFile file(_wfopen(fileName.path, L"rb"), std::fclose);
    struct _stat64 st;
    if (file && (_fstat64(_fileno(file.get()), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG))
        file.reset();
    return file;
}

void wavSeek(std::FILE* file, std::int64_t position)
{
    _fseeki64(file, position, SEEK_SET);
}

std::int64_t wavTell(std::FILE* file)
{
    return _ftelli64(file);
}

std::int64_t wavLength(std::FILE* file)
{
    struct _stat64 st;
    return _fstat64(_fileno(file), &st) == 0 ? st.st_size : -1;
}

static HANDLE wavStdout()
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
}

// A pipe cannot be grown here, and its writer waits until the reader has
// taken the whole block whatever its size; per block, though, a pipe write
// and the hand-over to the writer thread cost far more than on Linux. So a
// pipe takes a file's block too; a console keeps the small one.
std::size_t wavOutputBlockSize()
{
    DWORD type = GetFileType(wavStdout());
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ? kFileBlock : kDefaultBlock;
}

// Straight to the handle: the C runtime's text mode would cut every block
// into writes of 2 KiB to put CR before LF, and the lines carry their CR LF
// already. The messages still go through the runtime in text mode.
int wavOutputWrite(const char* text, std::size_t size)
{
    HANDLE out = wavStdout();
    while (size > 0) {
        DWORD done = 0;
        DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
        if (!WriteFile(out, text, part, &done, nullptr))
            return -1;
        text += done;
        size -= done;
    }
    return 0;
}

#else

WavName wavNameFromArg(const char* arg)
{
    return {arg, arg};
}

// A reader that leaves early (pelkorn big.wav | head) must not kill the dump:
// the write fails instead, and the dump stops with the status it would have
// had.
void wavOutputPrepare()
{
    std::signal(SIGPIPE, SIG_IGN);
}

// The file is read twice, so a pipe or a device cannot work, and a FIFO
// without a writer must not hang the open: the open does not block and the
// type is checked on the open descriptor, never by name.
WavFile wavOpen(const WavName& fileName)
{
    WavFile file(nullptr, std::fclose);
    int fd = ::open(fileName.path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return file;
    struct stat st;
    std::FILE* f = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // O_NONBLOCK only guarded the open; reads of the file must block.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        f = ::fdopen(fd, "rb");
    }
    if (f == nullptr)
        ::close(fd);
    file.reset(f);
    return file;
}

void wavSeek(std::FILE* file, std::int64_t position)
{
    ::fseeko(file, static_cast<off_t>(position), SEEK_SET);
}

std::int64_t wavTell(std::FILE* file)
{
    return ::ftello(file);
}

std::int64_t wavLength(std::FILE* file)
{
    struct stat st;
    return ::fstat(::fileno(file), &st) == 0 ? st.st_size : -1;
}

std::size_t wavOutputBlockSize()
{
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0)
        return kDefaultBlock;
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))
        return kFileBlock;
#ifdef F_GETPIPE_SZ
    if (S_ISFIFO(st.st_mode)) {
        // The reader wakes about once a pipe-full, and each wake-up costs far
        // more than the bytes: grow the pipe to a file's block where the
        // system allows (never shrink it), then fill it a block at a time.
        int pipeSize = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
        if (pipeSize > 0 && static_cast<std::size_t>(pipeSize) < kFileBlock &&
            ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(kFileBlock)) > 0)
            pipeSize = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
        if (pipeSize > 0)
            return std::min(static_cast<std::size_t>(pipeSize), kFileBlock);
    }
#endif
    return kDefaultBlock;
}

// Straight to the descriptor: the block is already as large as a write
// should be, and stdio would only copy it.
int wavOutputWrite(const char* text, std::size_t size)
{
    while (size > 0) {
        ssize_t done = ::write(STDOUT_FILENO, text, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return -1;
        text += done;
        size -= static_cast<std::size_t>(done);
    }
    return 0;
}

#endif
