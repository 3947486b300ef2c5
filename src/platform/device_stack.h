// SPDX-License-Identifier: MIT
// The device stack on Linux (device_stack_linux.cpp): what the input's file
// system lies on, and what a write to an output lands in, each resolved the
// same way into ranges of block devices and files, at any depth: a partition
// as its range of its whole disk, a loop device as its offset and size limit
// in its backing file or device, a device-mapper device as the ranges its
// table maps (members whole where the table cannot be read, and for md), a
// file system that sysfs does not list by its mount (a block device, an
// image file mounted straight, every device of a btrfs). The streams
// (streams_posix.cpp) refuse an output whose ranges overlap the input's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// A range of bytes of a block device, or of a regular file.
struct WavExtent {
    bool file;     // a regular file, or a block device
    dev_t device;  // the block device, or the file's file system
    ino_t inode;   // the file's
    std::uint64_t start;
    std::uint64_t end;  // past the last byte; kWavToTheEnd for all that follows
};

inline constexpr std::uint64_t kWavToTheEnd = UINT64_MAX;

// Every range at every level of a stack, and whether a step could not be
// resolved: a device that sysfs does not list, a loop device's backing that
// cannot be identified, a file system whose mount cannot be found or whose
// source cannot be resolved.
struct WavStack {
    std::vector<WavExtent> extents;
    bool unknown = false;
};

// A loop device's backing as the loop driver holds it (LOOP_GET_STATUS64):
// the file's device and inode, which stay the file's when its name is
// deleted, and for a block device node the device it stands for.
struct WavLoopHeld {
    dev_t device;
    ino_t inode;
    dev_t rdevice;  // 0 for a regular file
};

// One line of a device-mapper table: where it starts on the mapped device
// and how long it is, in 512-byte sectors, its target type and parameters.
struct WavDmTarget {
    std::uint64_t start;
    std::uint64_t length;
    std::string type;
    std::string parameters;
};

// How the system is asked: sysfs's root and proc's; what a path is (stat);
// the loop driver, through the device's node; the btrfs file system that a
// file named by a path lies on (its FSID, or "" for none); a device-mapper
// device's table.
struct WavStackSystem {
    std::string sysfs;
    std::string proc;
    std::function<int(const std::string& path, struct stat* st)> stat;
    std::function<bool(const std::string& node, dev_t loop, WavLoopHeld* held)> loopBacking;
    std::function<std::string(const std::string& path, dev_t device, ino_t inode)> btrfsOf;
    std::function<bool(dev_t device, std::vector<WavDmTarget>* table)> dmTable;
};

// The running system's: /sys, /proc, stat(2), and the drivers' ioctls.
WavStackSystem wavStackSystem();

// The FSID of the btrfs file system that the open descriptor lies on, or ""
// where it is no btrfs: only an open file tells it, since each subvolume has
// an anonymous device number of its own that no mount shows.
std::string wavBtrfsFsid(int fd);

// What the file `inode` on the file system of `device` lies on: the file, and
// what its file system is built on. `btrfs` is the file system's FSID where
// the open file told it. A file system with no device under it (tmpfs, NFS,
// FUSE, overlay: a type that needs none) has nothing under it.
WavStack wavInputStack(const WavStackSystem& system, dev_t device, ino_t inode,
                       const std::string& btrfs);

// What a write to a block device or a regular file lands in: the device and
// what it is built on, or the file itself (written through its file system,
// which puts the bytes nowhere else).
WavStack wavOutputStack(const WavStackSystem& system, const struct stat& output);

// Whether a write to `output` may land in anything that `input` lies on: a
// range of one device or file in both, overlapping; or, for an output that is
// a block device, a step of either stack that could not be resolved (a byte
// not written costs less than one written into the input).
bool wavStacksOverlap(const WavStack& input, const WavStack& output);
