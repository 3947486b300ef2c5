// SPDX-License-Identifier: MIT
// The system's errors on Windows: see errors.h.
#include "platform/errors.h"

#include <string>
#include <string_view>

#include <windows.h>

#include "platform/win32_support.h"

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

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
