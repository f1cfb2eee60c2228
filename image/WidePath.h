// Windows only: paths between the core's UTF-8 and the system's UTF-16. The paths Windows opens
// as devices (NamesDevice) are a rule of text, in DeviceNames.h.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "image/DeviceNames.h"

namespace zarn {

// UTF-8 to UTF-16 and back. Bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The path to hand to the wide file calls: made absolute, with the \\?\ prefix once it is too
// long for the plain form, so that paths past 260 characters work.
std::wstring SystemPath(const std::string& utf8);

}  // namespace zarn
