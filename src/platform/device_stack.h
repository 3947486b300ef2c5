// SPDX-License-Identifier: MIT
// The device stack on Linux: what a file system's block device is built on,
// as sysfs tells it (device_stack_linux.cpp). The streams (streams_posix.cpp)
// ask it whether an output writes under the input.
#pragma once

#include <sys/types.h>

#include "platform/input.h"

// A file system's block device may be built on others: a partition on its
// whole disk, a device-mapper or md device on its members, a loop device on
// a file, which lies in a file system of its own. sysfs tells each step.
// How deep a stack is followed: far deeper than any real one.
constexpr int kStackDepth = 16;

// What a write to standard output lands in: the block device it is, or the
// regular file it is; and a loop device's backing file.
struct WavTarget {
    bool block;
    dev_t device;  // a block device's number
    bool file;
    WavFileId id;  // a regular file, or the file behind a loop device
};

// Whether `target` is the block device `device` or anything it is built on,
// as far as sysfs tells: its whole disk, its members, a loop device's
// backing file and what holds that, each in turn.
bool wavStackHolds(dev_t device, const WavTarget& target, int depth);
