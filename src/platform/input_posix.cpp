// SPDX-License-Identifier: MIT
// The input on POSIX systems: see input.h. Names are the argument's bytes;
// files open through descriptors checked before use.
#include "platform/input.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/posix_support.h"

namespace {

// A descriptor of what the name leads to, checked to be a regular file, as a
// stream for binary reading; closed, with why, where it is not one.
void wavOpened(WavInput& input, int fd)
{
    struct stat st;
    std::FILE* f = nullptr;
    if (::fstat(fd, &st) != 0) {
        input.why = wavWhyOf(errno);
    } else {
        input.id = wavIdOf(st);
        input.idKnown = true;
        if (!S_ISREG(st.st_mode)) {
            input.why.reason = S_ISDIR(st.st_mode) ? WavReason::Directory : WavReason::NotRegular;
        } else {
            // O_NONBLOCK only guarded the open; reads of the file must
            // block. (A regular file ignores the flag, so a failure here
            // changes nothing.)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            f = ::fdopen(fd, "rb");
            if (f == nullptr)
                input.why = wavWhyOf(errno);
        }
    }
    if (f == nullptr)
        ::close(fd);
    input.file.reset(f);
}

// Opens for reading, through an O_PATH descriptor, the file that the name
// leads to, if it is a regular file. Returns false, with nothing open, where
// that cannot be done here: no O_PATH, no /proc, or no descriptor to spare.
bool wavOpenThroughPath(const WavName& fileName, WavInput& input)
{
#ifdef O_PATH
    int path = ::open(fileName.path, O_PATH | O_CLOEXEC);
    if (path < 0 && (errno == EMFILE || errno == ENFILE))
        return false;  // stat needs no descriptor to find what it is
    if (path < 0) {
        input.why = wavWhyOf(errno);
        return true;
    }
    struct stat st;
    if (::fstat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        wavOpened(input, path);  // says what it is, and closes it
        return true;
    }
    // The descriptor's own file, whatever the name leads to by now. What
    // /proc shows is checked against the descriptor before and after the
    // open: a mount over /proc (a container, a mount namespace) may put a
    // FIFO or another file there, and that is never waited for or read.
    char proc[40];
    static_cast<void>(std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", path));
    struct stat shown;
    int fd = -1;
    if (::stat(proc, &shown) == 0 && wavSameFile(wavIdOf(shown), wavIdOf(st)) &&
        S_ISREG(shown.st_mode)) {
        fd = ::open(proc, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened;
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || !wavSameFile(wavIdOf(opened), wavIdOf(st)))) {
            ::close(fd);
            fd = -1;
        }
    }
    ::close(path);
    if (fd >= 0) {
        wavOpened(input, fd);
        return true;
    }
    // A /proc that fails in any way (missing, a file system of another kind
    // mounted over it, closed to this user) or shows something else is no
    // /proc: the name is looked at and opened as where there is none, which
    // says why the file itself cannot be opened, if it cannot.
#else
    static_cast<void>(fileName);
    static_cast<void>(input);
#endif
    return false;
}

}  // namespace

// The argument's bytes are in the terminal's character set already.
WavName wavNameFromArg(const char* arg)
{
    return {arg, arg, arg};
}

namespace {

// The file is read as a file: a pipe or a device cannot work. Where the name
// cannot be held while it is looked at, it is looked at with stat and then
// opened: the open does not block (a FIFO put in the file's place without a
// writer must not hang it) and takes no controlling terminal, and the
// descriptor is looked at again.
WavInput wavOpenLooked(const WavName& fileName)
{
    WavInput input;
    if (wavOpenThroughPath(fileName, input))
        return input;
    struct stat st;
    if (::stat(fileName.path, &st) != 0) {
        input.why = wavWhyOf(errno);
        return input;
    }
    input.id = wavIdOf(st);
    input.idKnown = true;
    if (!S_ISREG(st.st_mode)) {
        input.why.reason = S_ISDIR(st.st_mode) ? WavReason::Directory : WavReason::NotRegular;
        return input;
    }
    int fd = ::open(fileName.path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        input.why = wavWhyOf(errno);
        return input;
    }
    wavOpened(input, fd);
    return input;
}

}  // namespace

// A shell user reads "-" as standard input, which /dev/stdin is here.
WavInput wavOpen(const WavName& fileName)
{
    WavInput input = wavOpenLooked(fileName);
    if (input.why.reason == WavReason::NoSuchFile && std::string_view(fileName.path) == "-")
        input.why.reason = WavReason::NotStandardInput;
    return input;
}

// The open file keeps its identity (no new file takes its inode number while
// it is open), so the name's own tells whether it still leads there.
int wavNameLeadsTo(const WavName& fileName, const WavInput& input, WavFileId* named, WavWhy* why)
{
    struct stat st;
    if (::stat(fileName.path, &st) != 0) {
        *why = wavWhyOf(errno);
        return -1;
    }
    *named = wavIdOf(st);
    if (wavSameFile(*named, input.id))
        return 0;
    why->reason = WavReason::Replaced;
    return -1;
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

std::size_t wavReadAt(std::FILE* file, std::int64_t position, unsigned char* buffer,
                      std::size_t size, int* error)
{
    const int fd = ::fileno(file);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, buffer + got, size - got,
                            static_cast<off_t>(position) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            *error = errno;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool wavSameFile(const WavFileId& a, const WavFileId& b)
{
    return a.volume == b.volume && a.file[0] == b.file[0];
}
