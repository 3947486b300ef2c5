// SPDX-License-Identifier: MIT
// The terminal on POSIX systems: see terminal.h.
#include "platform/terminal.h"

#include <cstddef>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include "block_writer.h"
#include "platform/posix_support.h"

bool wavIsTerminal(WavStream stream)
{
    return ::isatty(wavStdFd(stream)) != 0;
}

namespace {

// The terminal device a descriptor leads to: /dev/tty is a device of its
// own, which Linux tells apart from the terminal it stands for (TIOCGDEV).
// Where that is not answered (some emulators), the device itself; for
// /dev/tty then, 0: its terminal is not known.
dev_t wavTerminalDevice(int fd)
{
#ifdef TIOCGDEV
    unsigned int real = 0;
    if (::ioctl(fd, TIOCGDEV, &real) == 0)
        return static_cast<dev_t>(real);
#endif
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_rdev == makedev(5, 0))
        return 0;
    return st.st_rdev;
}

}  // namespace

// A /dev/tty whose terminal cannot be told is the terminal of the session it
// was opened in, the person's, where standard error is shown too: one
// message there is enough.
bool wavSameTerminal()
{
    if (!wavIsTerminal(WavStream::Out) || !wavIsTerminal(WavStream::Err))
        return false;
    const dev_t out = wavTerminalDevice(STDOUT_FILENO);
    const dev_t err = wavTerminalDevice(STDERR_FILENO);
    return out == 0 || err == 0 || out == err;
}

// tcgetpgrp answers only for this process's controlling terminal, which
// /dev/tty then opens: a descriptor of its own, whose O_NONBLOCK leaves
// standard error's flags (shared with the shell) alone. A paused terminal
// (Ctrl-S), or one whose buffer is full, then takes nothing, at once.
std::size_t wavTerminalShowNow(std::string_view form)
{
    if (!wavIsTerminal(WavStream::Err) || ::tcgetpgrp(STDERR_FILENO) != ::getpgrp())
        return 0;
    int tty = ::open("/dev/tty", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return 0;
    ssize_t done = ::write(tty, form.data(), form.size());
    static_cast<void>(::close(tty));
    return done > 0 ? static_cast<std::size_t>(done) : 0;
}

std::size_t wavTerminalColumns()
{
    const char* term = std::getenv("TERM");  // NOLINT(concurrency-mt-unsafe): no thread sets any
    if (!wavIsTerminal(WavStream::Err) || (term != nullptr && std::string_view(term) == "dumb"))
        return 0;
    winsize size{};
    // A terminal that does not tell its size is taken to have the usual 80.
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

void wavTerminalWrite(WavStream stream, std::string_view form)
{
    static_cast<void>(wavWriteAll(wavStandardSink(stream), form.data(), form.size()));
}
