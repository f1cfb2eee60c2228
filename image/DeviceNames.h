// The paths Windows opens as a device rather than a file. A rule of text only, built on every
// system so that its table is tested on Linux as well as under Windows; the Windows side of the
// file layer asks it before every open.
// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace zarn {

// Whether Windows would open the path (UTF-8, either slash) as a device instead of a file:
// - a device path: \\.\ (\\.\PhysicalDrive0, \\.\pipe\...), //?/ and the like, \\?\GLOBALROOT,
//   and a literal \\?\ or \??\ path that is neither a drive's file (\\?\C:\...), a share's
//   (\\?\UNC\...) nor a volume's (\\?\Volume{...}\...);
// - or, in every other form, a last part whose name before the first dot or colon, without the
//   spaces that end it, is CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, COM¹ COM² COM³,
//   LPT¹ LPT² LPT³, CONIN$ or CONOUT$, in any case and in any folder ("nul.txt", "Com1:",
//   "dir\con:", "C:aux", "LPT¹ .log"), which Windows keeps for the device everywhere.
bool NamesDevice(std::string_view utf8);

}  // namespace zarn
