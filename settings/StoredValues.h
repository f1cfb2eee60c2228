// Stored values that no control can show as stored: a list's number that names none of its
// choices, and a text whose field holds no NUL. The window shows such a list with no selection
// and such a text cut to its field's size - 1 characters; the checker, get and the window's
// note on load read this one rule. No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"

namespace zarn {

struct WrongValue {
  enum class Kind {
    kNoChoice,  // a list's 4-byte number names none of its choices
    kNoNul,     // a text field's bytes hold no NUL
  };
  std::size_t control = 0;  // index into the plan's controls
  Kind kind = Kind::kNoChoice;
  std::uint32_t number = 0;  // kNoChoice: the stored number
  std::uint32_t size = 0;    // kNoNul: the field's size in bytes
};

// The control's stored value when it is wrong, read against image as the plan shows it (a name
// list's choices as planned). A list that offers no choice at all and holds 0 (a blank field)
// is not wrong; a list without a 4-byte field, or a text field that is a number, has no bytes or
// cannot be reached, has no stored value to be wrong.
std::optional<WrongValue> WrongStoredValue(const PagePlan& plan, std::size_t control,
                                           const ImageBuffer& image);
// Every wrong stored value of the plan, in record order.
std::vector<WrongValue> WrongStoredValues(const PagePlan& plan, const ImageBuffer& image);

// How a list's number that names no choice is shown: "#7 (no choice)".
std::string NoChoiceText(std::uint32_t number);
// What is wrong, for a person: "#7 (no choice)", "no NUL in its 16 bytes".
std::string WrongValueText(const WrongValue& wrong);
// "Page / Label: #7 (no choice)", on one line.
std::string WrongValueLine(const PagePlan& plan, const WrongValue& wrong);

}  // namespace zarn
