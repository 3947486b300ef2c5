# SPDX-License-Identifier: MIT
# cmake -DIN=file -DOUT=file -P crlf.cmake: copies a UTF-8 text file for the
# Windows package, with CR LF line ends and a byte-order mark: Notepad and
# type expect the line ends, and the mark tells every supported Notepad that
# the Japanese text is UTF-8, not the system's code page.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUT}" "${bom}${text}")
