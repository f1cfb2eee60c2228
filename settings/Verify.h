// Whether the settings written to a chip stuck: an image read back from the chip after the board
// booted, against the image that was written and, when known, the one it replaced. The command
// line's verify is a view of this rule. No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/Changes.h"

namespace zarn {

enum class Stuck {
  kKept,      // the read-back image shows the value that was written
  kReverted,  // it shows the original's value again
  kOther,     // it shows a third value
};

// "kept", "reverted", "other".
const char* StuckWord(Stuck stuck);

struct VerifiedSetting {
  std::size_t control = 0;  // index into the plans' controls
  std::string name;
  std::string intended, readback;  // shown values, UTF-8
  std::optional<std::string> original;
  Stuck stuck = Stuck::kKept;
};

struct Verification {
  // Each setting the written image changed from the original (or every setting when there is
  // no original), in record order.
  std::vector<VerifiedSetting> settings;
  // Settings the written image did not change whose value the read-back image shows changed.
  std::vector<SettingChange> alsoChanged;
  // Bytes between the written and the read-back image that no setting explains, as diff counts
  // them (the checksum byte apart).
  std::uint64_t otherInBlock = 0, otherOutside = 0;
  std::size_t Count(Stuck stuck) const;
  bool AllKept() const { return Count(Stuck::kKept) == settings.size(); }
};

// Classifies every setting of intended against readback (and original, when given). Nothing
// when the images cannot be compared (WhyNotComparable says why).
std::optional<Verification> VerifyReadback(const SettingsFile& settings, const ImageSide& intended,
                                           const ImageSide& readback,
                                           const ImageSide* original = nullptr);

}  // namespace zarn
