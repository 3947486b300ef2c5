// SPDX-License-Identifier: MIT
// The system's errors on POSIX systems: see errors.h.
#include "platform/errors.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace {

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
