// SPDX-License-Identifier: MIT
// The platform layer on Windows: see platform.h. Names are UTF-16, opened
// with the wide calls; the standard streams are written through their handles,
// bypassing the C runtime's text mode; a console is written in UTF-16 whatever
// its code page; a file's identity is read with queries that need no access
// right beyond the handle itself.
#include "platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#include <winternl.h>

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
// The most that one ReadFile or WriteFile is offered: its count is 32 bits.
constexpr DWORD kMostWrite = DWORD{1} << 30;
// A message to a console goes in writes of 16 Ki characters at most, for the
// same heap.
constexpr std::size_t kConsoleChars = std::size_t{16} << 10;

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The C runtime keeps descriptors 1 and 2 for standard output and error.
HANDLE wavStdHandle(WavStream stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(stream == WavStream::Out ? 1 : 2));
}

// The name in a code page: `flags` and `fallback` as WideCharToMultiByte has them.
std::string wavNarrow(const wchar_t* wide, UINT codePage, DWORD flags, const char* fallback)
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
int wavHandleId(HANDLE handle, WavFileId* id)
{
    *id = {};
    FILE_ID_INFO info{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        id->volume = info.VolumeSerialNumber;
        std::memcpy(id->file, info.FileId.Identifier, sizeof id->file);
    } else {
        IO_STATUS_BLOCK io{};
        FILE_INTERNAL_INFORMATION index{};
        // The volume's label follows its serial number; room for a long one.
        alignas(FILE_FS_VOLUME_INFORMATION) unsigned char
            volume[sizeof(FILE_FS_VOLUME_INFORMATION) + 64 * sizeof(WCHAR)];
        auto* volumeInfo = reinterpret_cast<FILE_FS_VOLUME_INFORMATION*>(volume);
        if (!NT_SUCCESS(
                NtQueryInformationFile(handle, &io, &index, sizeof index, FileInternalInformation)))
            return -1;
        NTSTATUS got = NtQueryVolumeInformationFile(handle, &io, volumeInfo, sizeof volume,
                                                    FileFsVolumeInformation);
        // A label too long to fit (STATUS_BUFFER_OVERFLOW, a warning) still
        // leaves the serial number read.
        if (NT_SUCCESS(got) || static_cast<std::uint32_t>(got) == 0x80000005u)
            id->volume = volumeInfo->VolumeSerialNumber;
        id->file[0] = static_cast<std::uint64_t>(index.IndexNumber.QuadPart);
    }
    FILE_BASIC_INFO times{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
        id->times[0] = static_cast<std::uint64_t>(times.CreationTime.QuadPart);
        id->times[1] = static_cast<std::uint64_t>(times.ChangeTime.QuadPart);
        id->timed = true;
    }
    return 0;
}

// Whether the name is a device's, such as NUL, COM1 or \\.\pipe\x: Windows
// turns the names of devices, whatever folder they seem to be in, into paths
// in the device namespace, all of them short. A full path too long for the
// buffer is no such name, unless it was written in that namespace itself.
// (No allocation: a dump short of memory fails at its own buffers.)
bool wavIsDeviceName(const wchar_t* name)
{
    constexpr std::wstring_view kDevices = L"\\\\.\\";
    wchar_t full[MAX_PATH];
    DWORD size = GetFullPathNameW(name, MAX_PATH, full, nullptr);
    std::wstring_view path = size > 0 && size < MAX_PATH ? std::wstring_view(full, size) : name;
    return path.starts_with(kDevices);
}

}  // namespace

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

// The name is looked at before the open: a device is never opened, and a
// disk file's identity is read through an open for no access, which touches
// only its attributes. (Wine gives a Unix FIFO no attributes at all, and
// opening one, even for no access, would release its writer.) The file is
// then opened for reading with others free to read and write it, but not to
// delete it or rename it while it is open.
WavInput wavOpen(const WavName& fileName)
{
    WavInput input;
    if (wavIsDeviceName(fileName.path)) {
        input.why.reason = WavReason::NotRegular;
        return input;
    }
    DWORD attributes = GetFileAttributesW(fileName.path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        input.why = wavWhyOf(static_cast<int>(GetLastError()));
        return input;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        input.why.reason = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? WavReason::Folder
                                                                        : WavReason::NotRegular;
        return input;
    }
    HANDLE look =
        CreateFileW(fileName.path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (look != INVALID_HANDLE_VALUE) {
        bool disk = GetFileType(look) == FILE_TYPE_DISK;
        input.idKnown = disk && wavHandleId(look, &input.id) == 0;
        CloseHandle(look);
        if (!disk) {
            input.why.reason = WavReason::NotRegular;
            return input;
        }
    }
    HANDLE handle = CreateFileW(fileName.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        input.why = wavWhyOf(static_cast<int>(GetLastError()));
        return input;
    }
    WavFileId id{};
    if (GetFileType(handle) != FILE_TYPE_DISK || wavHandleId(handle, &id) != 0) {
        input.why = {GetFileType(handle) != FILE_TYPE_DISK ? WavReason::NotRegular
                                                           : WavReason::System,
                     static_cast<int>(GetLastError())};
        CloseHandle(handle);
        return input;
    }
    input.id = id;
    input.idKnown = true;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        input.why.reason = WavReason::NoMemory;  // the C runtime's table of descriptors is full
        CloseHandle(handle);
        return input;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        input.why.reason = WavReason::NoMemory;
        _close(fd);
    }
    input.file.reset(file);
    return input;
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

// A read at an offset moves the handle's own position too, which nothing
// else reads: the C runtime's stream is not read again.
std::size_t wavReadAt(std::FILE* file, std::int64_t position, unsigned char* buffer,
                      std::size_t size, int* error)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    std::size_t got = 0;
    while (got < size) {
        const std::uint64_t at = static_cast<std::uint64_t>(position) + got;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD part = static_cast<DWORD>(std::min<std::size_t>(size - got, kMostWrite));
        DWORD done = 0;
        if (!ReadFile(handle, buffer + got, part, &done, &where)) {
            if (GetLastError() != ERROR_HANDLE_EOF)
                *error = static_cast<int>(GetLastError());
            break;
        }
        if (done == 0)
            break;
        got += done;
    }
    return got;
}

// The open file is not shared for deletion, so its name can be neither
// deleted nor given to another file while it is open (nor can a folder on its
// path be renamed): the name leads to it still.
int wavNameLeadsTo(const WavName&, const WavInput&, WavFileId*, WavWhy*)
{
    return 0;
}

// One file ID on one volume. Where a side tells no volume (0: Wine's, for a
// handle it made from a Unix descriptor and for file systems such as tmpfs),
// the times tell: two files that share an ID on two such volumes were not
// made and changed in the same 100 ns. A side without times cannot tell, and
// counts as the same file: taking two files for one only refuses a dump,
// taking one for two could write into the input.
bool wavSameFile(const WavFileId& a, const WavFileId& b)
{
    if (a.file[0] != b.file[0] || a.file[1] != b.file[1])
        return false;
    if (a.volume != 0 && b.volume != 0)
        return a.volume == b.volume;
    if (!a.timed || !b.timed)
        return true;
    return a.times[0] == b.times[0] && a.times[1] == b.times[1];
}

bool wavStreamMayWriteInto(WavStream stream, const WavFileId& id)
{
    HANDLE handle = wavStdHandle(stream);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    WavFileId streamId{};
    return wavHandleId(handle, &streamId) != 0 || wavSameFile(streamId, id);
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

WavWhy wavWhyOf(int error)
{
    WavReason reason = WavReason::System;
    switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        reason = WavReason::NoSuchFile;
        break;
    case ERROR_DIRECTORY:
        reason = WavReason::NotADirectory;
        break;
    case ERROR_ACCESS_DENIED:
        reason = WavReason::Permission;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        reason = WavReason::InUse;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        reason = WavReason::NameTooLong;
        break;
    case ERROR_CANT_RESOLVE_FILENAME:
        reason = WavReason::TooManyLinks;
        break;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
        reason = WavReason::Io;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        reason = WavReason::DiskFull;
        break;
    case ERROR_FILE_TOO_LARGE:
        reason = WavReason::FileTooLarge;
        break;
    case kDiskQuotaExceeded:
        reason = WavReason::Quota;
        break;
    case ERROR_INVALID_HANDLE:  // a standard stream that the parent gave none
        reason = WavReason::OutputClosed;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        reason = WavReason::NoMemory;
        break;
    default:
        break;
    }
    return {reason, error};
}

// In the language asked for where the system has its words in it, then in
// English, then as a number, never in a third language; without the full
// stop and line end that they end with: the message puts its own.
std::string wavSystemText(int error, bool japanese)
{
    wchar_t* text = nullptr;
    DWORD size = 0;
    const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    const LANGID languages[] = {
        japanese ? LANGID{MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)} : english, english};
    for (LANGID language : languages) {
        size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                  FORMAT_MESSAGE_IGNORE_INSERTS,
                              nullptr, static_cast<DWORD>(error), language,
                              reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (size > 0)
            break;
    }
    std::wstring words = size > 0 ? std::wstring(text, size) : L"error " + std::to_wstring(error);
    LocalFree(text);
    while (!words.empty() &&
           std::wstring_view(L"\r\n .\u3002").find(words.back()) != std::wstring_view::npos)
        words.pop_back();
    return wavNarrow(words.c_str(), CP_UTF8, 0, nullptr);
}

bool wavIsTerminal(WavStream stream)
{
    DWORD mode = 0;
    return GetConsoleMode(wavStdHandle(stream), &mode) != 0;
}

// A process has one console at most.
bool wavSameTerminal()
{
    return wavIsTerminal(WavStream::Out) && wavIsTerminal(WavStream::Err);
}

// A console has no background jobs to keep out, but a selection in it (with
// QuickEdit, or Mark) holds every write until it ends: none is made then.
// Wine exports GetConsoleSelectionInfo as a stub that ends the process, and
// its console holds no write for a selection: there it is not asked.
bool wavTerminalTakesExtras()
{
    if (!wavIsTerminal(WavStream::Err))
        return false;
    using SelectionInfo = BOOL(WINAPI*)(CONSOLE_SELECTION_INFO*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") != nullptr)
        return true;
    auto selectionInfo = reinterpret_cast<SelectionInfo>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetConsoleSelectionInfo")));
    CONSOLE_SELECTION_INFO selection{};
    return selectionInfo == nullptr || !selectionInfo(&selection) ||
           (selection.dwFlags & CONSOLE_SELECTION_IN_PROGRESS) == 0;
}

// A line as wide as the console's buffer would wrap.
std::size_t wavTerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!wavIsTerminal(WavStream::Err) ||
        !GetConsoleScreenBufferInfo(wavStdHandle(WavStream::Err), &info) || info.dwSize.X <= 0)
        return 0;
    return static_cast<std::size_t>(info.dwSize.X);
}

std::size_t wavConsolePart(const wchar_t* text, std::size_t size, std::size_t most)
{
    std::size_t part = std::min(size, most);
    if (part < size && part > 1 && text[part - 1] >= 0xD800 && text[part - 1] < 0xDC00)
        --part;
    return part;
}

WavLanguageChoice wavLanguageChoice()
{
    return {PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja" : "en", ""};
}

namespace {

std::string wavWiden(std::string_view utf8)
{
    std::wstring wide;
    int bytes = static_cast<int>(utf8.size());
    int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    wide.resize(static_cast<std::size_t>(chars));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), chars);
    return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)};
}

}  // namespace

// A console takes UTF-16 whatever its code page, and a name shows as typed
// (UTF-8 from the wide command line). A backslash shows as it is: it
// separates a Windows path's names and is never part of one.
bool wavTerminalSetOpen(WavTerminalSet* set)
{
    set->encode = wavWiden;
    set->decode = wavDecodeUtf8;
    set->backslashDoubled = false;
    set->name = wavWiden;
    return true;
}

std::string wavTerminalAscii(std::string_view ascii)
{
    std::wstring text(ascii.begin(), ascii.end());
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
}

// A console takes UTF-16, whatever its code page, in parts.
void wavTerminalWrite(WavStream stream, std::string_view form)
{
    HANDLE console = wavStdHandle(stream);
    auto write = [console](const char* bytes, std::size_t size) -> WavAttemptResult {
        DWORD part = static_cast<DWORD>(
            wavConsolePart(reinterpret_cast<const wchar_t*>(bytes), size / 2, kConsoleChars));
        DWORD done = 0;
        if (part == 0 ||
            !WriteConsoleW(console, reinterpret_cast<const wchar_t*>(bytes), part, &done, nullptr))
            return {0, WavAttempt::Failed};
        // An over-count took the part (block_writer.h).
        done = std::min(done, part);
        return {std::size_t{done} * 2, done > 0 ? WavAttempt::Done : WavAttempt::Failed};
    };
    WavSink sink{write, [] {}};
    static_cast<void>(wavWriteAll(sink, form.data(), form.size()));
}
