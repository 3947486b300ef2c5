// SPDX-License-Identifier: MIT
// Each message's two forms say the same thing: its Shift_JIS bytes, decoded
// as code page 932 by the platform, are its UTF-8 text byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "message.h"

namespace {

// The bytes as code page 932, in UTF-8; "(undecodable)" if they are not.
std::string fromCp932(std::string_view sjis)
{
#ifdef _WIN32
    int n = static_cast<int>(sjis.size());
    int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, sjis.data(), n, nullptr, 0);
    if (wide == 0)
        return "(undecodable)";
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, sjis.data(), n, w.data(), wide);
    int narrow = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
#else
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (reinterpret_cast<std::intptr_t>(cd) == -1)
        return "(no CP932 converter)";
    std::string in(sjis), out(in.size() * 3, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        return "(undecodable)";
    out.resize(out.size() - dstLeft);
    return out;
#endif
}

TEST(Messages, EachShiftJisFormSaysItsUtf8Text)
{
    for (int i = 0; i <= static_cast<int>(WavMessage::DumpFailed); ++i) {
        WavText text = wavMessageText(static_cast<WavMessage>(i));
        SCOPED_TRACE(std::string(text.utf8));
        EXPECT_EQ(fromCp932(text.sjis), text.utf8);
        // A message with nothing Japanese in it would show the same on any
        // terminal: each form must be the tool's own Japanese.
        EXPECT_NE(text.sjis, text.utf8);
    }
}

}  // namespace
