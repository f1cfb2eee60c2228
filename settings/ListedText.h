// How a setting's value is listed on one line, by the command line and by the window's list of
// changes alike: a name list's chosen name cut like a text field's text, control characters
// escaped, and the same as a JSON string. No Qt here.
#pragma once

#include <string>
#include <string_view>

#include "settings/PagePlan.h"

namespace zarn {

// A name list's names come from text fields of any size: listed, they are cut like a text
// field's text at kMaxEditLength characters, so that what a listing writes stays bounded by what
// the records ask for.
inline std::string_view ListedName(std::string_view stored) {
  return stored.substr(0, kMaxEditLength);
}

// What a listing shows of a control: ShownValue, with a name list's chosen name cut by
// ListedName.
std::string ListedValue(const PlannedControl& control);

// A text on one line: control characters (C0, DEL, C1) become \n, \t, \r or \xNN, so that a
// caption or text with a line break cannot split a setting's line. Valid UTF-8 in, out.
std::string OneLine(std::string_view utf8);
void AppendOneLine(std::string& out, std::string_view utf8);

// A JSON string literal holding utf8 (valid UTF-8; control characters escaped).
std::string JsonString(std::string_view utf8);

}  // namespace zarn
