// SPDX-License-Identifier: MIT
// The language on Windows: see language.h.
#include "platform/language.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <windows.h>

WavLanguageChoice wavLanguageChoice()
{
    return {PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja" : "en", "", ""};
}

namespace {

std::string wavWiden(std::string_view utf8)
{
    std::wstring wide;
    int bytes = static_cast<int>(utf8.size());
    int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    wide.resize(static_cast<std::size_t>(chars));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), chars);
    return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)};
}

}  // namespace

// A console takes UTF-16 whatever its code page, and a name shows as typed
// (UTF-8 from the wide command line). A backslash shows as it is: it
// separates a Windows path's names and is never part of one.
bool wavTerminalSetOpen(const WavLanguageChoice&, WavTerminalSet* set)
{
    set->encode = wavWiden;
    set->shows = [](std::string_view) { return true; };
    set->decode = nullptr;  // the name is UTF-8
    set->backslashDoubled = false;
    set->name = wavWiden;
    return true;
}

std::string wavTerminalAscii(std::string_view ascii)
{
    std::wstring text(ascii.begin(), ascii.end());
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
}
