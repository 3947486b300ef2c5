// SPDX-License-Identifier: MIT
// The device stack on Linux: what the running system's drivers answer (the
// loop driver, btrfs, the device-mapper), through their ioctls. The walk
// that asks them is device_stack_linux.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/dm-ioctl.h>
#include <linux/loop.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/device_stack.h"

namespace {

// The loop driver's own record of a loop device's backing, through the
// device's node, which must be that device.
bool wavLoopBacking(const std::string& node, dev_t loop, WavLoopHeld* held)
{
    struct stat st {};
    if (node.empty() || ::stat(node.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) ||
        st.st_rdev != loop)
        return false;
    int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    loop_info64 info{};
    bool got = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
    static_cast<void>(::close(fd));
    held->device = static_cast<dev_t>(info.lo_device);
    held->inode = static_cast<ino_t>(info.lo_inode);
    held->rdevice = static_cast<dev_t>(info.lo_rdevice);
    return got;
}

// The btrfs that the regular file at `path` lies on, where it is still the
// file (`device`, `inode`) that the path led to. The path is held (O_PATH)
// while it is looked at, and opened for the driver only through that hold:
// a FIFO put in its place is never opened.
std::string wavBtrfsOfPath(const std::string& path, dev_t device, ino_t inode)
{
    int held = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (held < 0)
        return "";
    std::string fsid;
    struct stat st {};
    struct statfs fs {};
    if (::fstat(held, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device &&
        st.st_ino == inode && ::fstatfs(held, &fs) == 0 &&
        static_cast<unsigned long>(fs.f_type) == BTRFS_SUPER_MAGIC) {
        const std::string proc = "/proc/self/fd/" + std::to_string(held);
        struct stat shown {};
        if (::stat(proc.c_str(), &shown) == 0 && S_ISREG(shown.st_mode) && shown.st_dev == device &&
            shown.st_ino == inode) {
            int fd = ::open(proc.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode)
                fsid = wavBtrfsFsid(fd);
            if (fd >= 0)
                static_cast<void>(::close(fd));
        }
    }
    static_cast<void>(::close(held));
    return fsid;
}

// A device-mapper device's table (DM_TABLE_STATUS), as root.
bool wavDmTable(dev_t device, std::vector<WavDmTarget>* table)
{
    int control = ::open("/dev/mapper/control", O_RDWR | O_CLOEXEC);
    if (control < 0)
        return false;
    bool got = false;
    for (std::size_t size = 16 << 10; size <= (std::size_t{1} << 24) && !got; size *= 4) {
        std::unique_ptr<std::uint64_t[]> buffer(new (std::nothrow) std::uint64_t[size / 8]());
        if (!buffer)
            break;
        auto* io = reinterpret_cast<dm_ioctl*>(buffer.get());
        io->version[0] = DM_VERSION_MAJOR;
        io->data_size = static_cast<std::uint32_t>(size);
        io->data_start = sizeof(dm_ioctl);
        io->dev = static_cast<std::uint64_t>(device);
        io->flags = DM_STATUS_TABLE_FLAG;
        if (::ioctl(control, DM_TABLE_STATUS, io) != 0)
            break;
        if ((io->flags & DM_BUFFER_FULL_FLAG) != 0)
            continue;
        // Each target, then its parameters; `next` counts from the first.
        const char* bytes = reinterpret_cast<const char*>(io);
        std::size_t at = io->data_start;
        table->clear();
        got = true;
        for (std::uint32_t i = 0; i < io->target_count && got; ++i) {
            dm_target_spec target{};
            got = at + sizeof target < size;
            if (!got)
                break;
            std::memcpy(&target, bytes + at, sizeof target);
            const char* parameters = bytes + at + sizeof target;
            table->push_back(
                {target.sector_start, target.length,
                 std::string(target.target_type,
                             strnlen(target.target_type, sizeof target.target_type)),
                 std::string(parameters, strnlen(parameters, size - at - sizeof target))});
            at = io->data_start + std::size_t{target.next};
        }
    }
    static_cast<void>(::close(control));
    return got;
}

}  // namespace

WavStackSystem wavStackSystem()
{
    return {"/sys",
            "/proc",
            [](const std::string& path, struct stat* st) { return ::stat(path.c_str(), st); },
            wavLoopBacking,
            wavBtrfsOfPath,
            wavDmTable};
}

std::string wavBtrfsFsid(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0 || static_cast<unsigned long>(fs.f_type) != BTRFS_SUPER_MAGIC)
        return "";
    btrfs_ioctl_fs_info_args info{};
    if (::ioctl(fd, BTRFS_IOC_FS_INFO, &info) != 0)
        return "";
    // As sysfs names the file system's folder: the UUID, in lower case.
    char text[40];
    const unsigned char* u = info.fsid;
    static_cast<void>(std::snprintf(
        text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
        u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13],
        u[14], u[15]));
    return text;
}
