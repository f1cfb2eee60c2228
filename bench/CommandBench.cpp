// zarn-settings show and set of one value on a 4 MiB image with a 2,000-control settings file,
// each side by side with loading that image and settings file alone (read, scan, settings
// file), which both of them must do first. The ratios to BM_LoadAlone are what to watch; export
// is measured next to show, and applying a profile of every setting next to set of one.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <string>

#include "Builders.h"
#include "TempDir.h"
#include "document/ProfileApply.h"
#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "settings/SettingsFile.h"
#include "tools/ImageSettings.h"

namespace {

using namespace zarn;

constexpr int kPages = 20;
constexpr int kControlsPerPage = 100;  // 2,000 controls: labels, lists and text fields

// The block sits near the end of the 4 MiB image, so that every scan passes over all of it;
// the fields lie in its 0x10000 checksummed bytes and hold a choice and a name each.
constexpr std::uint32_t kBlockAt = 0x3E0000;

struct Files {
  Files() {
    test::Bytes bytes = test::MakeImage(kImageBufferSize, kBlockAt, 0xC0FFEE00, 0x10000);
    std::filesystem::create_directory(dir.path() / "Settings");
    test::SettingsBuilder b;
    std::uint32_t at = 0x100;
    for (int page = 0; page < kPages; ++page) {
      b.Page("Page " + std::to_string(page));
      for (int i = 0; i < kControlsPerPage; i += 4) {
        const auto choice = b.Field(at, 4), name = b.Field(at + 4, 12);
        const std::string n = std::to_string(page) + "." + std::to_string(i);
        b.Label(10, i, "Option " + n).FixedList(200, i, choice, {"Off", "On", "Auto"});
        b.Label(10, i + 2, "Name " + n).Text(200, i + 2, name);
        test::Put32(bytes, kBlockAt + at, static_cast<std::uint32_t>(i % 3));
        const std::string value = "Disk " + n;
        std::fill_n(bytes.begin() + kBlockAt + at + 4, 12, 0);
        std::copy(value.begin(), value.end(), bytes.begin() + kBlockAt + at + 4);
        at += 16;
      }
    }
    test::FixChecksum(bytes, kBlockAt);
    test::WriteFile(dir.File("image.bin"), bytes);
    test::WriteFile(dir.path() / "Settings" / "c0ffee00.dat", b.Build());
    folder = dir.path().string() + "/";
    image = dir.File("image.bin");
    out = dir.File("out.bin");
  }
  test::TempDir dir;
  std::string folder, image, out;
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

bool Load(const Files& files, ImageBuffer& image, SettingsFile& settings) {
  return image.ReadImage(files.image) && image.FindSetupBlock() &&
         settings.ReadSettings(files.folder, image.BlockId()) == SettingsResult::kLoaded;
}

void BM_LoadAlone(benchmark::State& state) {
  const Files& files = TheFiles();
  ImageBuffer image;
  SettingsFile settings;
  for (auto _ : state) {
    if (!Load(files, image, settings)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image.Data());
  }
}
BENCHMARK(BM_LoadAlone)->Unit(benchmark::kMicrosecond);

void BM_Show(benchmark::State& state) {
  const Files& files = TheFiles();
  ImageBuffer image;
  SettingsFile settings;
  for (auto _ : state) {
    if (!Load(files, image, settings)) state.SkipWithError("load failed");
    const PagePlan plan = PlanPages(settings, image);
    std::string text = tool::ShowText(plan, settings, image);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Show)->Unit(benchmark::kMicrosecond);

// What show adds to the load: the plan and the listing, on an image loaded once. Steadier from
// one run to the next than BM_Show less BM_LoadAlone.
void BM_PlanAndListing(benchmark::State& state) {
  const Files& files = TheFiles();
  ImageBuffer image;
  SettingsFile settings;
  if (!Load(files, image, settings)) state.SkipWithError("load failed");
  for (auto _ : state) {
    const PagePlan plan = PlanPages(settings, image);
    std::string text = tool::ShowText(plan, settings, image);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_PlanAndListing)->Unit(benchmark::kMicrosecond);

// A command's work in memory, on an image and settings file it loads itself.
using Step = void (*)(benchmark::State&, ImageBuffer&, SettingsFile&);

// The step alone, each time.
void InMemory(benchmark::State& state, Step step) {
  ImageBuffer image;
  SettingsFile settings;
  for (auto _ : state) {
    step(state, image, settings);
    benchmark::DoNotOptimize(image.Data());
  }
}

// The step, then the image saved atomically (written, flushed to disk, renamed), each time.
void AndSave(benchmark::State& state, Step step) {
  ImageBuffer image;
  SettingsFile settings;
  for (auto _ : state) {
    step(state, image, settings);
    if (!image.SaveBios(TheFiles().out)) state.SkipWithError("save failed");
  }
}

// set's work in memory: load, plan, find the name, store.
void SetOneValue(benchmark::State& state, ImageBuffer& image, SettingsFile& settings) {
  static const std::vector<std::string> one = {"Page 19 / Option 19.96=Auto"};
  if (!Load(TheFiles(), image, settings)) state.SkipWithError("load failed");
  const PagePlan plan = PlanPages(settings, image);
  if (!tool::ApplySettings(image, settings, plan, one).empty()) state.SkipWithError("refused");
}

void BM_SetInMemory(benchmark::State& state) { InMemory(state, SetOneValue); }
BENCHMARK(BM_SetInMemory)->Unit(benchmark::kMicrosecond);

// The whole set command's work: as above, then the image saved.
void BM_SetAndSave(benchmark::State& state) { AndSave(state, SetOneValue); }
BENCHMARK(BM_SetAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

// export: load, plan, every setting by name and value, written as a profile text. Next to
// BM_Show, which lists the same settings.
void BM_Export(benchmark::State& state) {
  const Files& files = TheFiles();
  ImageBuffer image;
  SettingsFile settings;
  for (auto _ : state) {
    if (!Load(files, image, settings)) state.SkipWithError("load failed");
    const PagePlan plan = PlanPages(settings, image);
    const ExportedProfile exported = ExportProfile(plan, settings, image, "image.bin", "bench");
    std::string text = WriteProfile(exported.profile, exported.choices);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Export)->Unit(benchmark::kMicrosecond);

// A profile of every setting of the board (its 1,000 lists and text fields), each with another
// value than the image holds.
const std::string& EveryValueChanged() {
  static const std::string text = [] {
    const Files& files = TheFiles();
    ImageBuffer image;
    SettingsFile settings;
    if (!Load(files, image, settings)) std::abort();
    Profile p = ExportProfile(PlanPages(settings, image), settings, image, "", "").profile;
    for (ProfileEntry& e : p.entries)
      e.value = e.value == "Off"    ? "On"
                : e.value == "On"   ? "Auto"
                : e.value == "Auto" ? "Off"
                                    : "Other";
    return WriteProfile(p);
  }();
  return text;
}

// apply's work in memory: load, read the profile text, find and set every setting.
void ApplyEveryValue(benchmark::State& state, ImageBuffer& image, SettingsFile& settings) {
  if (!Load(TheFiles(), image, settings)) state.SkipWithError("load failed");
  const ProfileParse parsed = ParseProfile(EveryValueChanged());
  if (!parsed.profile) state.SkipWithError("profile refused");
  const ProfileReport report = ApplyProfile(image, settings, *parsed.profile);
  if (report.Count(ProfileOutcome::kSet) != parsed.profile->entries.size())
    state.SkipWithError("not every setting was set");
}

// Next to BM_SetInMemory, which sets one.
void BM_ApplyProfileInMemory(benchmark::State& state) {
  EveryValueChanged();
  InMemory(state, ApplyEveryValue);
}
BENCHMARK(BM_ApplyProfileInMemory)->Unit(benchmark::kMicrosecond);

// The whole apply command's work, as BM_SetAndSave is set's: as above, then the image saved
// atomically. Next to BM_SetAndSave, this is the ratio a person waits for.
void BM_ApplyProfileAndSave(benchmark::State& state) {
  EveryValueChanged();
  AndSave(state, ApplyEveryValue);
}
BENCHMARK(BM_ApplyProfileAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

namespace {

// Reading the profile text alone (toml++), the floor under BM_ApplyProfileInMemory.
void BM_ParseProfileAlone(benchmark::State& state) {
  const std::string& text = EveryValueChanged();
  for (auto _ : state) {
    const ProfileParse parsed = ParseProfile(text);
    benchmark::DoNotOptimize(parsed.profile->entries.data());
  }
}
BENCHMARK(BM_ParseProfileAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
