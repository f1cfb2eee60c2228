// What changed between two images of one kind of setup block, read with one settings file:
// every setting whose shown value differs, by the name the window, the find box and the command
// line know it by, then the bytes that differ outside every changed setting. The command line's
// diff, the window's list of changes and its question before a close share this one rule.
// No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/ByteView.h"
#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"

namespace zarn {

// One setting whose shown value differs. before and after are UTF-8, as ListedValue gives them.
struct SettingChange {
  std::size_t control = 0;  // index into the plans' controls (both plans come from one file)
  std::uint32_t record = 0;
  std::size_t page = 0;  // index into the plans' pages
  std::string name, before, after;
};

struct ImageChanges {
  std::vector<SettingChange> changes;
  // Bytes at the same position that differ and belong to no changed setting's field, by where
  // they lie. The checksum byte of either block is counted apart and in neither of the two
  // others; bytes of the EEPROM place are counted where they lie, and once more in inEeprom.
  // A longer image's extra bytes count as differing.
  std::uint64_t otherInBlock = 0;  // inside either setup block's checksummed range
  std::uint64_t otherOutside = 0;  // anywhere else, bytes past 4 MiB included
  std::uint64_t inEeprom = 0;      // of those, inside the EEPROM place of this image size
  std::uint64_t checksum = 0;      // the checksum byte of either block
  // Nothing differs but, perhaps, the checksum byte, which every save writes afresh.
  bool Empty() const { return changes.empty() && otherInBlock == 0 && otherOutside == 0; }
};

// One side of a comparison: the plan of the settings file against the image, the image, and
// the bytes to compare (the loaded ones, at most the first 4 MiB).
struct ImageSide {
  const PagePlan& plan;
  const ImageBuffer& image;
  ByteView bytes;
};

// Why two images cannot be compared (no setup block in one, or blocks of different ids), or
// nothing when they can.
std::optional<std::string> WhyNotComparable(const ImageBuffer& a, const ImageBuffer& b);

// What differs from before to after; nothing when WhyNotComparable refuses them.
std::optional<ImageChanges> CompareImages(const SettingsFile& settings, const ImageSide& before,
                                          const ImageSide& after);

// "Page / Label: old → new", each part on one line (OneLine).
std::string ChangeLine(const SettingChange& change);
// "other bytes changed: 1 in the setup block, 0 outside it".
std::string OtherBytesLine(const ImageChanges& changes);
// Every ChangeLine and then OtherBytesLine, each ended by a line break.
std::string ChangesText(const ImageChanges& changes);

}  // namespace zarn
