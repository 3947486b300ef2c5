// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems: see platform.h. Names are the
// argument's bytes; files open through descriptors checked before use; the
// standard streams are written through their descriptors; a terminal is
// shown messages in the character set that the locale's variables name,
// converted with iconv(3), without touching the process's own locale.
#include "platform.h"

#include "shown_name.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/loop.h>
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

// A conversion by iconv(3), closed when it goes; empty if the C library has
// none between the two sets.
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, int (*)(iconv_t)>;

Converter wavConverter(const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's own way to fail
    return {cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd, ::iconv_close};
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
// Empty for C, POSIX, ASCII and an unknown locale: those keep the Shift_JIS
// bytes.
std::string wavTerminalCodeset()
{
    const char* value = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): no thread sets any
        if (value != nullptr && *value != '\0')
            break;
        value = nullptr;
    }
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

// UTF-8 text in the terminal's character set, '?' for what it lacks; the
// converter is left in its initial state, so that a name's bytes may follow.
void wavConvert(std::string& out, std::string_view utf8, iconv_t cd)
{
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
            return;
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

// The name's bytes as the terminal shows them (shown_name.h), decoded a
// character at a time, to 32-bit code points in an order fixed here, whatever
// the machine's own; a byte that starts no character of the set shows in
// octal, and so does a shift sequence of a stateful set, which is no
// character but changes how the terminal reads what follows.
std::string wavEscapedName(std::string_view name, iconv_t decode)
{
    std::string out;
    std::size_t at = 0;
    while (at < name.size()) {
        std::size_t length = 0;
        bool character = false;
        char32_t c = 0;
        for (std::size_t n = 1; n <= name.size() - at && n <= 16; ++n) {
            ::iconv(decode, nullptr, nullptr, nullptr, nullptr);
            std::string in(name.substr(at, n));
            char* from = in.data();
            std::size_t fromLeft = n;
            unsigned char point[4] = {};
            char* to = reinterpret_cast<char*>(point);
            std::size_t toLeft = sizeof point;
            if (::iconv(decode, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) {
                length = n;
                character = toLeft == 0;
                c = static_cast<char32_t>(point[0]) << 24 | static_cast<char32_t>(point[1]) << 16 |
                    static_cast<char32_t>(point[2]) << 8 | point[3];
                break;
            }
            if (errno != EINVAL)  // not the start of a longer character
                break;
        }
        std::string_view bytes = name.substr(at, std::max<std::size_t>(length, 1));
        if (character)
            wavAppendShown(out, c, bytes);
        else
            wavEscapeBytes(out, bytes);
        at += bytes.size();
    }
    return out;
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

// The file is read twice, so a pipe or a device cannot work. The name is
// looked at before the open, so that nothing but a regular file is opened,
// and the open descriptor again, since the name may lead elsewhere by then:
// the open does not block (a FIFO put in the file's place without a writer
// must not hang it) and takes no controlling terminal.
WavInput wavOpen(const WavName& fileName)
{
    WavInput input;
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
    // The name may lead elsewhere since it was looked at: the descriptor's
    // own file is the one that counts.
    std::FILE* f = nullptr;
    if (::fstat(fd, &st) != 0) {
        input.why = wavWhyOf(errno);
    } else {
        input.id = wavIdOf(st);
        if (!S_ISREG(st.st_mode)) {
            input.why.reason = WavReason::NotRegular;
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
    return input;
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

int wavFileIdOf(std::FILE* file, WavFileId* id)
{
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0)
        return -1;
    *id = wavIdOf(st);
    return 0;
}

bool wavSameFile(const WavFileId& a, const WavFileId& b)
{
    return a.volume == b.volume && a.file[0] == b.file[0];
}

// fstat reads any open descriptor; a closed stream writes nowhere. A loop
// device writes into the file behind it.
bool wavStreamMayWriteInto(WavStream stream, const WavFileId& id)
{
    int fd = wavStdFd(stream);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return wavSameFile(wavIdOf(st), id);
#ifdef LOOP_GET_STATUS64
    loop_info64 loop{};
    if (S_ISBLK(st.st_mode) && ::ioctl(fd, LOOP_GET_STATUS64, &loop) == 0)
        return loop.lo_device == id.volume && loop.lo_inode == id.file[0];
#endif
    return false;
}

WavOutput wavStandardOutput()
{
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0)
        return {kDefaultBlock, false};
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))
        return {kFileBlock, true};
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
            return {std::min(static_cast<std::size_t>(pipeSize), kFileBlock), false};
    }
#endif
    // A device that is no terminal, such as the null device, takes a block of
    // any size at no cost: a large one saves hand-overs to the writer.
    if (S_ISCHR(st.st_mode) && ::isatty(STDOUT_FILENO) == 0)
        return {kFileBlock, false};
    return {kDefaultBlock, false};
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

// In the C locale, which the tool never leaves: the C library's English.
std::string wavSystemText(int error)
{
    return std::generic_category().message(error);
}

bool wavIsTerminal(WavStream stream)
{
    return ::isatty(wavStdFd(stream)) != 0;
}

bool wavSameTerminal()
{
    struct stat out;
    struct stat err;
    return wavIsTerminal(WavStream::Out) && wavIsTerminal(WavStream::Err) &&
           ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           out.st_rdev == err.st_rdev;
}

std::size_t wavProgressColumns()
{
    const char* term = std::getenv("TERM");  // NOLINT(concurrency-mt-unsafe): no thread sets any
    if (!wavIsTerminal(WavStream::Err) || (term != nullptr && std::string_view(term) == "dumb"))
        return 0;
    winsize size{};
    // A terminal that does not tell its size is taken to have the usual 80.
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// Only when a message goes to a terminal, and only for that message, are the
// locale's variables read and the converters opened.
bool wavShowText(WavStream stream, std::string_view before, std::string_view typed,
                 std::string_view after)
{
    std::string codeset = wavTerminalCodeset();
    if (codeset.empty())
        return false;
    Converter encode = wavConverter(codeset.c_str(), "UTF-8");
    Converter decode = wavConverter("UTF-32BE", codeset.c_str());
    if (!encode || !decode)  // a set that iconv cannot write or read
        return false;
    std::string text;
    wavConvert(text, before, encode.get());
    text += wavEscapedName(typed, decode.get());
    wavConvert(text, after, encode.get());
    static_cast<void>(wavWriteAll(wavStandardSink(stream), text.data(), text.size()));
    return true;
}
