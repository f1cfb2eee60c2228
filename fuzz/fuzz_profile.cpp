// Arbitrary bytes as a settings profile, read and applied to a fixed board in memory. What
// must hold: a refused text is not applied; a profile written back and read again gives the
// same settings; a report has one line per setting; applying writes nothing outside the
// fields of the settings it reports as set or moved (the setup block's checksum aside), and
// nothing at all when it refuses the profile; and what it reports as set or already so is so
// afterwards, as the same profile applied again tells.
// SPDX-License-Identifier: MIT
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Builders.h"
#include "LentImage.h"
#include "document/ProfileApply.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "settings/SettingsFile.h"

namespace {

using namespace zarn;

constexpr std::uint32_t kImageSize = 0x4000;
constexpr std::uint32_t kBlockAt = 0x100;

struct Board {
  SettingsFile settings;
  ImageBuffer image;
  std::vector<std::uint8_t> pristine;
  std::map<std::string, FieldPlace> fields;  // by every name a setting is reported under
};

Board& TheBoard() {
  static Board* board = [] {
    auto* b = new Board;
    test::SettingsBuilder s;
    const auto owner = s.Field(0x40, 12), tag = s.Field(0x50, 5), mode = s.Field(0x20, 4),
               dev1 = s.Field(0x60, 8), dev2 = s.Field(0x68, 8), first = s.Field(0x24, 4),
               fan = s.Field(0x28, 4), fan2 = s.Field(0x2C, 4), header = s.Field(12, 8);
    s.Page("Main").LabelledText("Owner &name", owner).LabelledText("Asset tag", tag);
    s.LabelledText("Header", header);
    s.Page("Boot").LabelledList("Boot mode", mode, {"Legacy", "UEFI", "UEFI"});
    s.LabelledText("Device 1", dev1).LabelledText("Device 2", dev2);
    s.LabelledNameList("First", first, {dev1, dev2});
    s.Page("Cooling").LabelledList("Fan speed", fan, {"Low", "High"});
    s.Page("Fans").LabelledList("Fan speed", fan2, {"Low", "High"});
    s.Page("Fans").LabelledList("Caf\xE9", fan2, {"\xE9t\xE9", "x"});
    if (b->settings.Load(s.Build()) != SettingsResult::kLoaded) std::abort();
    const auto bytes = test::MakeImage(kImageSize, kBlockAt, 0x5eed00f0, 0x100);
    const int fd = memfd_create("zarn-fuzz-profile-image", 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
    if (!b->image.ReadImage("/proc/self/fd/" + std::to_string(fd)) || !b->image.FindSetupBlock())
      std::abort();
    close(fd);
    b->pristine.assign(b->image.Data(), b->image.Data() + kImageSize);
    const PagePlan plan = PlanPages(b->settings, b->image);
    const ExportedProfile all = ExportProfile(plan, b->settings, b->image, "", "");
    std::size_t k = 0;
    for (std::size_t i = 0; i < plan.controls.size(); ++i)
      if (plan.controls[i].kind != ControlKind::kLabel)
        b->fields[all.profile.entries[k++].name] = *plan.controls[i].place;
    return b;
  }();
  return *board;
}

// Apply Settings of the profile on the board's image, as one step of the document; the
// checksum fixed as a save fixes it.
ProfileReport Apply(Board& b, const Profile& profile) {
  ProfileReport report;
  {
    fuzz::LentImage lent(b.image, b.settings);
    report = ApplyProfile(lent.Doc(), profile, "Apply Settings", true);
  }
  b.image.FixSetupChecksum();
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Board& b = TheBoard();
  const ProfileParse parsed =
      ParseProfile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.profile) {
    if (parsed.error.empty()) std::abort();
    return 0;
  }
  const Profile& profile = *parsed.profile;
  // Written back and read again: the same settings, in the same order.
  const ProfileParse again = ParseProfile(WriteProfile(profile));
  if (!again.profile || again.profile->entries.size() != profile.entries.size()) std::abort();
  for (std::size_t i = 0; i < profile.entries.size(); ++i)
    if (again.profile->entries[i].name != profile.entries[i].name ||
        again.profile->entries[i].value != profile.entries[i].value)
      std::abort();

  // The profile's first setting alone first, so that the whole profile finds some of its
  // values already so.
  if (profile.entries.size() > 1) {
    Profile primer = profile;
    primer.entries.resize(1);
    Apply(b, primer);
  }
  const std::vector<std::uint8_t> start(b.image.Data(), b.image.Data() + kImageSize);
  const ProfileReport report = Apply(b, profile);
  if (report.results.size() != profile.entries.size()) std::abort();
  std::vector<bool> mayChange(kImageSize, false);
  mayChange[kBlockAt + kSetupChecksumOffset] = true;
  for (const ProfileResult& r : report.results) {
    if (r.outcome != ProfileOutcome::kSet && r.outcome != ProfileOutcome::kMoved) continue;
    auto it = b.fields.find(r.foundAs.empty() ? r.name : r.foundAs);
    if (it == b.fields.end()) std::abort();  // reported as written, but not a setting
    for (std::uint32_t k = 0; k < it->second.size; ++k)
      mayChange[it->second.imageOffset + k] = true;
  }
  const std::uint8_t* now = b.image.Data();
  for (std::uint32_t i = 0; i < kImageSize; ++i)
    if (now[i] != start[i] && (report.refused || !mayChange[i])) std::abort();
  // The header still names the block.
  const auto first = b.image.FirstGoodBlock();
  if (!first || first->offset != kBlockAt || first->blockId != 0x5eed00f0) std::abort();
  const std::string text = ReportText(report);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (lines != report.results.size() + 1 + (report.note ? 1 : 0)) std::abort();

  // What the report calls applied holds: the same profile again writes nothing and finds
  // every setting it set, or found so, already so.
  if (!report.refused) {
    const std::vector<std::uint8_t> applied(now, now + kImageSize);
    const ProfileReport repeat = Apply(b, profile);
    if (std::memcmp(applied.data(), b.image.Data(), kImageSize) != 0) std::abort();
    for (std::size_t i = 0; i < report.results.size(); ++i) {
      const ProfileOutcome was = report.results[i].outcome;
      if ((was == ProfileOutcome::kSet || was == ProfileOutcome::kAlreadySo) &&
          repeat.results[i].outcome != ProfileOutcome::kAlreadySo)
        std::abort();
    }
  }
  std::memcpy(b.image.Bytes().data(), b.pristine.data(), kImageSize);
  return 0;
}
