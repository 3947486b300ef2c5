// SPDX-License-Identifier: MIT
// Platform layer: opening a file by name, 64-bit positions, the standard
// streams' writes and standard output's block size, for POSIX and for
// Windows side by side.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "pelkorn.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#else
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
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
// A Windows console: small enough for every Windows the manifest names.
[[maybe_unused]] constexpr std::size_t kConsoleBlock = std::size_t{16} << 10;

// The C runtime's descriptor of a standard stream: 1 and 2 on both systems.
int wavStdFd(WavStream stream)
{
    return stream == WavStream::Out ? 1 : 2;
}

}  // namespace

#ifdef _WIN32

// The name in a code page: `flags` and `fallback` as WideCharToMultiByte has them.
static std::string wavNarrow(const wchar_t* wide, UINT codePage, DWORD flags, const char* fallback)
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

// Captured messages show the name in code page 932, the tool's own, whatever
// the system's ANSI code page. No best-fit mapping: a character that code page
// lacks shows as '?', never as a look-alike such as '\' for U+00A5. A console
// shows the name as typed.
WavName wavNameFromArg(const wchar_t* arg)
{
    return {arg, wavNarrow(arg, 932, WC_NO_BEST_FIT_CHARS, "?"),
            wavNarrow(arg, CP_UTF8, 0, nullptr)};
}

// A reader that leaves makes WriteFile fail; there is no signal to ignore.
// The C runtime keeps descriptors 0 to 2 for the standard streams even when
// the parent gave none, so a file opened later never takes their place; a
// missing handle makes the writes fail, which the writer reports.
int wavStandardStreamsPrepare()
{
    return 0;
}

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

static HANDLE wavStdHandle(WavStream stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(wavStdFd(stream)));
}

// A pipe cannot be grown here, and its writer waits until the reader has
// taken the whole block whatever its size; per block, though, a pipe write
// and the hand-over to the writer thread cost far more than on Linux. So a
// pipe takes a file's block too. Before Windows 8 a console write shares a
// 64 KiB heap with the console itself and fails well below that size; a
// console reads far slower than 16 KiB a write in any case.
std::size_t wavOutputBlockSize()
{
    DWORD type = GetFileType(wavStdHandle(WavStream::Out));
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE)
        return kFileBlock;
    return type == FILE_TYPE_CHAR ? kConsoleBlock : kDefaultBlock;
}

// Straight to the handle: the C runtime's text mode would cut every block
// into writes of 2 KiB to put CR before LF, and a console would see bytes
// converted its own way. The texts carry their CR LF already.
WavSink wavStandardSink(WavStream stream)
{
    HANDLE out = wavStdHandle(stream);
    auto write = [out](const char* text, std::size_t size) -> WavAttemptResult {
        DWORD done = 0;
        DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
        if (WriteFile(out, text, part, &done, nullptr)) {
            // Some consoles (Windows 10 1709) count more bytes than they were
            // given; all of them went out.
            done = std::min(done, part);
            // A PIPE_NOWAIT pipe whose reader is away takes nothing, and says
            // it succeeded.
            return {done, done > 0 ? WavAttempt::Done : WavAttempt::Busy};
        }
        // The reader has closed its end: "broken", "being closed" or "not
        // connected", as the pipe and the system have it (Wine says the last).
        DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
            error == ERROR_PIPE_NOT_CONNECTED)
            return {done, WavAttempt::ReaderGone};
        return {done, WavAttempt::Failed};
    };
    // No handle says when such a pipe has room again: wait a little, without
    // keeping a core busy.
    auto wait = [] { Sleep(1); };
    auto close = [fd = wavStdFd(stream)] { return _close(fd) == 0 ? 0 : -1; };
    return {write, wait, close};
}

bool wavStreamShowsText(WavStream stream)
{
    DWORD mode = 0;
    return GetConsoleMode(wavStdHandle(stream), &mode) != 0;
}

// A console takes UTF-16, whatever its code page, so that every name shows as
// typed. The text is handed over as bytes, two a character.
WavOutcome wavShowText(WavStream stream, std::string_view utf8)
{
    std::wstring wide;
    int bytes = static_cast<int>(utf8.size());
    int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    wide.resize(static_cast<std::size_t>(chars));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), chars);
    HANDLE console = wavStdHandle(stream);
    auto write = [console](const char* text, std::size_t size) -> WavAttemptResult {
        // 16 Ki characters at most: within the console's own heap before Windows 8.
        DWORD part = static_cast<DWORD>(std::min<std::size_t>(size / 2, DWORD{1} << 14));
        DWORD done = 0;
        if (part == 0 ||
            !WriteConsoleW(console, reinterpret_cast<const wchar_t*>(text), part, &done, nullptr))
            return {0, WavAttempt::Failed};
        done = std::min(done, part);
        return {std::size_t{done} * 2, done > 0 ? WavAttempt::Done : WavAttempt::Failed};
    };
    WavSink sink{write, [] {}, [] { return 0; }};
    return wavWriteAll(sink, reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

// The same volume and the same file index: the same file, by whatever name or
// handle it was opened.
bool wavIsStandardOutput(std::FILE* file)
{
    BY_HANDLE_FILE_INFORMATION in{}, out{};
    return GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))),
                                      &in) &&
           GetFileInformationByHandle(wavStdHandle(WavStream::Out), &out) &&
           in.dwVolumeSerialNumber == out.dwVolumeSerialNumber &&
           in.nFileIndexHigh == out.nFileIndexHigh && in.nFileIndexLow == out.nFileIndexLow;
}

#else

// The argument's bytes are already in the terminal's encoding.
WavName wavNameFromArg(const char* arg)
{
    return {arg, arg, arg};
}

// A reader that leaves early (pelkorn big.wav | head) must not kill the dump:
// the write fails instead, and the dump stops with the status it would have
// had. Nor must a file-size limit: the write fails with EFBIG, and the dump
// with it. A standard descriptor that the parent closed is filled with the null
// device, read-only: the input file can then never take its place, and
// writes to it still fail, as writes to a closed stream should.
int wavStandardStreamsPrepare()
{
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
        return -1;
    // The lowest free descriptor is the closed one: those below it are open.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && ::open("/dev/null", O_RDONLY) != fd)
            return -1;  // no null device: better no run than a file as a stream
    return 0;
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
        // (A regular file ignores the flag, so a failure here changes nothing.)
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
WavSink wavStandardSink(WavStream stream)
{
    int fd = wavStdFd(stream);
    auto write = [fd](const char* text, std::size_t size) -> WavAttemptResult {
        ssize_t done = ::write(fd, text, size);
        if (done > 0)
            return {static_cast<std::size_t>(done), WavAttempt::Done};
        if (done == 0)  // no progress and no reason: nothing to wait for
            return {0, WavAttempt::Failed};
        if (errno == EINTR)
            return {0, WavAttempt::Interrupted};
        if (errno == EAGAIN || errno == EWOULDBLOCK)  // a parent left it non-blocking
            return {0, WavAttempt::Busy};
        // A TCP reader that leaves with bytes unread resets the connection.
        if (errno == EPIPE || errno == ECONNRESET)
            return {0, WavAttempt::ReaderGone};
        return {0, WavAttempt::Failed};
    };
    auto wait = [fd] {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);  // any end of the wait shows in the next write
    };
    // After EINTR the descriptor is closed all the same (Linux) or in an
    // unknown state: closing it again could close another.
    auto close = [fd] { return ::close(fd) == 0 || errno == EINTR ? 0 : -1; };
    return {write, wait, close};
}

// The locale is read only for its character set, then set back: nothing else
// the tool writes follows it. Messages come from one thread: the writer's has
// ended by then.
bool wavStreamShowsText(WavStream stream)
{
    if (::isatty(wavStdFd(stream)) == 0)
        return false;
    bool utf8 = std::setlocale(LC_CTYPE, "") != nullptr &&          // NOLINT(concurrency-mt-unsafe)
                std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;  // NOLINT(concurrency-mt-unsafe)
    static_cast<void>(std::setlocale(LC_CTYPE, "C"));               // NOLINT(concurrency-mt-unsafe)
    return utf8;
}

WavOutcome wavShowText(WavStream stream, std::string_view utf8)
{
    return wavWriteAll(wavStandardSink(stream), utf8.data(), utf8.size());
}

// The same device and inode: the same file, by whatever name it was opened.
bool wavIsStandardOutput(std::FILE* file)
{
    struct stat in, out;
    return ::fstat(::fileno(file), &in) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           S_ISREG(out.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

#endif
