// SPDX-License-Identifier: MIT
#include "settings/ListedText.h"

#include "settings/Defaults.h"
#include "settings/StoredValues.h"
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

std::optional<std::string> ListedDefault(const PlannedControl& c) {
  if (c.kind == ControlKind::kLabel || !c.defaultValue || !c.place ||
      WhyDefaultDoesNotFit(c.place->size, *c.defaultValue))
    return std::nullopt;
  if (c.kind == ControlKind::kText)
    return DecodeText(DefaultText(*c.defaultValue).substr(0, kMaxEditLength));
  const auto number = DefaultNumber(*c.defaultValue);
  if (!number) return std::nullopt;  // a list on a text field: it shows no choice at all
  if (*number >= c.items.size()) return NoChoiceText(*number);
  return DecodeText(ListedName(c.items[*number]));
}

}  // namespace zarn
