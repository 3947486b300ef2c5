// SPDX-License-Identifier: MIT
// The device stack on Linux: see device_stack.h.
#include "platform/device_stack.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A sysfs attribute's first line, without its line end; false where it
// cannot be read.
bool wavSysText(const std::string& file, std::string* text)
{
    std::FILE* f = std::fopen(file.c_str(), "re");
    if (f == nullptr)
        return false;
    text->clear();
    for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f))
        text->push_back(static_cast<char>(c));
    bool read = std::ferror(f) == 0;
    static_cast<void>(std::fclose(f));
    return read;
}

// A decimal attribute (a partition's start and size, a loop's offset).
bool wavSysNumber(const std::string& file, std::uint64_t* number)
{
    std::string text;
    if (!wavSysText(file, &text) || text.empty())
        return false;
    char* end = nullptr;
    *number = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0';
}

// The device number in a sysfs "dev" attribute ("MAJOR:MINOR").
bool wavSysDevice(const std::string& file, dev_t* device)
{
    std::string text;
    if (!wavSysText(file, &text))
        return false;
    char* end = nullptr;
    unsigned long major = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ':')
        return false;
    const char* minorText = end + 1;
    unsigned long minor = std::strtoul(minorText, &end, 10);
    if (end == minorText || *end != '\0')
        return false;
    *device = makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
    return true;
}

std::string wavSysDir(const WavStackSystem& system, dev_t device)
{
    return system.sysfs + "/dev/block/" + std::to_string(major(device)) + ":" +
           std::to_string(minor(device));
}

bool wavExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

std::uint64_t wavPlus(std::uint64_t a, std::uint64_t b)
{
    return b > kWavToTheEnd - a ? kWavToTheEnd : a + b;
}

// A resolution in progress: the stack so far; whether the file systems under
// a backing file count (for the input: a raw write to them may land in the
// file; an output writes through the file instead); and the devices being
// resolved, a guard against a cycle.
struct WavWalk {
    const WavStackSystem& system;
    bool underFiles;
    WavStack stack;
    std::vector<dev_t> path;
};

void wavAddDevice(WavWalk& walk, dev_t device, std::uint64_t start, std::uint64_t end);

void wavAddFile(WavWalk& walk, dev_t device, ino_t inode, std::uint64_t start, std::uint64_t end)
{
    walk.stack.extents.push_back({true, device, inode, start, end});
    if (walk.underFiles)
        wavAddDevice(walk, device, 0, kWavToTheEnd);
}

// A partition: its range of its whole disk, in 512-byte sectors.
void wavAddPartition(WavWalk& walk, const std::string& dir, std::uint64_t start, std::uint64_t end)
{
    std::uint64_t first = 0;
    std::uint64_t size = 0;
    dev_t disk = 0;
    if (!wavSysNumber(dir + "/start", &first) || !wavSysNumber(dir + "/size", &size) ||
        !wavSysDevice(dir + "/../dev", &disk)) {
        walk.stack.unknown = true;
        return;
    }
    first *= 512;
    size *= 512;
    wavAddDevice(walk, disk, wavPlus(first, std::min(start, size)),
                 wavPlus(first, std::min(end, size)));
}

// A loop device: its range of what backs it, a device node as the device it
// stands for. The backing's name is trusted only where it still names the
// file that the loop driver holds; otherwise (deleted, renamed) the driver's
// device and inode identify it.
void wavAddLoop(WavWalk& walk, dev_t device, const std::string& dir, std::uint64_t start,
                std::uint64_t end)
{
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    if (!wavSysNumber(dir + "/loop/offset", &offset))
        offset = 0;
    if (!wavSysNumber(dir + "/loop/sizelimit", &limit))
        limit = 0;
    if (limit > 0)
        end = std::min(end, limit);
    start = std::min(start, end);
    const std::uint64_t from = wavPlus(offset, start);
    const std::uint64_t to = wavPlus(offset, end);  // to the end stays to the end
    dev_t heldDevice = 0;
    ino_t heldInode = 0;
    const bool held = walk.system.loopBacking(device, &heldDevice, &heldInode);
    std::string name;
    struct stat st {};
    if (wavSysText(dir + "/loop/backing_file", &name) && walk.system.stat(name, &st) == 0 &&
        (!held || (st.st_dev == heldDevice && st.st_ino == heldInode))) {
        if (S_ISBLK(st.st_mode))
            wavAddDevice(walk, st.st_rdev, from, to);
        else
            wavAddFile(walk, st.st_dev, st.st_ino, from, to);
    } else if (held) {
        wavAddFile(walk, heldDevice, heldInode, from, to);
    } else {
        walk.stack.unknown = true;
    }
}

// The range [start, end) of a block device, and what the device is built on,
// as far as sysfs shows it. A device that sysfs does not list has no stack.
void wavAddDevice(WavWalk& walk, dev_t device, std::uint64_t start, std::uint64_t end)
{
    walk.stack.extents.push_back({false, device, 0, start, end});
    if (std::find(walk.path.begin(), walk.path.end(), device) != walk.path.end())
        return;  // a cycle: no real stack has one
    const std::string dir = wavSysDir(walk.system, device);
    if (!wavExists(dir))
        return;
    walk.path.push_back(device);
    if (wavExists(dir + "/partition"))
        wavAddPartition(walk, dir, start, end);
    // Members, whole: where a device-mapper or md device puts a range is not
    // in sysfs.
    if (DIR* members = ::opendir((dir + "/slaves").c_str()); members != nullptr) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): a directory stream of its own
        while (const dirent* member = ::readdir(members)) {
            dev_t next = 0;
            if (member->d_name[0] == '.')
                continue;
            if (wavSysDevice(dir + "/slaves/" + member->d_name + "/dev", &next))
                wavAddDevice(walk, next, 0, kWavToTheEnd);
            else
                walk.stack.unknown = true;
        }
        static_cast<void>(::closedir(members));
    }
    if (wavExists(dir + "/loop"))
        wavAddLoop(walk, device, dir, start, end);
    walk.path.pop_back();
}

// The loop driver's own record of a loop device's backing, through the
// device's node, which sysfs names (DEVNAME) and which must be that device.
bool wavLoopBacking(dev_t loop, dev_t* device, ino_t* inode)
{
    const std::string sys = "/sys/dev/block/" + std::to_string(major(loop)) + ":" +
                            std::to_string(minor(loop)) + "/uevent";
    std::FILE* uevent = std::fopen(sys.c_str(), "re");
    if (uevent == nullptr)
        return false;
    std::string name;
    char line[256];
    while (std::fgets(line, sizeof line, uevent) != nullptr) {
        std::string text(line);
        if (text.starts_with("DEVNAME=")) {
            name = "/dev/" + text.substr(8, text.find('\n') - 8);
            break;
        }
    }
    static_cast<void>(std::fclose(uevent));
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISBLK(st.st_mode) ||
        st.st_rdev != loop)
        return false;
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    loop_info64 info{};
    bool got = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
    static_cast<void>(::close(fd));
    *device = static_cast<dev_t>(info.lo_device);
    *inode = static_cast<ino_t>(info.lo_inode);
    return got;
}

bool wavOverlap(const WavExtent& a, const WavExtent& b)
{
    return a.file == b.file && a.device == b.device && (!a.file || a.inode == b.inode) &&
           a.start < b.end && b.start < a.end;
}

}  // namespace

WavStackSystem wavStackSystem()
{
    return {"/sys",
            [](const std::string& path, struct stat* st) { return ::stat(path.c_str(), st); },
            wavLoopBacking};
}

WavStack wavInputStack(const WavStackSystem& system, dev_t device, ino_t inode)
{
    WavWalk walk{system, true, {}, {}};
    wavAddFile(walk, device, inode, 0, kWavToTheEnd);
    return walk.stack;
}

WavStack wavOutputStack(const WavStackSystem& system, const struct stat& output)
{
    WavWalk walk{system, false, {}, {}};
    if (S_ISBLK(output.st_mode))
        wavAddDevice(walk, output.st_rdev, 0, kWavToTheEnd);
    else
        wavAddFile(walk, output.st_dev, output.st_ino, 0, kWavToTheEnd);
    return walk.stack;
}

bool wavStacksOverlap(const WavStack& input, const WavStack& output)
{
    const bool device = !output.extents.empty() && !output.extents.front().file;
    if (device && (input.unknown || output.unknown))
        return true;
    for (const WavExtent& a : input.extents)
        for (const WavExtent& b : output.extents)
            if (wavOverlap(a, b))
                return true;
    return false;
}
