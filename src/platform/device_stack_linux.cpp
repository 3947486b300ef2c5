// SPDX-License-Identifier: MIT
// The device stack on Linux: see device_stack.h.
#include "platform/device_stack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The whole of a sysfs or proc file; false where it cannot be read.
bool wavFileText(const std::string& file, std::string* text)
{
    std::FILE* f = std::fopen(file.c_str(), "re");
    if (f == nullptr)
        return false;
    text->clear();
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;)
        text->append(block, got);
    bool read = std::ferror(f) == 0;
    static_cast<void>(std::fclose(f));
    return read;
}

// The fields of a line, as `separator` parts them (empty ones included).
std::vector<std::string> wavFields(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t end = line.find(separator, at);
        fields.push_back(line.substr(at, end - at));
        if (end == std::string::npos)
            return fields;
        at = end + 1;
    }
}

// A sysfs attribute's first line, without its line end.
bool wavSysText(const std::string& file, std::string* text)
{
    if (!wavFileText(file, text))
        return false;
    text->erase(std::min(text->find('\n'), text->size()));
    return true;
}

// Every line of a proc file.
bool wavProcLines(const std::string& file, std::vector<std::string>* lines)
{
    std::string text;
    if (!wavFileText(file, &text))
        return false;
    *lines = wavFields(text, '\n');
    return true;
}

// A decimal number, all of the text.
bool wavNumber(const std::string& text, std::uint64_t* number)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

// A decimal attribute (a partition's start and size, a loop's offset).
bool wavSysNumber(const std::string& file, std::uint64_t* number)
{
    std::string text;
    return wavSysText(file, &text) && wavNumber(text, number);
}

// A device number written "MAJOR:MINOR", as sysfs, mountinfo and the
// device-mapper table write it.
bool wavDeviceNumber(const std::string& text, dev_t* device)
{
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

// The device number in a sysfs "dev" attribute.
bool wavSysDevice(const std::string& file, dev_t* device)
{
    std::string text;
    return wavSysText(file, &text) && wavDeviceNumber(text, device);
}

std::string wavNumberText(dev_t device)
{
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

std::string wavSysDir(const WavStackSystem& system, dev_t device)
{
    return system.sysfs + "/dev/block/" + wavNumberText(device);
}

// A path of its parts, joined by '/'.
std::string wavPath(std::initializer_list<std::string_view> parts)
{
    std::string path;
    for (std::string_view part : parts) {
        if (!path.empty())
            path += '/';
        path += part;
    }
    return path;
}

bool wavExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

std::uint64_t wavPlus(std::uint64_t a, std::uint64_t b)
{
    return b > kWavToTheEnd - a ? kWavToTheEnd : a + b;
}

// Sectors of 512 bytes, as sysfs and the device-mapper count them, in bytes.
std::uint64_t wavSectors(std::uint64_t sectors)
{
    return sectors > kWavToTheEnd / 512 ? kWavToTheEnd : sectors * 512;
}

// The names in a directory but . and ..; false where it cannot be read.
bool wavNames(const std::string& dir, std::vector<std::string>* names)
{
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return false;
    names->clear();
    // NOLINTNEXTLINE(concurrency-mt-unsafe): a directory stream of its own
    while (const dirent* entry = ::readdir(d))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
    static_cast<void>(::closedir(d));
    return true;
}

// A resolution in progress: the stack so far; whether the file systems under
// a file count (for the input: a raw write to them may land in the file; an
// output writes through the file instead); and the devices and file systems
// being resolved, a guard against a cycle.
struct WavWalk {
    const WavStackSystem& system;
    bool underFiles;
    WavStack stack;
    std::vector<dev_t> path;
};

void wavAddDevice(WavWalk& walk, dev_t device, std::uint64_t start, std::uint64_t end);
void wavAddFileSystem(WavWalk& walk, dev_t device, ino_t inode, const std::string& name,
                      std::string btrfs);

// A file's range; `name` is a path that led to it, or "" where none does.
void wavAddFile(WavWalk& walk, dev_t device, ino_t inode, std::uint64_t start, std::uint64_t end,
                const std::string& name)
{
    walk.stack.extents.push_back({true, device, inode, start, end});
    if (walk.underFiles)
        wavAddFileSystem(walk, device, inode, name, "");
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
    first = wavSectors(first);
    size = wavSectors(size);
    wavAddDevice(walk, disk, wavPlus(first, std::min(start, size)),
                 wavPlus(first, std::min(end, size)));
}

// The device's node in /dev, as sysfs names it (DEVNAME), or "".
std::string wavNodeOf(const std::string& dir)
{
    std::vector<std::string> lines;
    if (!wavProcLines(dir + "/uevent", &lines))
        return "";
    for (const std::string& line : lines)
        if (line.starts_with("DEVNAME=") && line.size() > 8)
            return "/dev/" + line.substr(8);
    return "";
}

// A loop device: its range of what backs it. The loop driver's record comes
// first: a block device node stands for its device, whether or not the node
// is still there, and a file is known by its device and inode, deleted or
// not. Where the driver cannot be asked (not as root), the backing's name,
// as sysfs shows it, is all there is.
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
    WavLoopHeld held{};
    const bool asked = walk.system.loopBacking(wavNodeOf(dir), device, &held);
    std::string name;
    struct stat st {};
    const bool named = wavSysText(dir + "/loop/backing_file", &name) &&
                       walk.system.stat(name, &st) == 0 &&
                       (!asked || (st.st_dev == held.device && st.st_ino == held.inode));
    if (asked && held.rdevice != 0)
        wavAddDevice(walk, held.rdevice, from, to);
    else if (named && S_ISBLK(st.st_mode))
        wavAddDevice(walk, st.st_rdev, from, to);
    else if (named)
        wavAddFile(walk, st.st_dev, st.st_ino, from, to, name);
    else if (asked)
        wavAddFile(walk, held.device, held.inode, from, to, "");
    else
        walk.stack.unknown = true;
}

// A device-mapper device's ranges on its members, from its table, where
// every target is linear or striped (the mappings of logical volumes); false
// where the table cannot be read or holds another target.
bool wavAddMapped(WavWalk& walk, dev_t device, std::uint64_t start, std::uint64_t end)
{
    std::vector<WavDmTarget> table;
    if (!walk.system.dmTable(device, &table) || table.empty())
        return false;
    struct Piece {
        dev_t member;
        std::uint64_t start;
        std::uint64_t end;
    };
    std::vector<Piece> pieces;
    for (const WavDmTarget& t : table) {
        const std::uint64_t first = wavSectors(t.start);
        const std::uint64_t last = wavPlus(first, wavSectors(t.length));
        const std::uint64_t a = std::max(start, first);
        const std::uint64_t b = std::min(end, last);
        const std::vector<std::string> p = wavFields(t.parameters, ' ');
        std::uint64_t offset = 0;
        dev_t d = 0;
        if (t.type == "linear") {
            if (p.size() < 2 || !wavDeviceNumber(p[0], &d) || !wavNumber(p[1], &offset))
                return false;
            if (a < b)
                pieces.push_back({d, wavPlus(wavSectors(offset), a - first),
                                  wavPlus(wavSectors(offset), b - first)});
        } else if (t.type == "striped") {
            // Chunk k of the target lies on stripe k mod n, as that stripe's
            // chunk k div n: each stripe gets the chunks from the first to
            // the last of the range that fall on it.
            std::uint64_t stripes = 0;
            std::uint64_t chunk = 0;
            if (p.size() < 2 || !wavNumber(p[0], &stripes) || !wavNumber(p[1], &chunk) ||
                stripes == 0 || chunk == 0 || (p.size() - 2) / 2 < stripes)
                return false;
            chunk = wavSectors(chunk);
            const std::uint64_t k0 = (a - first) / chunk;
            const std::uint64_t k1 = a < b ? (b - first - 1) / chunk : 0;
            for (std::size_t i = 0; i < stripes; ++i) {  // each has its pair in `p`
                if (!wavDeviceNumber(p[2 + 2 * i], &d) || !wavNumber(p[3 + 2 * i], &offset))
                    return false;
                if (a >= b)
                    continue;
                const std::uint64_t kf = k0 + (i + stripes - k0 % stripes) % stripes;
                const std::uint64_t kl = k1 - (k1 % stripes + stripes - i) % stripes;
                if (kf > k1)
                    continue;  // the range is shorter than a round of stripes
                const std::uint64_t base = wavSectors(offset);
                pieces.push_back({d, wavPlus(base, (kf / stripes) * chunk),
                                  wavPlus(base, wavPlus((kl / stripes) * chunk, chunk))});
            }
        } else {
            return false;
        }
    }
    for (const Piece& p : pieces)
        wavAddDevice(walk, p.member, p.start, p.end);
    return true;
}

// The range [start, end) of a block device, and what the device is built on,
// as far as sysfs shows it. A device that sysfs does not list cannot be
// resolved.
void wavAddDevice(WavWalk& walk, dev_t device, std::uint64_t start, std::uint64_t end)
{
    walk.stack.extents.push_back({false, device, 0, start, end});
    if (std::find(walk.path.begin(), walk.path.end(), device) != walk.path.end())
        return;  // a cycle: no real stack has one
    const std::string dir = wavSysDir(walk.system, device);
    if (!wavExists(dir)) {
        walk.stack.unknown = true;
        return;
    }
    walk.path.push_back(device);
    if (wavExists(dir + "/partition"))
        wavAddPartition(walk, dir, start, end);
    // The members: a device-mapper device's ranges on them where its table
    // tells them, otherwise (md, other targets) each member whole.
    std::vector<std::string> members;
    if (wavNames(dir + "/slaves", &members) && !members.empty() &&
        !(wavExists(dir + "/dm") && wavAddMapped(walk, device, start, end))) {
        for (const std::string& member : members) {
            dev_t next = 0;
            if (wavSysDevice(wavPath({dir, "slaves", member, "dev"}), &next))
                wavAddDevice(walk, next, 0, kWavToTheEnd);
            else
                walk.stack.unknown = true;
        }
    }
    if (wavExists(dir + "/loop"))
        wavAddLoop(walk, device, dir, start, end);
    walk.path.pop_back();
}

// Each block device that a multi-device file system's folder in sysfs lists
// (/sys/fs/btrfs/FSID/devices/NAME, each with its "dev"), whole; false where
// the folder cannot be read.
bool wavAddMembersOf(WavWalk& walk, const std::string& devices)
{
    std::vector<std::string> names;
    if (!wavNames(devices, &names) || names.empty())
        return false;
    for (const std::string& name : names) {
        dev_t d = 0;
        if (wavSysDevice(wavPath({devices, name, "dev"}), &d))
            wavAddDevice(walk, d, 0, kWavToTheEnd);
        else
            walk.stack.unknown = true;
    }
    return true;
}

// The folder in sysfs that lists the devices of the multi-device file system
// of type `type` that `device` belongs to, or "".
std::string wavMembersFolder(const WavStackSystem& system, const std::string& type, dev_t device)
{
    const std::string top = system.sysfs + "/fs/" + type;
    std::vector<std::string> ids;
    if (!wavNames(top, &ids))
        return "";
    for (const std::string& id : ids) {
        std::string folder = wavPath({top, id, "devices"});
        std::vector<std::string> names;
        if (!wavNames(folder, &names))
            continue;
        for (const std::string& name : names) {
            dev_t d = 0;
            if (wavSysDevice(wavPath({folder, name, "dev"}), &d) && d == device)
                return folder;
        }
    }
    return "";
}

// A mount as /proc/self/mountinfo shows it.
struct WavMount {
    std::string type;
    std::string source;
};

// mountinfo writes a space, a tab, a line end and a backslash as octal.
std::string wavUnescaped(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::strtoul(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The mount of the file system whose device number is `device`; false where
// there is none, or mountinfo cannot be read.
bool wavMountOf(const WavStackSystem& system, dev_t device, WavMount* mount)
{
    std::vector<std::string> lines;
    if (!wavProcLines(system.proc + "/self/mountinfo", &lines))
        return false;
    const std::string number = wavNumberText(device);
    for (const std::string& line : lines) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [FIELD...] - TYPE SOURCE ...
        // (a path cannot be "-": it starts with a slash). Only the line of
        // the number is split.
        const std::size_t third = line.find(' ', line.find(' ') + 1);
        if (third == std::string::npos ||
            line.compare(third + 1, number.size() + 1, number + " ") != 0)
            continue;
        const std::vector<std::string> fields = wavFields(line, ' ');
        if (fields.size() < 9)
            continue;
        auto dash = std::find(fields.begin() + 6, fields.end(), "-");
        if (fields.end() - dash >= 3) {
            mount->type = dash[1];
            mount->source = wavUnescaped(dash[2]);
            return true;
        }
    }
    return false;
}

// Whether a file system of this type needs no device ("nodev" in
// /proc/filesystems: tmpfs, NFS, FUSE, overlay, ...). A FUSE mount's type
// names its subtype after a dot.
bool wavNeedsNoDevice(const WavStackSystem& system, const std::string& type)
{
    std::vector<std::string> lines;
    if (!wavProcLines(system.proc + "/filesystems", &lines))
        return false;
    const std::string base = type.substr(0, type.find('.'));
    for (const std::string& line : lines)
        if (line == "nodev\t" + base)
            return true;
    return false;
}

// The source of a mount: a block device (whole, or with the other devices of
// its multi-device file system), an image file the file system was mounted
// from (the file, and what its own file system lies on), or block devices
// joined by colons (bcachefs names its devices so). False where it is none of
// these.
bool wavAddSource(WavWalk& walk, const WavMount& mount)
{
    struct stat st {};
    if (walk.system.stat(mount.source, &st) == 0 && S_ISREG(st.st_mode)) {
        wavAddFile(walk, st.st_dev, st.st_ino, 0, kWavToTheEnd, mount.source);
        return true;
    }
    std::vector<dev_t> devices;
    for (const std::string& part : wavFields(mount.source, ':')) {
        if (part.empty() || part[0] != '/' || walk.system.stat(part, &st) != 0 ||
            !S_ISBLK(st.st_mode))
            return false;
        devices.push_back(st.st_rdev);
    }
    if (devices.empty())
        return false;
    for (dev_t d : devices) {
        const std::string folder = wavMembersFolder(walk.system, mount.type, d);
        if (folder.empty() || !wavAddMembersOf(walk, folder))
            wavAddDevice(walk, d, 0, kWavToTheEnd);
    }
    return true;
}

// What a file system lies on. One that sysfs lists is a block device, walked
// as one. Otherwise: a btrfs by its FSID (its subvolumes' numbers are in no
// mount), any other by its mount: a type that needs no device has nothing
// under it, one whose source resolves lies on that. A file system whose
// mount cannot be found, whose source cannot be resolved, or that is ZFS
// (whose pool's devices no file of the system names) cannot be resolved.
void wavAddFileSystem(WavWalk& walk, dev_t device, ino_t inode, const std::string& name,
                      std::string btrfs)
{
    if (std::find(walk.path.begin(), walk.path.end(), device) != walk.path.end())
        return;  // a cycle: no real stack has one
    if (wavExists(wavSysDir(walk.system, device))) {
        wavAddDevice(walk, device, 0, kWavToTheEnd);
        return;
    }
    walk.stack.extents.push_back({false, device, 0, 0, kWavToTheEnd});
    walk.path.push_back(device);
    if (btrfs.empty() && !name.empty())
        btrfs = walk.system.btrfsOf(name, device, inode);
    WavMount mount;
    bool known = false;
    if (!btrfs.empty())
        known = wavAddMembersOf(walk, wavPath({walk.system.sysfs, "fs/btrfs", btrfs, "devices"}));
    else if (wavMountOf(walk.system, device, &mount) && mount.type != "zfs")
        known = wavNeedsNoDevice(walk.system, mount.type) || wavAddSource(walk, mount);
    walk.stack.unknown = walk.stack.unknown || !known;
    walk.path.pop_back();
}

bool wavOverlap(const WavExtent& a, const WavExtent& b)
{
    return a.file == b.file && a.device == b.device && (!a.file || a.inode == b.inode) &&
           a.start < b.end && b.start < a.end;
}

}  // namespace

WavStack wavInputStack(const WavStackSystem& system, dev_t device, ino_t inode,
                       const std::string& btrfs)
{
    WavWalk walk{system, true, {}, {}};
    walk.stack.extents.push_back({true, device, inode, 0, kWavToTheEnd});
    wavAddFileSystem(walk, device, inode, "", btrfs);
    return walk.stack;
}

WavStack wavOutputStack(const WavStackSystem& system, const struct stat& output)
{
    WavWalk walk{system, false, {}, {}};
    if (S_ISBLK(output.st_mode))
        wavAddDevice(walk, output.st_rdev, 0, kWavToTheEnd);
    else
        wavAddFile(walk, output.st_dev, output.st_ino, 0, kWavToTheEnd, "");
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
