// How a setting's value is listed, by the command line and by the window's list of changes
// alike: a name list's chosen name cut like a text field's text. The escapes that keep it on one
// line, or inside a JSON string, are Text1252's. No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/PagePlan.h"
#include "settings/Text1252.h"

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
// Appends ListedValue(control) escaped for form.
void AppendListedValue(std::string& out, const PlannedControl& control, Escape form);

// What the control would list with its default written: a list's choice (a name list's from the
// names it offers now; "#7 (no choice)" for a number that names none), a text field's text.
// Nothing when it has no default, or one that does not fit its field (WhyDefaultDoesNotFit).
std::optional<std::string> ListedDefault(const PlannedControl& control);

}  // namespace zarn
