// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems: see platform.h. Names are the
// argument's bytes; files open through descriptors checked before use; the
// standard streams are written through their descriptors.
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/loop.h>
#include <sys/sysmacros.h>
#endif

namespace {

// Into a file or onto a disk, large writes cost the least; 1 MiB of text
// keeps the buffers small.
constexpr std::size_t kFileBlock = std::size_t{1} << 20;
// Anything else, and a pipe whose size the system does not tell: a block
// that fits the usual 64 KiB pipe buffer.
constexpr std::size_t kDefaultBlock = std::size_t{64} << 10;

int wavStdFd(WavStream stream)
{
    return stream == WavStream::Out ? STDOUT_FILENO : STDERR_FILENO;
}

WavFileId wavIdOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev),
            {static_cast<std::uint64_t>(st.st_ino), 0},
            {},
            false};
}

// The reasons that the tool words itself.
WavReason wavReasonOf(int error)
{
    switch (error) {
    case ENOENT:
        return WavReason::NoSuchFile;
    case ENOTDIR:
        return WavReason::NotADirectory;
    case EACCES:
    case EPERM:
        return WavReason::Permission;
    case EISDIR:
        return WavReason::Directory;
    case ENAMETOOLONG:
        return WavReason::NameTooLong;
    case ELOOP:
        return WavReason::TooManyLinks;
    case EIO:
        return WavReason::Io;
    case ENOSPC:
        return WavReason::DiskFull;
    case EFBIG:
        return WavReason::FileTooLarge;
    case EDQUOT:
        return WavReason::Quota;
    case EBADF:  // a standard stream that the parent closed
        return WavReason::OutputClosed;
    case ENOMEM:
        return WavReason::NoMemory;
    default:
        return WavReason::System;
    }
}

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
    int error = ENOENT;
    if (::stat(proc, &shown) != 0) {
        error = errno;
    } else if (wavSameFile(wavIdOf(shown), wavIdOf(st)) && S_ISREG(shown.st_mode)) {
        fd = ::open(proc, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        error = errno;
        struct stat opened;
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || !wavSameFile(wavIdOf(opened), wavIdOf(st)))) {
            ::close(fd);
            fd = -1;
            error = ENOENT;
        }
    }
    ::close(path);
    if (fd >= 0) {
        wavOpened(input, fd);
        return true;
    }
    // A /proc that is missing or shows something else is no /proc: the name
    // is looked at and opened as where there is none.
    if (error != ENOENT && error != EMFILE && error != ENFILE) {
        input.id = wavIdOf(st);
        input.idKnown = true;
        input.why = wavWhyOf(error);
        return true;
    }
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

#ifdef __linux__
// A file system's block device may be built on others: a partition on its
// whole disk, a device-mapper or md device on its members, a loop device on
// a file, which lies in a file system of its own. sysfs tells each step.
// How deep a stack is followed: far deeper than any real one.
constexpr int kStackDepth = 16;

// The device number in a sysfs "dev" file ("MAJOR:MINOR").
bool wavSysDevice(const std::string& file, dev_t* device)
{
    std::FILE* f = std::fopen(file.c_str(), "re");
    if (f == nullptr)
        return false;
    char text[32] = {};
    bool read = std::fgets(text, sizeof text, f) != nullptr;
    static_cast<void>(std::fclose(f));
    char* end = nullptr;
    unsigned long major = std::strtoul(text, &end, 10);
    if (!read || end == text || *end != ':')
        return false;
    const char* minorText = end + 1;
    unsigned long minor = std::strtoul(minorText, &end, 10);
    if (end == minorText)
        return false;
    *device = makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
    return true;
}

// What a write to standard output lands in: the block device it is, or the
// regular file it is; and a loop device's backing file.
struct WavTarget {
    bool block;
    dev_t device;  // a block device's number
    bool file;
    WavFileId id;  // a regular file, or the file behind a loop device
};

// Whether `target` is the block device `device` or anything it is built on,
// as far as sysfs tells: its whole disk, its members, a loop device's
// backing file and what holds that, each in turn.
bool wavStackHolds(dev_t device, const WavTarget& target, int depth)
{
    if (target.block && target.device == device)
        return true;
    if (depth == 0)
        return false;
    const std::string sys =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    dev_t next = 0;
    if (::access((sys + "/partition").c_str(), F_OK) == 0 && wavSysDevice(sys + "/../dev", &next) &&
        wavStackHolds(next, target, depth - 1))
        return true;
    if (DIR* members = ::opendir((sys + "/slaves").c_str()); members != nullptr) {
        bool held = false;
        // NOLINTNEXTLINE(concurrency-mt-unsafe): a directory stream of its own
        while (const dirent* member = ::readdir(members)) {
            if (member->d_name[0] != '.' &&
                wavSysDevice(sys + "/slaves/" + member->d_name + "/dev", &next) &&
                wavStackHolds(next, target, depth - 1)) {
                held = true;
                break;
            }
        }
        static_cast<void>(::closedir(members));
        if (held)
            return true;
    }
    std::FILE* loop = std::fopen((sys + "/loop/backing_file").c_str(), "re");
    if (loop == nullptr)
        return false;
    std::string backing;
    for (int c = std::fgetc(loop); c != EOF && c != '\n'; c = std::fgetc(loop))
        backing += static_cast<char>(c);
    static_cast<void>(std::fclose(loop));
    struct stat st;
    if (::stat(backing.c_str(), &st) != 0)
        return false;
    if (target.file && wavSameFile(wavIdOf(st), target.id))
        return true;
    return wavStackHolds(st.st_dev, target, depth - 1);
}
#endif

// fstat reads any open descriptor; a closed stream writes nowhere. A block
// device writes under the file system it holds, and under every file system
// built on it; a loop device writes into the file behind it.
bool wavStreamMayWriteInto(WavStream stream, const WavFileId& id)
{
    int fd = wavStdFd(stream);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (S_ISREG(st.st_mode) && wavSameFile(wavIdOf(st), id))
        return true;
    if (S_ISBLK(st.st_mode) && st.st_rdev == id.volume)
        return true;
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
        return false;
    WavTarget target{S_ISBLK(st.st_mode), st.st_rdev, S_ISREG(st.st_mode), wavIdOf(st)};
#ifdef LOOP_GET_STATUS64
    loop_info64 loop{};
    if (target.block && ::ioctl(fd, LOOP_GET_STATUS64, &loop) == 0) {
        target.file = true;
        target.id = {loop.lo_device, {loop.lo_inode, 0}, {}, false};
        if (wavSameFile(target.id, id))
            return true;
    }
#endif
#ifdef __linux__
    return wavStackHolds(static_cast<dev_t>(id.volume), target, kStackDepth);
#else
    return false;
#endif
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

WavWhy wavWhyOf(int error)
{
    return {wavReasonOf(error), error};
}

// The process stays in the C locale, whose words are the C library's
// English; a locale object of its own would carry its translations, which
// follow LANGUAGE, whatever language that names.
std::string wavSystemText(int error, bool)
{
    return std::generic_category().message(error);
}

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

// tcgetpgrp answers only for this process's controlling terminal. A paused
// terminal (Ctrl-S), or one whose buffer is full, polls as not writable.
bool wavTerminalTakesExtras()
{
    if (!wavIsTerminal(WavStream::Err) || ::tcgetpgrp(STDERR_FILENO) != ::getpgrp())
        return false;
    pollfd p{STDERR_FILENO, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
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

namespace {

// The first of the variables that is set and not empty, or null: how the C
// library finds the locale of a category.
const char* wavFirstSet(std::initializer_list<const char*> variables)
{
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): none is set
        if (value != nullptr && *value != '\0')
            return value;
    }
    return nullptr;
}

bool wavSameSet(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The character set that a person's terminal reads, as the C library would
// take it: from the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty. A name whose character set is UTF-8 is taken at its word, whether or
// not that locale is installed here; any other must be an installed locale,
// whose own character set is asked for without touching the process's locale.
// Empty for C, POSIX, ASCII and an unknown locale.
std::string wavTerminalCodeset()
{
    const char* value = wavFirstSet({"LC_ALL", "LC_CTYPE", "LANG"});
    if (value == nullptr)
        return {};
    // language_TERRITORY.set@modifier, or the set alone.
    std::string_view set(value);
    if (std::size_t dot = set.find('.'); dot != std::string_view::npos)
        set.remove_prefix(dot + 1);
    set = set.substr(0, set.find('@'));
    if (wavSameSet(set, "UTF-8") || wavSameSet(set, "utf8"))
        return "UTF-8";
    locale_t locale = ::newlocale(LC_CTYPE_MASK, value, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return {};
    std::string codeset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return codeset == "ANSI_X3.4-1968" ? std::string() : codeset;
}

// A conversion by iconv(3), closed when the last of its users goes.
using Converter = std::shared_ptr<std::remove_pointer_t<iconv_t>>;

Converter wavConverter(const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's own way to fail
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return {cd, ::iconv_close};
}

// UTF-8 text in the terminal's character set, '?' for what it lacks; the
// converter is left in its initial state, so that a name's bytes may follow.
std::string wavConvert(std::string_view utf8, iconv_t cd)
{
    std::string out;
    std::string in(utf8);
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char buffer[256];
    for (;;) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        std::size_t done = fromLeft > 0 ? ::iconv(cd, &from, &fromLeft, &to, &toLeft)
                                        : ::iconv(cd, nullptr, nullptr, &to, &toLeft);
        int error = errno;
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done != static_cast<std::size_t>(-1) && fromLeft == 0 && to == buffer)
            return out;
        if (done == static_cast<std::size_t>(-1) && error != E2BIG) {
            // A character that the set lacks (or a cut one): '?' for it.
            out += '?';
            do {
                ++from;
                --fromLeft;
            } while (fromLeft > 0 && (static_cast<unsigned char>(*from) & 0xC0) == 0x80);
        }
    }
}

// The character at the start of a name's bytes, decoded by iconv to a 32-bit
// code point in an order fixed here, whatever the machine's own. A character
// is at most 16 bytes long, shift sequences included.
WavDecoded wavDecodeWith(iconv_t decode, std::string_view bytes)
{
    for (std::size_t n = 1; n <= bytes.size() && n <= 16; ++n) {
        ::iconv(decode, nullptr, nullptr, nullptr, nullptr);
        std::string in(bytes.substr(0, n));
        char* from = in.data();
        std::size_t fromLeft = n;
        unsigned char point[4] = {};
        char* to = reinterpret_cast<char*>(point);
        std::size_t toLeft = sizeof point;
        if (::iconv(decode, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1))
            return {n, toLeft == 0,
                    static_cast<char32_t>(point[0]) << 24 | static_cast<char32_t>(point[1]) << 16 |
                        static_cast<char32_t>(point[2]) << 8 | point[3]};
        if (errno != EINVAL)  // not the start of a longer character
            break;
    }
    return {0, false, 0};
}

}  // namespace

WavLanguageChoice wavLanguageChoice()
{
    const char* messages = wavFirstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
    const char* list = std::getenv("LANGUAGE");  // NOLINT(concurrency-mt-unsafe): none is set
    return {messages != nullptr ? messages : "C", list != nullptr ? list : ""};
}

// The locale's variables are read, and the converters opened, only when a
// text goes to a terminal, and only for that text. Both ways must open:
// a name is decoded as well as the text encoded.
bool wavTerminalSetOpen(WavTerminalSet* set)
{
    std::string codeset = wavTerminalCodeset();
    if (codeset.empty())
        return false;
    Converter encode = wavConverter(codeset.c_str(), "UTF-8");
    Converter decode = wavConverter("UTF-32BE", codeset.c_str());
    if (!encode || !decode)
        return false;
    set->encode = [encode](std::string_view utf8) { return wavConvert(utf8, encode.get()); };
    set->decode = [decode](std::string_view bytes) { return wavDecodeWith(decode.get(), bytes); };
    set->backslashDoubled = true;
    set->name = [](std::string_view shown) { return std::string(shown); };
    return true;
}

std::string wavTerminalAscii(std::string_view ascii)
{
    return std::string(ascii);
}
