// SPDX-License-Identifier: MIT
#include "settings/Changes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/Hex.h"
#include "settings/ListedText.h"
#include "settings/Text1252.h"

namespace zarn {
namespace {

// Half-open: begin belongs to the range and end does not, so adjoining ranges share no byte.
struct Range {
  std::uint64_t begin, end;
};

// Whether a control shows the same on both sides: the stored texts it shows are compared first,
// as most settings are unchanged and equal bytes show equal values.
bool SameValue(const PlannedControl& a, const PlannedControl& b) {
  switch (a.kind) {
    case ControlKind::kLabel:
      return true;
    case ControlKind::kText:
      if (a.text == b.text) return true;
      break;
    case ControlKind::kFixedList:
    case ControlKind::kNameList:
      if (!a.selection && !b.selection) return true;
      if (a.selection && b.selection && a.items[*a.selection] == b.items[*b.selection]) return true;
      break;
  }
  // Differing bytes can still list alike, for example two names that differ only past ListedName's
  // cut, so the listed text has the last word.
  return ListedValue(a) == ListedValue(b);
}

// A control without a place, or with an empty one, explains no bytes.
void AddPlace(std::vector<Range>& ranges, const std::optional<FieldPlace>& place) {
  if (place && place->size > 0)
    ranges.push_back({place->imageOffset, std::uint64_t{place->imageOffset} + place->size});
}

bool Inside(const std::vector<Range>& sorted, std::uint64_t at) {
  // The last range that begins at or before at; ranges are merged, so it is the only candidate.
  auto it = std::upper_bound(sorted.begin(), sorted.end(), at,
                             [](std::uint64_t v, const Range& r) { return v < r.begin; });
  return it != sorted.begin() && at < std::prev(it)->end;
}

// Sorting by begin lets one pass join ranges that overlap or touch: [10,14), [14,16) and [20,22)
// become [10,16) and [20,22). Inside depends on this: with [0,100) and [10,12) left apart, a
// lookup of 50 would try only [10,12) and miss.
std::vector<Range> Merged(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& x, const Range& y) { return x.begin < y.begin; });
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (!out.empty() && r.begin <= out.back().end)
      out.back().end = std::max(out.back().end, r.end);
    else
      out.push_back(r);
  }
  return out;
}

}  // namespace

std::optional<std::string> WhyNotComparable(const ImageBuffer& a, const ImageBuffer& b) {
  if (!a.HasSetupBlock() || !b.HasSetupBlock())
    return std::string("an image without a setup block cannot be compared");
  if (a.BlockId() != b.BlockId())
    return "the images hold different kinds of setup block (" + Hex(a.BlockId()) + " and " +
           Hex(b.BlockId()) + "); they cannot be compared";
  return std::nullopt;
}

std::optional<ImageChanges> CompareImages(const SettingsFile& settings, const ImageSide& before,
                                          const ImageSide& after) {
  if (WhyNotComparable(before.image, after.image)) return std::nullopt;
  ImageChanges out;
  std::vector<Range> explained;
  // The index pairs the controls, so it must stay within both lists.
  const std::size_t common = std::min(before.plan.controls.size(), after.plan.controls.size());
  for (std::size_t i = 0; i < common; ++i) {
    const PlannedControl& ca = before.plan.controls[i];
    const PlannedControl& cb = after.plan.controls[i];
    if (ca.kind == ControlKind::kLabel || SameValue(ca, cb)) continue;
    // The places of both sides count, as a differing byte under either one belongs to this change.
    AddPlace(explained, ca.place);
    AddPlace(explained, cb.place);
    out.changes.push_back(
        {i, ca.record, ca.page, SettingName(before.plan, i), ListedValue(ca), ListedValue(cb)});
  }
  explained = Merged(std::move(explained));

  std::vector<Range> blocks;
  std::vector<std::uint64_t> checksums;
  for (const ImageBuffer* image : {&before.image, &after.image}) {
    const auto at = static_cast<std::uint64_t>(image->SetupBlockOffset());
    // Each block's length comes from its own header, so the two ranges can differ.
    blocks.push_back({at, at + *image->View().U32(at + kSetupLengthOffset)});
    checksums.push_back(at + kSetupChecksumOffset);
  }
  // The EEPROM place of images of the size either side has.
  const EepromDescriptor eeprom = settings.Eeprom();
  std::optional<Range> eepromPlace;
  if (settings.IsLoaded() &&
      (eeprom.imageSize == before.bytes.size() || eeprom.imageSize == after.bytes.size()))
    eepromPlace =
        Range{eeprom.offset, std::uint64_t{eeprom.offset} + eeprom.marker.size() + kEepromSize};

  // Called once for each differing position. The order of the tests matters: a byte of a changed
  // setting is counted nowhere, and a checksum byte must be taken out before the block test, which
  // could otherwise put it in otherInBlock.
  auto count = [&](std::uint64_t i) {
    if (Inside(explained, i)) return;
    if (i == checksums[0] || i == checksums[1]) {
      ++out.checksum;
      return;
    }
    const bool inBlock = std::any_of(blocks.begin(), blocks.end(),
                                     [i](const Range& r) { return i >= r.begin && i < r.end; });
    ++(inBlock ? out.otherInBlock : out.otherOutside);
    if (eepromPlace && i >= eepromPlace->begin && i < eepromPlace->end) ++out.inEeprom;
  };
  const std::uint8_t* a = before.bytes.data();
  const std::uint8_t* b = after.bytes.data();
  const std::size_t shared = std::min(before.bytes.size(), after.bytes.size());
  // Equal stretches are passed over a few kilobytes at a time.
  constexpr std::size_t kStretch = 4096;
  for (std::size_t at = 0; at < shared; at += kStretch) {
    const std::size_t n = std::min(kStretch, shared - at);
    if (std::memcmp(a + at, b + at, n) == 0) continue;
    for (std::size_t i = at; i < at + n; ++i)
      if (a[i] != b[i]) count(i);
  }
  const std::size_t longer = std::max(before.bytes.size(), after.bytes.size());
  // Past the shorter image there is nothing to compare: with sizes 100 and 103, positions 100 to
  // 102 each go to count.
  for (std::size_t i = shared; i < longer; ++i) count(i);
  return out;
}

std::string ChangeLine(const SettingChange& change) {
  return OneLine(change.name) + ": " + OneLine(change.before) + " \u2192 " + OneLine(change.after);
}

std::string OtherBytesLine(const ImageChanges& changes) {
  return "other bytes changed: " + std::to_string(changes.otherInBlock) + " in the setup block, " +
         std::to_string(changes.otherOutside) + " outside it";
}

std::string ChangesText(const ImageChanges& changes) {
  std::string out;
  for (const SettingChange& c : changes.changes) out += ChangeLine(c) + "\n";
  return out + OtherBytesLine(changes) + "\n";
}

}  // namespace zarn
