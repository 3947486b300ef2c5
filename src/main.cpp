// SPDX-License-Identifier: MIT
// Entry: checks the argument, runs the header scan and then the dump on the
// same file name, and turns their results into the exit status.
#include <cstdint>

#include "pelkorn.h"

static void usage()
{
    wavSay(WavMessage::Usage);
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
    std::int64_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    WavName fileName = wavNameFromArg(argv[1]);
    if (wavHeaderRead(fileName, &bitsPerSample, &dataOffset, &dataSize) != 0)
        return -1;
    if (wavDump(fileName, bitsPerSample, dataOffset, dataSize) != 0)
        return -1;
    return 0;
}

// Windows hands wmain the command line in UTF-16, so that any name opens.
#ifdef _WIN32
int wmain(int argc, wchar_t* argv[])
#else
int main(int argc, char* argv[])
#endif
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
