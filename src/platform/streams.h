// SPDX-License-Identifier: MIT
// The platform's standard streams: how they are prepared, their sinks, what
// standard output is and its close, and whether a stream may write into a
// given file, one file for each system (streams_posix.cpp, streams_win32.cpp).
// Whether a stream is a terminal, and what a terminal takes, is the
// terminal's (terminal.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "block_writer.h"
#include "platform/input.h"
#include "reason.h"

enum class WavStream { Out, Err };

// Makes a failed write to standard output an error to handle, not the end of
// the process, and a closed standard stream one that cannot be written.
// Returns -1 if that cannot be done.
int wavStandardStreamsPrepare();

struct WavStack;  // what a file lies on, on Linux (device_stack.h)

// Frees a stack where the platform made one. (A plain deleter: no shared
// owner is needed, and none is looked up at run time.)
struct WavStackFree {
    void operator()(WavStack* stack) const;
};

// A file that no stream may write into: its identity; what only the open
// file tells of where it lies (on Linux, the FSID of the btrfs it is on, ""
// for any other); and, once a stream has needed it, everything it lies on,
// resolved once a run for both streams.
struct WavGround {
    WavFileId id{};
    std::string fileSystem;
    std::unique_ptr<WavStack, WavStackFree> stack;
};

// The ground of the file `id`, open as `open` where that is not null.
WavGround wavGroundOf(const WavFileId& id, std::FILE* open);

// Whether writing to a standard stream may put bytes into one of the files
// `grounds`: the stream is that file, or the block device that holds its
// file system; on Linux also anything whose writes land in what the file
// system lies on, at any depth (device_stack.h): a partition's range of its
// disk, a loop device's range of its backing file or device, a
// device-mapper device's ranges on its members, every device of a btrfs, the
// image a file system was mounted from, and a device built on any of those.
// Where what the file lies on cannot be told (no sysfs), no block device
// may be written. A disk file whose identity cannot be read counts as the
// file (Windows): a byte not written costs less than one written into the
// input.
bool wavStreamMayWriteInto(WavStream stream, std::span<WavGround> grounds);

// Standard output as the dump writes it: how many bytes of text one write
// should carry; whether that text is best stored past the formatting core's
// caches (line_format.h): into a file or onto a disk, where the writer's core
// copies each block out as soon as it has it; and whether it is a regular
// file or a device that is no terminal (the null device), where a progress
// line may be shown: no pipe or socket, whose reader may print to the
// terminal too, and no terminal, where the lines show themselves.
struct WavOutput {
    std::size_t blockSize;
    bool streamed;
    bool fileOrDevice;
};

WavOutput wavStandardOutput();

// A standard stream as the writer's sink: its bytes go out as they are, with
// no line-end translation. Its reader can leave (a write that fails with a
// broken pipe or a reset) only where it is a pipe or a socket; anywhere else
// that failure is a failed output.
WavSink wavStandardSink(WavStream stream);

// Closes standard output, once nothing more will be written to it. Returns -1
// if the close reports a failure, and why: some outputs (NFS, FUSE, a disk
// quota) report a lost write only there.
int wavStandardOutputClose(WavWhy* why);
