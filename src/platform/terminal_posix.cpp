// SPDX-License-Identifier: MIT
// The terminal on POSIX systems: see terminal.h.
#include "platform/terminal.h"

#include <cstddef>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
// own, which Linux tells apart from the terminal it stands for (TIOCGDEV);
// elsewhere, and where that is not answered (some emulators), the device
// itself.
bool wavTerminalDevice(int fd, dev_t* device)
{
#ifdef TIOCGDEV
    unsigned int real = 0;
    if (::ioctl(fd, TIOCGDEV, &real) == 0) {
        *device = static_cast<dev_t>(real);
        return true;
    }
#endif
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    *device = st.st_rdev;
    return true;
}

}  // namespace

// Where the device of /dev/tty cannot be told, this process's controlling
// terminal is the one that answers tcgetpgrp under both names.
bool wavSameTerminal()
{
    dev_t out = 0;
    dev_t err = 0;
    if (!wavIsTerminal(WavStream::Out) || !wavIsTerminal(WavStream::Err) ||
        !wavTerminalDevice(STDOUT_FILENO, &out) || !wavTerminalDevice(STDERR_FILENO, &err))
        return false;
    return out == err || (::tcgetpgrp(STDOUT_FILENO) != -1 && ::tcgetpgrp(STDERR_FILENO) != -1);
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
