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

// A sysfs tree of the devices the test adds, the device nodes it names, and
// the loop driver's records.
struct Tree {
    fs::path root;
    std::map<std::string, struct stat> nodes;
    std::map<dev_t, std::pair<dev_t, ino_t>> loops;

    explicit Tree(const std::string& name) : root(fs::absolute("device-stack") / name)
    {
        fs::remove_all(root);
        fs::create_directories(root / "dev" / "block");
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
              std::uint64_t limit = 0, const struct stat* held = nullptr)
    {
        fs::path dir = device(d, "loop" + std::to_string(minor(d)));
        fs::create_directories(dir / "loop");
        write(dir / "loop" / "backing_file", backing);
        write(dir / "loop" / "offset", std::to_string(offset));
        write(dir / "loop" / "sizelimit", std::to_string(limit));
        if (held != nullptr)
            loops[d] = {held->st_dev, held->st_ino};
        else if (struct stat st{}; lookUp(backing, &st) == 0)
            loops[d] = {st.st_dev, st.st_ino};
    }

    // A device-mapper or md device over members.
    void over(dev_t d, const std::string& name, const std::vector<dev_t>& members)
    {
        fs::path dir = device(d, name);
        fs::create_directories(dir / "slaves");
        for (dev_t m : members)
            fs::create_directory_symlink(root / "dev" / "block" / number(m),
                                         dir / "slaves" / number(m));
    }

    // A device node, standing for `d`.
    void node(const std::string& path, dev_t d)
    {
        struct stat st {};
        st.st_mode = S_IFBLK | 0600;
        st.st_dev = makedev(0, 5);  // devtmpfs
        st.st_ino = 1000 + minor(d);
        st.st_rdev = d;
        nodes[path] = st;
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
                [this](const std::string& path, struct stat* st) { return lookUp(path, st); },
                [this](dev_t loop, dev_t* device, ino_t* inode) {
                    auto l = loops.find(loop);
                    if (l == loops.end())
                        return false;
                    *device = l->second.first;
                    *inode = l->second.second;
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

void expectRows(const Tree& tree, dev_t device, const std::vector<Row>& rows)
{
    const WavStackSystem system = tree.system();
    const WavStack input = wavInputStack(system, device, 12);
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
    expectRows(t, sda1,
               {{"the partition", blockOutput(sda1), true},
                {"the whole disk", blockOutput(sda), true},
                {"another partition", blockOutput(sda2), false},
                {"another disk", blockOutput(sdb), false}});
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
    const struct stat held = fileOutput(img);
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

// A file system with no block device of its own (tmpfs, NFS, overlay) has no
// stack: only its own files and its own number are the input's.
TEST(DeviceStack, AFileSystemThatSysfsDoesNotListHasNoStack)
{
    Tree t("unlisted");
    t.disk(sda, "sda");
    std::ofstream(t.root / "out.txt") << "";
    expectRows(t, makedev(0, 45),
               {{"a file", fileOutput((t.root / "out.txt").string()), false},
                {"a disk", blockOutput(sda), false}});
}

}  // namespace
#endif
