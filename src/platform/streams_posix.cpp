// SPDX-License-Identifier: MIT
// The standard streams on POSIX systems: see streams.h. They are written
// through their descriptors.
#include "platform/streams.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __linux__
#include "platform/device_stack.h"
#endif

#include "platform/errors.h"
#include "platform/posix_support.h"

namespace {

// Into a file or onto a disk, large writes cost the least; 1 MiB of text
// keeps the buffers small.
constexpr std::size_t kFileBlock = std::size_t{1} << 20;
// Anything else, and a pipe whose size the system does not tell: a block
// that fits the usual 64 KiB pipe buffer.
constexpr std::size_t kDefaultBlock = std::size_t{64} << 10;

}  // namespace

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

void WavStackFree::operator()(WavStack* stack) const
{
#ifdef __linux__
    delete stack;  // NOLINT(cppcoreguidelines-owning-memory): the unique_ptr's own deleter
#else
    static_cast<void>(stack);  // none is ever made
#endif
}

WavGround wavGroundOf(const WavFileId& id, std::FILE* open)
{
    WavGround ground{id, {}, {}};
#ifdef __linux__
    if (open != nullptr)
        ground.fileSystem = wavBtrfsFsid(::fileno(open));
#else
    static_cast<void>(open);
#endif
    return ground;
}

// fstat reads any open descriptor; a closed stream writes nowhere. The file
// itself, and the block device that holds its file system, are known without
// /sys; on Linux the stacks of both sides are compared (device_stack.h), the
// stream's walked once a call, each file's once a run.
bool wavStreamMayWriteInto(WavStream stream, std::span<WavGround> grounds)
{
    int fd = wavStdFd(stream);
    struct stat st;
    if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)))
        return false;
    for (const WavGround& ground : grounds)
        if ((S_ISREG(st.st_mode) && wavSameFile(wavIdOf(st), ground.id)) ||
            (S_ISBLK(st.st_mode) && st.st_rdev == ground.id.volume))
            return true;
#ifdef __linux__
    const WavStackSystem system = wavStackSystem();
    const WavStack output = wavOutputStack(system, st);
    for (WavGround& ground : grounds) {
        if (!ground.stack)
            ground.stack.reset(new WavStack(
                wavInputStack(system, static_cast<dev_t>(ground.id.volume),
                              static_cast<ino_t>(ground.id.file[0]), ground.fileSystem)));
        if (wavStacksOverlap(*ground.stack, output))
            return true;
    }
#endif
    return false;
}

WavOutput wavStandardOutput()
{
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0)
        return {kDefaultBlock, false, false};
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))
        return {kFileBlock, true, true};
#ifdef F_GETPIPE_SZ
    if (S_ISFIFO(st.st_mode)) {
        // The reader wakes about once a pipe-full, and each wake-up costs far
        // more than the bytes: grow the pipe to a file's block where the
        // system allows (never shrink it), then fill it a block at a time.
        // Its text is stored as usual: past the cache measured slower here,
        // where the reader needs a core too.
        int pipeSize = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
        if (pipeSize > 0 && static_cast<std::size_t>(pipeSize) < kFileBlock &&
            ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(kFileBlock)) > 0)
            pipeSize = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
        if (pipeSize > 0)
            return {std::min(static_cast<std::size_t>(pipeSize), kFileBlock), false, false};
    }
#endif
    // A device that is no terminal, such as the null device, takes a block of
    // any size at no cost: a large one saves hand-overs to the writer.
    if (S_ISCHR(st.st_mode) && ::isatty(STDOUT_FILENO) == 0)
        return {kFileBlock, false, true};
    return {kDefaultBlock, false, false};
}

// Straight to the descriptor: the block is already as large as a write
// should be, and stdio would only copy it.
WavSink wavStandardSink(WavStream stream)
{
    int fd = wavStdFd(stream);
    // A broken pipe (EPIPE), or a TCP reader that left with bytes unread
    // (ECONNRESET), is a reader that has gone; from a file or a device (a
    // FUSE file system may say EPIPE) it is a failed write.
    struct stat st;
    bool readerCanLeave = ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    auto write = [fd, readerCanLeave](const char* text, std::size_t size) -> WavAttemptResult {
        ssize_t done = ::write(fd, text, size);
        if (done > 0)
            return {static_cast<std::size_t>(done), WavAttempt::Done};
        if (done == 0)  // no progress and no reason: nothing to wait for
            return {0, WavAttempt::Failed};
        if (errno == EINTR)
            return {0, WavAttempt::Interrupted};
        if (errno == EAGAIN || errno == EWOULDBLOCK)  // a parent left it non-blocking
            return {0, WavAttempt::Busy};
        if ((errno == EPIPE || errno == ECONNRESET) && readerCanLeave)
            return {0, WavAttempt::ReaderGone};
        return {0, WavAttempt::Failed, errno};
    };
    auto wait = [fd] {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);  // any end of the wait shows in the next write
    };
    return {write, wait};
}

// After EINTR the descriptor is closed all the same (Linux) or in an unknown
// state: closing it again could close another.
int wavStandardOutputClose(WavWhy* why)
{
    if (::close(STDOUT_FILENO) == 0 || errno == EINTR)
        return 0;
    *why = wavWhyOf(errno);
    return -1;
}
