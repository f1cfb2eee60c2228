// Arbitrary bytes as two images (the input split in two): the write plan between them and the
// verdict on each setting, with their promises checked. The plan's ranges are aligned, ordered,
// apart and each block in them differs, and every differing byte lies in one; images of other
// sizes are refused. Of the settings the second image changed from the first, a read-back that
// still holds the first has reverted every one; an image read back as written has kept all.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "FuzzBoard.h"
#include "image/FlashPlan.h"
#include "settings/Changes.h"
#include "settings/PagePlan.h"
#include "settings/Verify.h"

using namespace zarn;

namespace {

void CheckPlan(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
               std::uint64_t eraseBlock) {
  const FlashPlanOutcome outcome = PlanFlashWrite(a, b, eraseBlock);
  if (a.size() != b.size()) {
    if (outcome.plan || outcome.why.empty()) std::abort();
    return;
  }
  if (!outcome.plan) std::abort();
  const FlashPlan& plan = *outcome.plan;
  std::uint64_t last = 0;
  for (std::size_t k = 0; k < plan.ranges.size(); ++k) {
    const FlashRange& r = plan.ranges[k];
    if (r.begin % eraseBlock != 0 || r.end <= r.begin || r.end > a.size()) std::abort();
    if (k > 0 && r.begin <= last) std::abort();  // merged: a gap before every further range
    if (r.end % eraseBlock != 0 && r.end != a.size()) std::abort();
    for (std::uint64_t at = r.begin; at < r.end; at += eraseBlock) {
      const auto n = static_cast<std::size_t>(std::min(r.end, at + eraseBlock) - at);
      if (std::memcmp(a.data() + at, b.data() + at, n) == 0) std::abort();
    }
    last = r.end;
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    while (k < plan.ranges.size() && plan.ranges[k].end <= i) ++k;
    if (k == plan.ranges.size() || plan.ranges[k].begin > i) std::abort();
  }
  const std::string layout = FlashLayout(plan);
  if (static_cast<std::size_t>(std::count(layout.begin(), layout.end(), '\n')) !=
      plan.ranges.size())
    std::abort();
  if (!PlanFlashWrite(a, a, eraseBlock).plan->Empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t eraseBlock = std::uint64_t{256} << (size ? data[0] % 5 : 0);
  const std::size_t half = size / 2;
  CheckPlan({data, half}, {data + half, size - half}, eraseBlock);

  const SettingsFile& settings = fuzz::BoardSettings();
  static auto original = std::make_unique<ImageBuffer>();
  static auto written = std::make_unique<ImageBuffer>();
  fuzz::LoadBoardImage(*original, data, half, 0);
  fuzz::LoadBoardImage(*written, data + half, size - half, 1);
  CheckPlan({original->Loaded().data(), original->Loaded().size()},
            {written->Loaded().data(), written->Loaded().size()}, eraseBlock);

  const PagePlan planA = PlanPages(settings, *original), planB = PlanPages(settings, *written);
  const ImageSide a{planA, *original, original->Loaded()}, b{planB, *written, written->Loaded()};
  const auto changed = CompareImages(settings, a, b);
  const auto kept = VerifyReadback(settings, b, b, &a);
  const auto reverted = VerifyReadback(settings, b, a, &a);
  const auto unknown = VerifyReadback(settings, b, a);
  if (!changed || !kept || !reverted || !unknown) std::abort();
  if (kept->settings.size() != changed->changes.size() || !kept->AllKept()) std::abort();
  if (!kept->alsoChanged.empty() || kept->otherInBlock || kept->otherOutside) std::abort();
  if (reverted->Count(Stuck::kReverted) != changed->changes.size()) std::abort();
  // Without the original, what the write changed is other, and every other setting kept.
  if (unknown->Count(Stuck::kOther) != changed->changes.size() ||
      unknown->Count(Stuck::kReverted) != 0)
    std::abort();
  return 0;
}
