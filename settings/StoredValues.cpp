// SPDX-License-Identifier: MIT
#include "settings/StoredValues.h"

#include <algorithm>

#include "image/Fields.h"
#include "settings/Text1252.h"

namespace zarn {

std::optional<WrongValue> WrongStoredValue(const PagePlan& plan, std::size_t control,
                                           const ImageBuffer& image) {
  const PlannedControl& c = plan.controls[control];
  if (!c.place) return std::nullopt;
  switch (c.kind) {
    case ControlKind::kFixedList:
    case ControlKind::kNameList: {
      const auto number = NumberAt(image, *c.place);
      if (!number || *number < c.items.size() || (c.items.empty() && *number == 0))
        return std::nullopt;
      return WrongValue{control, WrongValue::Kind::kNoChoice, *number, 0};
    }
    case ControlKind::kText: {
      const FieldPlace& p = *c.place;
      if (p.IsNumber() || p.size == 0) return std::nullopt;
      const std::uint8_t* from = image.Data() + p.imageOffset;
      if (std::find(from, from + p.size, std::uint8_t{0}) != from + p.size) return std::nullopt;
      return WrongValue{control, WrongValue::Kind::kNoNul, 0, p.size};
    }
    case ControlKind::kLabel:
      break;
  }
  return std::nullopt;
}

std::vector<WrongValue> WrongStoredValues(const PagePlan& plan, const ImageBuffer& image) {
  std::vector<WrongValue> wrong;
  for (std::size_t i = 0; i < plan.controls.size(); ++i)
    if (auto w = WrongStoredValue(plan, i, image)) wrong.push_back(*w);
  return wrong;
}

std::string NoChoiceText(std::uint32_t number) {
  return "#" + std::to_string(number) + " (no choice)";
}

std::string WrongValueText(const WrongValue& wrong) {
  if (wrong.kind == WrongValue::Kind::kNoChoice) return NoChoiceText(wrong.number);
  return "no NUL in its " + std::to_string(wrong.size) + (wrong.size == 1 ? " byte" : " bytes");
}

std::string WrongValueLine(const PagePlan& plan, const WrongValue& wrong) {
  return OneLine(SettingName(plan, wrong.control)) + ": " + WrongValueText(wrong);
}

}  // namespace zarn
