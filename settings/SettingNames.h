// Finding a control by the name a person knows it by, for the command line, the window and
// profiles alike.
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/PagePlan.h"

namespace zarn {

enum class NameLookup { kFound, kUnknown, kAmbiguous };

struct FoundSetting {
  NameLookup kind = NameLookup::kUnknown;
  std::optional<std::size_t> control;   // index into the plan's controls, when found
  std::vector<std::size_t> candidates;  // the controls the name fits, when ambiguous
};

// The names of a plan's controls, indexed once, so that looking up many names costs one probe
// each. A name is the control's SettingName, or the same with control characters escaped as a
// listing writes them (OneLine), or "Page / #0x1F4" by its record offset (hex digits in either
// case), which always names that one control. Names are matched whole, case included.
class SettingNames {
 public:
  // Every control's name.
  explicit SettingNames(const PagePlan& plan);

  FoundSetting Find(std::string_view name) const;
  // Whether a text of this many bytes could name anything Find finds: a way to skip texts
  // without hashing them.
  bool MayName(std::size_t bytes) const {
    return std::binary_search(lengths_.begin(), lengths_.end(), bytes);
  }

 private:
  // Whether name is the control's name as shown or as listed.
  bool IsNameOf(std::size_t control, std::string_view name) const;

  const PagePlan& plan_;
  // The hash of each control's name as shown and, where escaping changes it, as listed, with
  // the control: sorted, so that a lookup is one binary search and a check of what it finds.
  std::vector<std::pair<std::size_t, std::size_t>> byHash_;
  std::vector<std::string> pages_, listedPages_;  // captions as shown and escaped
  std::vector<std::size_t> lengths_;  // of the indexed names and the record names, sorted
};

}  // namespace zarn
