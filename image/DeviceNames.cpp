// SPDX-License-Identifier: MIT
#include "image/DeviceNames.h"

#include <algorithm>
#include <array>
#include <string>

namespace zarn {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return Upper(a) == Upper(b); });
}

// What follows \\?\ or \??\ names a file only on a drive (C:\...), a share (UNC\server\...) or a
// volume (Volume{guid}\...); anything else there is an object of the system's own namespace:
// \\?\COM1, \\?\C: (the volume itself), \\?\GLOBALROOT\Device\...
bool LiteralNamesFile(std::string_view rest) {
  if (rest.size() >= 3 && IsLetter(rest[0]) && rest[1] == ':' && rest[2] == '\\') return true;
  if (StartsWithNoCase(rest, "UNC\\")) return true;
  if (StartsWithNoCase(rest, "Volume{")) {
    const std::size_t close = rest.find('}');
    return close != std::string_view::npos && close + 1 < rest.size() && rest[close + 1] == '\\';
  }
  return false;
}

// The digits Windows takes after COM and LPT: 0 to 9 and the superscripts of Latin-1, which
// its digit test counts too (here in UTF-8).
bool IsPortDigit(std::string_view digit) {
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

bool NamesDevice(std::string_view path) {
  // The literal form, which only backslashes make: Windows hands it over as it stands, so no
  // name is reserved in it, but it reaches every device by its own name.
  if (path.starts_with("\\\\?\\") || path.starts_with("\\??\\"))
    return !LiteralNamesFile(path.substr(4));
  // \\.\ and the same with either slash, or with "?" in any other spelling: a device path.
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == '.' || path[2] == '?') && IsSeparator(path[3]))
    return true;

  // The last part: after the last separator, or after the drive of "C:aux". A colon after it
  // ends the name ("COM1:", "nul:stream"), as the first dot does ("nul.tar.gz"), and the
  // spaces before either are dropped ("aux .txt").
  const std::size_t separator = path.find_last_of("\\/");
  std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  if (start == 0 && path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') start = 2;
  std::string_view name = path.substr(start);
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Longer than CONOUT$: no device's name.
  if (name.size() > 7) return false;
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), Upper);

  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  if (std::find(kNames.begin(), kNames.end(), upper) != kNames.end()) return true;
  const std::string_view view = upper;
  return (view.starts_with("COM") || view.starts_with("LPT")) && IsPortDigit(view.substr(3));
}

}  // namespace zarn
