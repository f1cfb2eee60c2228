// SPDX-License-Identifier: MIT
#include "settings/Verify.h"

#include <algorithm>

#include "settings/ListedText.h"

namespace zarn {

const char* StuckWord(Stuck stuck) {
  switch (stuck) {
    case Stuck::kKept:
      return "kept";
    case Stuck::kReverted:
      return "reverted";
    case Stuck::kOther:
      break;
  }
  // Reached for kOther through its break, and also for a value outside the enumerators, so each
  // path returns a string.
  return "other";
}

std::size_t Verification::Count(Stuck stuck) const {
  return static_cast<std::size_t>(
      std::count_if(settings.begin(), settings.end(),
                    [stuck](const VerifiedSetting& s) { return s.stuck == stuck; }));
}

std::optional<Verification> VerifyReadback(const SettingsFile& settings, const ImageSide& intended,
                                           const ImageSide& readback, const ImageSide* original) {
  // Both checks come first because the CompareImages results below are dereferenced without a
  // test.
  if (WhyNotComparable(intended.image, readback.image)) return std::nullopt;
  if (original && WhyNotComparable(intended.image, original->image)) return std::nullopt;
  // Every plan comes from one settings file, so a control's index names one setting in each;
  // the block's walk may still end earlier in one image than another.
  const std::size_t common =
      std::min({intended.plan.controls.size(), readback.plan.controls.size(),
                original ? original->plan.controls.size() : intended.plan.controls.size()});
  std::vector<std::size_t> checked;
  if (original) {
    const auto written = CompareImages(settings, *original, intended);
    // Indexes at or past common are dropped, since the loop below uses each one on every plan:
    // with plans of 12, 10 and 12 controls, a change to control 11 is not classified.
    for (const SettingChange& c : written->changes)
      if (c.control < common) checked.push_back(c.control);
  } else {
    for (std::size_t i = 0; i < common; ++i)
      if (intended.plan.controls[i].kind != ControlKind::kLabel) checked.push_back(i);
  }

  Verification out;
  for (std::size_t i : checked) {
    VerifiedSetting s;
    s.control = i;
    s.name = SettingName(intended.plan, i);
    s.intended = ListedValue(intended.plan.controls[i]);
    s.readback = ListedValue(readback.plan.controls[i]);
    if (original) s.original = ListedValue(original->plan.controls[i]);
    // Shown texts are compared, and kept is tested first, so it wins when all three agree. With
    // original "Auto" and intended "Fast", a read-back "Auto" is reverted and "Slow" is other;
    // without an original, any mismatch is other.
    s.stuck = s.readback == s.intended                  ? Stuck::kKept
              : s.original && s.readback == *s.original ? Stuck::kReverted
                                                        : Stuck::kOther;
    out.settings.push_back(std::move(s));
  }
  const auto read = CompareImages(settings, intended, readback);
  // The binary search needs checked in ascending order; settings found there were classified above
  // and are not reported a second time.
  for (const SettingChange& c : read->changes)
    if (!std::binary_search(checked.begin(), checked.end(), c.control))
      out.alsoChanged.push_back(c);
  out.otherInBlock = read->otherInBlock;
  out.otherOutside = read->otherOutside;
  return out;
}

}  // namespace zarn
