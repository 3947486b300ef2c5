// SPDX-License-Identifier: MIT
// Messages: each goes to its standard stream as one write, the way the lines
// do, so that what the stream shows does not depend on a C runtime's
// conversions.
#include <initializer_list>
#include <string>
#include <string_view>

#include "pelkorn.h"

void wavSay(WavStream stream, std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view part : parts)
        for (char c : part) {
            if (c == '\n')
                out += kWavLineEnd;
            else
                out += c;
        }
    // A message that cannot be written has nowhere else to go; the status
    // says what matters.
    static_cast<void>(wavWriteAll(wavStandardSink(stream), out.data(), out.size()));
}
