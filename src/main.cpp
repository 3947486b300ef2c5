// SPDX-License-Identifier: MIT
// Entry: checks the argument, runs the header scan and then the dump on the
// same file name, and turns their results into the exit status.
#include <cstdint>

#include "pelkorn.h"

static void usage()
{
    // wav ファイルをテキストでダンプします.
    // 引数に <入力ファイル名> を指定してください.
    //
    // 例 : pelkorn  in.wav
    // clang-format off
    wavSay(WavStream::Err, {
           "wav \x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x65\x83\x4c"
           "\x83\x58\x83\x67\x82\xc5\x83\x5f\x83\x93\x83\x76\x82\xb5\x82"
           "\xdc\x82\xb7" ".\n"
           "\x88\xf8\x90\x94\x82\xc9" " <"
           "\x93\xfc\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc" "> "
           "\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82"
           "\xb3\x82\xa2" ".\n"
           "\n"
           "\x97\xe1" " : pelkorn  in.wav\n"});
    // clang-format on
}

// Windows hands wmain the command line in UTF-16, so that any name opens.
#ifdef _WIN32
int wmain(int argc, wchar_t* argv[])
#else
int main(int argc, char* argv[])
#endif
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
