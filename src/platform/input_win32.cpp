// SPDX-License-Identifier: MIT
// The input on Windows: see input.h. Names are UTF-16, opened with the wide
// calls; a file's identity is read with queries that need no access right
// beyond the handle itself.
#include "platform/input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#include <winternl.h>

#include "platform/errors.h"
#include "platform/win32_support.h"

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

namespace {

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
