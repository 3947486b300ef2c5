// SPDX-License-Identifier: MIT
// Entry: checks the argument, runs the header scan and then the dump on the
// same file name, and turns their results into the exit status. It owns the
// standard streams: it prepares them first and closes standard output last.
#include <cstdint>

#include "message.h"
#include "pelkorn.h"
#include "platform/input.h"
#include "platform/streams.h"

static void usage()
{
    WavGuard nothing;  // nothing is open yet
    wavSay(WavMessage::Usage, nothing, nullptr);
}

static int wavRun(int argc, WavChar* argv[])
{
    if (wavStandardStreamsPrepare() != 0)
        return -1;
    if (argc != 2) {
        usage();
        return -1;
    }
    std::uint16_t bitsPerSample = 0;
    std::uint16_t format = 0;
    std::int64_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    // The scan's file, kept open until the dump has read it, and what no
    // message may reach.
    WavInput input;
    WavGuard guard;
    WavName fileName = wavNameFromArg(argv[1]);
    if (wavHeaderRead(fileName, &bitsPerSample, &format, &dataOffset, &dataSize, &input, &guard) !=
        0)
        return -1;
    if (wavDump(fileName, bitsPerSample, format, dataOffset, dataSize, input, guard) != 0)
        return -1;
    // Some outputs report a lost write only at the close. A failed dump
    // leaves standard output open: its message may still be on the way.
    WavWhy why;
    if (wavStandardOutputClose(&why) != 0) {
        why.output = true;
        wavSayInsteadOfOutput(WavMessage::DumpFailed, guard, fileName, why);
        return -1;
    }
    return 0;
}

int WAV_MAIN(int argc, WavChar* argv[])
{
    // The standard library says "no memory" by throwing. The dump's buffers
    // are asked for without exceptions; anything smaller that fails ends the
    // run here, failed, rather than in std::terminate.
    try {
        return wavRun(argc, argv);
    } catch (...) {
        return -1;
    }
}
