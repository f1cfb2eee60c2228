// SPDX-License-Identifier: MIT
#include "settings/ListedText.h"

#include "settings/Text1252.h"

namespace zarn {

namespace {

// The stored bytes a list's or a text field's value is listed from: the chosen name cut by
// ListedName (nothing without a choice), or the text.
std::string_view StoredValue(const PlannedControl& c) {
  if (c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList)
    return c.selection ? ListedName(c.items[*c.selection]) : std::string_view();
  return c.text;
}

}  // namespace

std::string ListedValue(const PlannedControl& c) {
  return c.kind == ControlKind::kLabel ? ShownCaption(c.caption) : DecodeText(StoredValue(c));
}

void AppendListedValue(std::string& out, const PlannedControl& c, Escape form) {
  if (c.kind == ControlKind::kLabel)
    AppendEscaped(out, ShownCaption(c.caption), form);
  else
    AppendEscaped(out, DecodeText(StoredValue(c)), form);
}

}  // namespace zarn
