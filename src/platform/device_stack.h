// SPDX-License-Identifier: MIT
// The device stack on Linux (device_stack_linux.cpp): what the input's file
// system lies on, and what a write to an output lands in, each resolved the
// same way through sysfs into ranges of block devices and files, at any
// depth: a partition as its range of its whole disk, a loop device as its
// offset and size limit in its backing file or device, a device-mapper or md
// device as its members (whole: their mapping is not in sysfs). The streams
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

// Every range at every level of a stack, and whether a step that sysfs shows
// could not be read (a loop device's backing that cannot be identified).
struct WavStack {
    std::vector<WavExtent> extents;
    bool unknown = false;
};

// How the system is asked: sysfs's root; what a path is (stat); and the file
// that backs a loop device as the loop driver holds it (LOOP_GET_STATUS64):
// its device and inode, which stay the file's when its name is deleted.
struct WavStackSystem {
    std::string sysfs;
    std::function<int(const std::string& path, struct stat* st)> stat;
    std::function<bool(dev_t loop, dev_t* device, ino_t* inode)> loopBacking;
};

// The running system's: /sys, stat(2), and the loop driver through the
// device's node in /dev.
WavStackSystem wavStackSystem();

// What the file `inode` on the file system of `device` lies on: the file, the
// block device of its file system, and what that is built on. A file system
// with no block device of its own (tmpfs, NFS, overlay: a device that sysfs
// does not list) has nothing under it.
WavStack wavInputStack(const WavStackSystem& system, dev_t device, ino_t inode);

// What a write to a block device or a regular file lands in: the device and
// what it is built on, or the file itself (written through its file system,
// which puts the bytes nowhere else).
WavStack wavOutputStack(const WavStackSystem& system, const struct stat& output);

// Whether a write to `output` may land in anything that `input` lies on: a
// range of one device or file in both, overlapping; or, for an output that is
// a block device, a step of either stack that could not be read (a byte not
// written costs less than one written into the input).
bool wavStacksOverlap(const WavStack& input, const WavStack& output);
