// SPDX-License-Identifier: MIT
// The device stack, resolved from sysfs trees that the test builds, so that
// every stacking is tried on any kernel: partitions, loop devices on files,
// on partitions and on loop devices, a deleted backing file, offsets and
// size limits apart and overlapping, device-mapper and md devices, a cycle,
// and a stack deeper than any real one.
#include <gtest/gtest.h>

#ifdef __linux__
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include "platform/device_stack.h"

namespace {

namespace fs = std::filesystem;

// A sysfs tree of the devices the test adds, with a proc of its own
// (mountinfo and the file system types), the paths it makes up, and the
// drivers' answers: the loop driver's records by node, the btrfs a file lies
// on by path, the device-mapper tables.
struct Tree {
    fs::path root;
    std::map<std::string, struct stat> nodes;
    std::map<std::string, WavLoopHeld> loops;
    std::map<std::string, std::string> btrfs;
    std::map<dev_t, std::vector<WavDmTarget>> tables;

    explicit Tree(const std::string& name) : root(fs::absolute("device-stack") / name)
    {
        fs::remove_all(root);
        fs::create_directories(root / "dev" / "block");
        fs::create_directories(root / "proc" / "self");
        write(root / "proc" / "self" / "mountinfo", "21 27 0:20 / /proc rw - proc proc rw");
        write(root / "proc" / "filesystems",
              "nodev\tsysfs\nnodev\ttmpfs\nnodev\tproc\nnodev\toverlay\nnodev\tfuse\n"
              "nodev\tnfs\nnodev\tzfs\n\text4\n\tbtrfs\n\terofs\n\tbcachefs");
        // The tree's own files (the images) lie, here, on a file system with
        // no devices: the rows place them in the tree's stacks themselves.
        struct stat st {};
        ::stat(root.c_str(), &st);
        mount(st.st_dev, "tmpfs", "tmpfs");
    }

    static std::string number(dev_t d)
    {
        return std::to_string(major(d)) + ":" + std::to_string(minor(d));
    }

    void write(const fs::path& file, const std::string& text)
    {
        std::ofstream(file) << text << "\n";
    }

    // A device's folder, under `parent` (a partition's disk) or on its own,
    // and its link in dev/block, as the kernel lays them out.
    fs::path device(dev_t d, const std::string& name, const fs::path& parent = {})
    {
        fs::path dir = (parent.empty() ? root / "devices" : parent) / name;
        fs::create_directories(dir);
        write(dir / "dev", number(d));
        write(dir / "uevent", "MAJOR=" + std::to_string(major(d)) + "\nDEVNAME=" + name);
        fs::create_directory_symlink(dir, root / "dev" / "block" / number(d));
        return dir;
    }

    fs::path disk(dev_t d, const std::string& name) { return device(d, name); }

    void partition(dev_t d, const std::string& name, const fs::path& disk, std::uint64_t start,
                   std::uint64_t sectors)
    {
        fs::path dir = device(d, name, disk);
        write(dir / "partition", "1");
        write(dir / "start", std::to_string(start));
        write(dir / "size", std::to_string(sectors));
    }

    // A loop device backed by `backing` (a path), as the loop driver holds
    // it (`held`, where given).
    void loop(dev_t d, const std::string& backing, std::uint64_t offset = 0,
              std::uint64_t limit = 0, const WavLoopHeld* held = nullptr)
    {
        const std::string name = "loop" + std::to_string(minor(d));
        fs::path dir = device(d, name);
        fs::create_directories(dir / "loop");
        write(dir / "loop" / "backing_file", backing);
        write(dir / "loop" / "offset", std::to_string(offset));
        write(dir / "loop" / "sizelimit", std::to_string(limit));
        if (held != nullptr)
            loops["/dev/" + name] = *held;
        else if (struct stat st{}; lookUp(backing, &st) == 0)
            loops["/dev/" + name] = {st.st_dev, st.st_ino, S_ISBLK(st.st_mode) ? st.st_rdev : 0};
    }

    // A device-mapper or md device over members; a device-mapper device's
    // table, where given.
    void over(dev_t d, const std::string& name, const std::vector<dev_t>& members,
              const std::vector<WavDmTarget>& table = {})
    {
        fs::path dir = device(d, name);
        fs::create_directories(dir / "slaves");
        if (name.starts_with("dm-"))
            fs::create_directories(dir / "dm");
        for (dev_t m : members)
            fs::create_directory_symlink(root / "dev" / "block" / number(m),
                                         dir / "slaves" / number(m));
        if (!table.empty())
            tables[d] = table;
    }

    // A path that stands for a block device (a node), or for a regular file
    // on the file system `fs`.
    void node(const std::string& path, dev_t d)
    {
        struct stat st {};
        st.st_mode = S_IFBLK | 0600;
        st.st_dev = makedev(0, 5);  // devtmpfs
        st.st_ino = 1000 + minor(d);
        st.st_rdev = d;
        nodes[path] = st;
    }
    void file(const std::string& path, dev_t fs, ino_t inode)
    {
        struct stat st {};
        st.st_mode = S_IFREG | 0600;
        st.st_dev = fs;
        st.st_ino = inode;
        nodes[path] = st;
    }

    // A line of mountinfo: the file system `d` of `type`, mounted from
    // `source` (as mountinfo writes it).
    void mount(dev_t d, const std::string& type, const std::string& source)
    {
        std::ofstream(root / "proc" / "self" / "mountinfo", std::ios::app)
            << "40 27 " << number(d) << " / /mnt/x rw,relatime shared:1 - " << type << " " << source
            << " rw\n";
    }

    // A multi-device file system's folder: /sys/fs/TYPE/ID/devices/NAME, a
    // link to each member's folder.
    void members(const std::string& type, const std::string& id, const std::vector<dev_t>& devices)
    {
        fs::path dir = root / "fs" / type / id / "devices";
        fs::create_directories(dir);
        for (dev_t d : devices)
            fs::create_directory_symlink(fs::read_symlink(root / "dev" / "block" / number(d)),
                                         dir / ("m" + number(d)));
    }

    int lookUp(const std::string& path, struct stat* st) const
    {
        if (auto n = nodes.find(path); n != nodes.end()) {
            *st = n->second;
            return 0;
        }
        return ::stat(path.c_str(), st);
    }

    WavStackSystem system() const
    {
        return {root.string(),
                (root / "proc").string(),
                [this](const std::string& path, struct stat* st) { return lookUp(path, st); },
                [this](const std::string& node, dev_t, WavLoopHeld* held) {
                    auto l = loops.find(node);
                    if (l == loops.end())
                        return false;
                    *held = l->second;
                    return true;
                },
                [this](const std::string& path, dev_t, ino_t) {
                    auto b = btrfs.find(path);
                    return b == btrfs.end() ? std::string() : b->second;
                },
                [this](dev_t d, std::vector<WavDmTarget>* table) {
                    auto t = tables.find(d);
                    if (t == tables.end())
                        return false;
                    *table = t->second;
                    return true;
                }};
    }
};

struct stat blockOutput(dev_t d)
{
    struct stat st {};
    st.st_mode = S_IFBLK | 0600;
    st.st_rdev = d;
    return st;
}

struct stat fileOutput(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// An input file `inode` on the file system of `device`.
struct Row {
    const char* name;
    struct stat output;
    bool refused;
};

// The rows against an input file on the file system `device` (a btrfs whose
// FSID the open file told, where `btrfs` is given).
void expectRows(const Tree& tree, dev_t device, const std::vector<Row>& rows,
                const std::string& btrfs = "")
{
    const WavStackSystem system = tree.system();
    const WavStack input = wavInputStack(system, device, 12, btrfs);
    for (const Row& r : rows)
        EXPECT_EQ(wavStacksOverlap(input, wavOutputStack(system, r.output)), r.refused) << r.name;
}

const dev_t sda = makedev(8, 0), sda1 = makedev(8, 1), sda2 = makedev(8, 2);
const dev_t sdb = makedev(8, 16), sdb1 = makedev(8, 17);

TEST(DeviceStack, APartitionIsARangeOfItsDisk)
{
    Tree t("partition");
    fs::path disk = t.disk(sda, "sda");
    t.partition(sda1, "sda1", disk, 2048, 2048);
    t.partition(sda2, "sda2", disk, 4096, 2048);
    t.disk(sdb, "sdb");
    expectRows(t, sda1,
               {{"the partition", blockOutput(sda1), true},
                {"the whole disk", blockOutput(sda), true},
                {"another partition", blockOutput(sda2), false},
                {"another disk", blockOutput(sdb), false}});
    // A start past any disk's bytes stays past them: it does not wrap round
    // onto the disk's first sectors.
    const dev_t far = makedev(8, 3);
    t.partition(far, "sda3", disk, std::uint64_t{1} << 55, 2048);
    t.partition(makedev(8, 4), "sda4", disk, 0, 2048);
    expectRows(t, far, {{"a partition at the disk's start", blockOutput(makedev(8, 4)), false}});
    // The partitions of a loop device's image, one holding the input.
    std::ofstream(t.root / "disk.img") << "image";
    const dev_t loop = makedev(7, 6), p1 = makedev(259, 1), p2 = makedev(259, 2);
    t.loop(loop, (t.root / "disk.img").string());
    fs::path loopDir = t.root / "devices" / "loop6";
    t.partition(p1, "loop6p1", loopDir, 2048, 2048);
    t.partition(p2, "loop6p2", loopDir, 4096, 2048);
    expectRows(t, p1,
               {{"another partition of the loop disk", blockOutput(p2), false},
                {"the loop disk", blockOutput(loop), true},
                {"the image", fileOutput((t.root / "disk.img").string()), true}});
}

TEST(DeviceStack, ALoopDeviceIsARangeOfWhatBacksIt)
{
    Tree t("loop");
    fs::path disk = t.disk(sda, "sda");
    t.partition(sda1, "sda1", disk, 2048, 2048);
    t.partition(sda2, "sda2", disk, 4096, 2048);
    const std::string img = (t.root / "img").string(), link = (t.root / "img-link").string();
    std::ofstream(img) << "image";
    fs::create_hard_link(img, link);
    std::ofstream(t.root / "beside") << "another file";
    const dev_t onFile = makedev(7, 0), onPartition = makedev(7, 1), onLoop = makedev(7, 2);
    t.loop(onFile, img);
    t.node("/dev/sda1", sda1);
    t.loop(onPartition, "/dev/sda1");
    t.node("/dev/loop0", onFile);
    t.loop(onLoop, "/dev/loop0");
    expectRows(t, onFile,
               {{"the image", fileOutput(img), true},
                {"a link to the image", fileOutput(link), true},
                {"a file beside it", fileOutput((t.root / "beside").string()), false}});
    expectRows(t, onPartition,
               {{"the partition", blockOutput(sda1), true},
                {"its disk", blockOutput(sda), true},
                {"another partition", blockOutput(sda2), false}});
    expectRows(t, onLoop,
               {{"the loop device under it", blockOutput(onFile), true},
                {"that loop device's image", fileOutput(img), true}});
    // An output loop device over the input's device is refused, over
    // another device written.
    const dev_t above = makedev(7, 3), beside = makedev(7, 4);
    t.node("/dev/loop2", onLoop);
    t.loop(above, "/dev/loop2");
    t.node("/dev/sda2", sda2);
    t.loop(beside, "/dev/sda2");
    expectRows(t, onLoop,
               {{"a loop device over it", blockOutput(above), true},
                {"a loop device over another device", blockOutput(beside), false}});
}

TEST(DeviceStack, ADeletedBackingFileIsStillKnown)
{
    Tree t("deleted");
    const std::string img = (t.root / "img").string(), link = (t.root / "img-link").string();
    std::ofstream(img) << "image";
    fs::create_hard_link(img, link);
    const struct stat st = fileOutput(img);
    const WavLoopHeld held{st.st_dev, st.st_ino, 0};
    fs::remove(img);
    const dev_t loop = makedev(7, 0);
    t.loop(loop, img + " (deleted)", 0, 0, &held);
    expectRows(t, loop, {{"a hard link to the deleted image", fileOutput(link), true}});
    // Where the driver cannot be asked either, the step is unknown: a block
    // device is refused, a file compared as itself.
    t.loops.clear();
    std::ofstream(t.root / "out.txt") << "";
    expectRows(t, loop,
               {{"any block device", blockOutput(sdb), true},
                {"a file", fileOutput((t.root / "out.txt").string()), false}});
}

TEST(DeviceStack, SlicesOfOneImageApartAreWritten)
{
    Tree t("slices");
    const std::string img = (t.root / "img").string();
    std::ofstream(img) << "image";
    const std::uint64_t mib = 1 << 20;
    const dev_t first = makedev(7, 0), after = makedev(7, 1), across = makedev(7, 2);
    t.loop(first, img, 0, 32 * mib);
    t.loop(after, img, 32 * mib);
    t.loop(across, img, 16 * mib, 32 * mib);
    expectRows(t, first,
               {{"the slice after it", blockOutput(after), false},
                {"a slice across it", blockOutput(across), true}});
}

TEST(DeviceStack, DeviceMapperAndMdDevicesAreTheirMembers)
{
    Tree t("members");
    fs::path a = t.disk(sda, "sda");
    fs::path b = t.disk(sdb, "sdb");
    t.partition(sda1, "sda1", a, 2048, 2048);
    t.partition(sda2, "sda2", a, 4096, 2048);
    t.partition(sdb1, "sdb1", b, 2048, 2048);
    const dev_t dm = makedev(253, 0), md = makedev(9, 0), other = makedev(9, 1);
    t.over(dm, "dm-0", {sda1, sdb1});
    t.over(md, "md0", {sda, sdb});
    t.over(other, "md1", {sda2});
    expectRows(t, dm,
               {{"a member", blockOutput(sdb1), true},
                {"a member's disk", blockOutput(sdb), true},
                {"another partition", blockOutput(sda2), false},
                {"an md device over the other partition", blockOutput(other), false}});
    expectRows(t, md,
               {{"a member disk", blockOutput(sda), true},
                {"a partition of a member", blockOutput(sdb1), true}});
}

TEST(DeviceStack, AnyDepthEndsAndACycleEnds)
{
    Tree t("depth");
    const std::string img = (t.root / "img").string();
    std::ofstream(img) << "image";
    // Forty loop devices, each backed by the last.
    t.loop(makedev(7, 0), img);
    for (unsigned i = 1; i < 40; ++i) {
        t.node("/dev/loop" + std::to_string(i - 1), makedev(7, i - 1));
        t.loop(makedev(7, i), "/dev/loop" + std::to_string(i - 1));
    }
    expectRows(t, makedev(7, 39),
               {{"the bottom of the stack", fileOutput(img), true},
                {"the first loop device", blockOutput(makedev(7, 0)), true}});
    // Two loop devices that back each other: no real stack, but an end.
    t.node("/dev/loop100", makedev(7, 100));
    t.node("/dev/loop101", makedev(7, 101));
    t.loop(makedev(7, 100), "/dev/loop101");
    t.loop(makedev(7, 101), "/dev/loop100");
    expectRows(t, makedev(7, 100), {{"one of the cycle", blockOutput(makedev(7, 101)), true}});
}

// A loop device over a block device node is over the device the node stands
// for, as the loop driver tells it, even once the node is deleted.
TEST(DeviceStack, ALoopOverADeletedNodeIsOverItsDevice)
{
    Tree t("deleted-node");
    fs::path disk = t.disk(sda, "sda");
    t.partition(sda1, "sda1", disk, 2048, 2048);
    t.partition(sda2, "sda2", disk, 4096, 2048);
    const dev_t loop = makedev(7, 0);
    const WavLoopHeld held{makedev(0, 5), 1234, sda2};
    t.loop(loop, "/work/node (deleted)", 1 << 20, 1 << 20, &held);
    expectRows(t, loop,
               {{"the partition the node stood for", blockOutput(sda2), true},
                {"its disk", blockOutput(sda), true},
                {"the disk's other partition", blockOutput(sda1), false}});
}

// A file system that sysfs does not list is found by its mount: a type that
// needs no device has nothing under it; a block device or an image file
// mounted straight is what it lies on; a mount that cannot be found or
// resolved (or ZFS) leaves it unknown, which refuses any block device and
// still writes a file.
TEST(DeviceStack, AFileSystemThatSysfsDoesNotListIsFoundByItsMount)
{
    Tree t("mounts");
    fs::path disk = t.disk(sda, "sda");
    t.partition(sda1, "sda1", disk, 2048, 2048);
    t.partition(sda2, "sda2", disk, 4096, 2048);
    t.disk(sdb, "sdb");
    std::ofstream(t.root / "out.txt") << "";
    const struct stat file = fileOutput((t.root / "out.txt").string());
    // An image on sda1's file system, mounted straight from the file, its
    // name with a space in it.
    t.file("/srv/my image.erofs", sda1, 77);
    struct stat image {};
    image.st_mode = S_IFREG | 0600;
    image.st_dev = sda1;
    image.st_ino = 77;
    struct stat beside = image;
    beside.st_ino = 78;
    const dev_t tmpfs = makedev(0, 45), erofs = makedev(0, 46), ext4 = makedev(0, 47),
                zfs = makedev(0, 48), sshfs = makedev(0, 49), lost = makedev(0, 50),
                bcachefs = makedev(0, 51);
    t.mount(tmpfs, "tmpfs", "/dev/sda2");  // any source at all
    t.mount(erofs, "erofs", "/srv/my\\040image.erofs");
    t.node("/dev/sda2", sda2);
    t.node("/dev/sdb", sdb);
    t.mount(ext4, "ext4", "/dev/sda2");
    t.mount(zfs, "zfs", "tank/home");
    t.mount(sshfs, "fuse.sshfs", "me@host:");
    t.mount(lost, "ext4", "/dev/root");
    t.mount(bcachefs, "bcachefs", "/dev/sda2:/dev/sdb");
    expectRows(t, tmpfs,
               {{"no device under tmpfs", blockOutput(sda), false}, {"a file", file, false}});
    expectRows(t, sshfs, {{"no device under FUSE", blockOutput(sda), false}});
    expectRows(t, erofs,
               {{"the image", image, true},
                {"a file beside the image", beside, false},
                {"the image's partition", blockOutput(sda1), true},
                {"another partition", blockOutput(sda2), false}});
    expectRows(t, ext4,
               {{"the source", blockOutput(sda2), true},
                {"its disk", blockOutput(sda), true},
                {"another partition", blockOutput(sda1), false}});
    expectRows(t, bcachefs,
               {{"the first device", blockOutput(sda2), true},
                {"the second", blockOutput(sdb), true},
                {"another partition", blockOutput(sda1), false}});
    for (dev_t unknown : {zfs, lost, makedev(0, 99)}) {
        SCOPED_TRACE(Tree::number(unknown));
        expectRows(t, unknown,
                   {{"any block device", blockOutput(sdb), true}, {"a file", file, false}});
    }
}

// Without sysfs, or where it does not list the device that the mount names,
// nothing tells what the input lies on: no block device is written, a file
// still is.
TEST(DeviceStack, WhereSysfsCannotTellNoBlockDeviceIsWritten)
{
    Tree t("no-sysfs");
    std::ofstream(t.root / "out.txt") << "";
    const dev_t part = makedev(259, 1);
    t.node("/dev/loop0p1", part);
    t.mount(part, "ext4", "/dev/loop0p1");
    expectRows(t, part,
               {{"the whole disk", blockOutput(makedev(7, 0)), true},
                {"any block device", blockOutput(sdb), true},
                {"a file", fileOutput((t.root / "out.txt").string()), false}});
}

// A btrfs lies on every device that sysfs lists for it, each resolved in
// turn; the FSID comes from the open input, or for a loop device's image on
// a btrfs from that file. Found by its mount instead, a device of a
// multi-device file system brings the others.
TEST(DeviceStack, ABtrfsLiesOnAllItsDevices)
{
    Tree t("btrfs");
    fs::path disk = t.disk(sda, "sda");
    t.partition(sda1, "sda1", disk, 2048, 2048);
    t.partition(sda2, "sda2", disk, 4096, 2048);
    t.disk(sdb, "sdb");
    const std::string img = (t.root / "b.img").string();
    std::ofstream(img) << "image";
    std::ofstream(t.root / "out.txt") << "";
    const dev_t loop = makedev(7, 0);
    t.loop(loop, img);
    const std::string fsid = "28a60833-e994-44e3-b66c-ea444cc5ba64";
    t.members("btrfs", fsid, {loop, sda2});
    const dev_t subvolume = makedev(0, 41);  // in no line of mountinfo
    struct stat beside {};
    beside.st_mode = S_IFREG | 0600;
    beside.st_dev = subvolume;
    beside.st_ino = 13;
    expectRows(t, subvolume,
               {{"the image of one device", fileOutput(img), true},
                {"that loop device", blockOutput(loop), true},
                {"the other device", blockOutput(sda2), true},
                {"its disk", blockOutput(sda), true},
                {"another partition", blockOutput(sda1), false},
                {"a file beside the input", beside, false},
                {"a file elsewhere", fileOutput((t.root / "out.txt").string()), false}},
               fsid);
    expectRows(t, subvolume, {{"an FSID that sysfs does not list", blockOutput(sdb), true}},
               "00000000-0000-0000-0000-000000000000");
    // An ext4 in an image that lies on the btrfs.
    const std::string inner = "/mnt/b/inner.img";
    t.file(inner, subvolume, 300);
    t.btrfs[inner] = fsid;
    const dev_t innerLoop = makedev(7, 1);
    t.loop(innerLoop, inner);
    struct stat innerImage = beside;
    innerImage.st_ino = 300;
    expectRows(t, innerLoop,
               {{"the inner image", innerImage, true},
                {"a device of the btrfs", blockOutput(sda2), true}});
    // Found by its mount: the source's file system brings its other device.
    t.node("/dev/sda2", sda2);
    const dev_t mounted = makedev(0, 40);
    t.mount(mounted, "btrfs", "/dev/sda2");
    expectRows(
        t, mounted,
        {{"the source", blockOutput(sda2), true}, {"the other device", blockOutput(loop), true}});
}

// Logical volumes are ranges of their physical volumes: two of one volume
// group apart are written, ranges that overlap refused; striped volumes by
// their chunks on each stripe. Where the table cannot be read, or holds
// another target, the members count whole.
TEST(DeviceStack, DeviceMapperVolumesAreTheRangesTheirTablesMap)
{
    Tree t("dm");
    fs::path a = t.disk(sda, "sda");
    t.partition(sda1, "sda1", a, 2048, 1 << 20);
    t.disk(sdb, "sdb");
    const dev_t home = makedev(253, 0), scratch = makedev(253, 1), across = makedev(253, 2),
                striped = makedev(253, 3), after = makedev(253, 4), onStripe = makedev(253, 5),
                crypt = makedev(253, 6), unread = makedev(253, 7);
    // sda1 as a physical volume: extents from sector 2048 of it.
    t.over(home, "dm-0", {sda1}, {{0, 8192, "linear", "8:1 2048"}});
    t.over(scratch, "dm-1", {sda1}, {{0, 8192, "linear", "8:1 10240"}});
    t.over(across, "dm-2", {sda1}, {{0, 4096, "linear", "8:1 8192"}});
    // Two stripes of 64 sectors over sda1 and sdb, after the volumes above.
    t.over(striped, "dm-3", {sda1, sdb}, {{0, 1024, "striped", "2 64 8:1 20480 8:16 20480"}});
    t.over(after, "dm-4", {sdb}, {{0, 2048, "linear", "8:16 20992"}});
    t.over(onStripe, "dm-5", {sdb}, {{0, 64, "linear", "8:16 20928"}});
    t.over(crypt, "dm-6", {sda1}, {{0, 8192, "crypt", "aes-xts-plain64 - 0 8:1 2048"}});
    t.over(unread, "dm-7", {sda1});
    expectRows(t, home,
               {{"another volume of the group", blockOutput(scratch), false},
                {"a volume across it", blockOutput(across), true},
                {"the physical volume", blockOutput(sda1), true},
                {"its disk", blockOutput(sda), true},
                {"a striped volume after it", blockOutput(striped), false},
                {"another disk", blockOutput(sdb), false}});
    expectRows(t, striped,
               {{"a volume after the stripes", blockOutput(after), false},
                {"a volume over the last chunk", blockOutput(onStripe), true},
                {"the first volume", blockOutput(home), false}});
    expectRows(t, crypt, {{"another target's member whole", blockOutput(scratch), true}});
    expectRows(t, unread, {{"an unread table's member whole", blockOutput(scratch), true}});
}

}  // namespace
#endif
