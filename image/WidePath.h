// Windows only: paths between the core's UTF-8 and the system's UTF-16, and the names Windows
// gives to devices rather than files.
#pragma once

#include <string>
#include <string_view>

namespace zarn {

// UTF-8 to UTF-16 and back. Bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The path to hand to the wide file calls: made absolute, with the \\?\ prefix once it is too
// long for the plain form, so that paths past 260 characters work.
std::wstring SystemPath(const std::string& utf8);

// Whether a path names a device instead of a file: a \\.\ path (\\.\PhysicalDrive0, a pipe ...),
// or a last part that is a reserved name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$,
// with any extension and trailing dots or spaces), which Windows opens as the device in every
// folder.
bool NamesDevice(const std::string& utf8);

}  // namespace zarn
