#include "settings/ListedText.h"

#include "settings/Text1252.h"

namespace zarn {

std::string ListedValue(const PlannedControl& c) {
  if ((c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList) && c.selection)
    return DecodeText(ListedName(c.items[*c.selection]));
  return ShownValue(c);
}

}  // namespace zarn
