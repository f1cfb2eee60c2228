// Arbitrary bytes as two images of one kind (the input split in two): what changed from the
// first to the second, with the rule's promise checked. Setting every listed new value on the
// first image through the calls zarn-settings set makes (again for what is listed then, as a
// name list can show another name once the names are set) leaves no setting that differs from
// the second, and an image compared with itself shows no change.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzBoard.h"
#include "LentImage.h"
#include "image/Fields.h"
#include "settings/Changes.h"
#include "settings/PagePlan.h"
#include "settings/Text1252.h"
#include "tools/ImageSettings.h"
#include "tools/Json.h"

using namespace zarn;

namespace {

// set takes a value first as a choice's shown name, then "#N" as the index N: a name list
// whose names include "#N" itself is given its number directly.
bool ShadowsIndex(const PlannedControl& list, std::uint32_t index) {
  const std::string byIndex = "#" + std::to_string(index);
  return std::any_of(list.items.begin(), list.items.end(),
                     [&](std::string_view item) { return DecodeText(item) == byIndex; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SettingsFile& settings = fuzz::BoardSettings();
  static auto before = std::make_unique<ImageBuffer>();
  static auto after = std::make_unique<ImageBuffer>();
  const std::size_t half = size / 2;
  fuzz::LoadBoardImage(*before, data, half, 0);
  fuzz::LoadBoardImage(*after, data + half, size - half, 1);
  const PagePlan planA = PlanPages(settings, *before), planB = PlanPages(settings, *after);

  const auto same = CompareImages(settings, {planA, *before, before->Loaded()},
                                  {planA, *before, before->Loaded()});
  if (!same || !same->Empty() || same->checksum != 0) std::abort();
  const auto changes =
      CompareImages(settings, {planA, *before, before->Loaded()}, {planB, *after, after->Loaded()});
  if (!changes) std::abort();
  if (ChangesText(*changes).empty() || tool::JsonText(tool::DiffJson(*changes)).empty())
    std::abort();

  // The listed new values, as set would take them: a list by its choice's index (names may
  // repeat), a text by its text. A list that shows no choice cannot be set by name: its number
  // is stored as it is. A list whose shown name stayed the same can show another one once the
  // names are set, and is listed then: a second round sets it, a third finds nothing.
  std::optional<ImageChanges> left = changes;
  for (int round = 0; round < 3 && !left->changes.empty(); ++round) {
    std::vector<std::string> assignments;
    for (const SettingChange& c : left->changes) {
      const PlannedControl& b = planB.controls[c.control];
      if (b.kind == ControlKind::kText) {
        assignments.push_back(c.name + "=" + c.after);
      } else if (b.selection && !ShadowsIndex(b, *b.selection)) {
        assignments.push_back(c.name + "=#" + std::to_string(*b.selection));
      } else if (auto number = GetNumber(*after, settings.Data(), b.field)) {
        SetField(*before, settings.Data(), b.field, *number);
      }
    }
    std::vector<std::string> problems;
    {
      fuzz::LentImage lent(*before, settings);
      problems = tool::ApplySettings(lent.Doc(), assignments);
    }
    if (!problems.empty()) std::abort();
    before->FixSetupChecksum();
    const PagePlan planSet = PlanPages(settings, *before);
    left = CompareImages(settings, {planSet, *before, before->Loaded()},
                         {planB, *after, after->Loaded()});
    if (!left) std::abort();
  }
  if (!left->changes.empty()) std::abort();
  return 0;
}
