// Costs that a hostile profile, command line or description could make grow faster than its
// size: each measured at two sizes (the ratio of the two times against the ratio of the sizes
// shows the growth), in memory, without the process start or the disk.
//   BM_NameOfManySeparators/N   apply of one name "Main / x / x ... / x" of N separators
//   BM_AmbiguousNames/N         N pages, each a list "Same"; a profile of N names "Q<k> / Same"
//   BM_MistypedNames/N          get's "did you mean" for N mistyped names, 100,000 controls
//   BM_SetManyEquals/N          set of one argument holding N "="
//   BM_CompileFields/N          compile of a description of N lists, each with its field
//   BM_ProfileOfManyKeys/N      reading a profile of N settings 'aN=""'
//   BM_SharedField/N            apply of N lists on one field, the first half given one value
//                               and the rest another (N = 2: what taking the 4 MiB image into
//                               a document and back costs alone)
//   BM_LearnRuns/N              learn of two images that differ in every other byte of a block
//                               of N bytes: N / 2 runs, each a setting
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Builders.h"
#include "TempDir.h"
#include "description/Descriptions.h"
#include "description/Learn.h"
#include "document/ProfileApply.h"
#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "settings/SettingsFile.h"
#include "tools/ImageSettings.h"

namespace {

using namespace zarn;

constexpr std::uint32_t kBlockAt = 0x1000;

// An image whose setup block covers its first 4 MiB from kBlockAt, with the settings file of
// pages(builder) loaded.
struct Loaded {
  explicit Loaded(test::SettingsBuilder& b) {
    test::WriteFile(dir.File("image.bin"),
                    test::MakeImage(kImageBufferSize, kBlockAt, 0x0B0A0D01, 0x3F0000));
    if (!image.ReadImage(dir.File("image.bin")) || !image.FindSetupBlock()) std::abort();
    if (settings.Load(b.Build()) != SettingsResult::kLoaded) std::abort();
    plan = PlanPages(settings, image);
  }
  test::TempDir dir;
  ImageBuffer image;
  SettingsFile settings;
  PagePlan plan;
};

void BM_NameOfManySeparators(benchmark::State& state) {
  test::SettingsBuilder b;
  b.Page("Main").LabelledList("x", b.Field(0x20, 4), {"a", "b"});
  Loaded board(b);
  std::string name = "Main";
  for (std::int64_t i = 0; i < state.range(0); ++i) name += " / x";
  Profile profile;
  profile.entries = {{name, "b", 1}};
  for (auto _ : state) {
    const ProfileReport report = ApplyProfile(board.image, board.settings, profile);
    benchmark::DoNotOptimize(report.results.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NameOfManySeparators)->Arg(160000)->Arg(320000)->Unit(benchmark::kMillisecond);

void BM_AmbiguousNames(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  test::SettingsBuilder b;
  for (std::uint32_t k = 0; k < n; ++k)
    b.Page("P" + std::to_string(k)).LabelledList("Same", b.Field(0x20 + 4 * k, 4), {"a", "b"});
  Loaded board(b);
  Profile profile;
  for (std::uint32_t k = 0; k < n; ++k)
    profile.entries.push_back({"Q" + std::to_string(k) + " / Same", "b", k + 1});
  for (auto _ : state) {
    const ProfileReport report = ApplyProfile(board.image, board.settings, profile);
    benchmark::DoNotOptimize(report.results.data());
  }
}
BENCHMARK(BM_AmbiguousNames)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

const Loaded& BoardOf100000() {
  static Loaded* board = [] {
    test::SettingsBuilder b;
    for (int page = 0; page < 100; ++page) {
      b.Page("Page " + std::to_string(page));
      for (int i = 0; i < 1000; ++i)
        b.LabelledList("Option " + std::to_string(page) + "." + std::to_string(i),
                       b.Field(0x20 + 4 * static_cast<std::uint32_t>(i), 4), {"a", "b"});
    }
    return new Loaded(b);
  }();
  return *board;
}

void BM_MistypedNames(benchmark::State& state) {
  const Loaded& board = BoardOf100000();
  std::vector<std::string> names;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    names.push_back("Page 7 / Optoin 7." + std::to_string(i));
  for (auto _ : state) {
    tool::NameSuggestions suggestions(board.plan);
    std::size_t said = 0;
    for (const std::string& name : names) said += suggestions.For(name).size();
    benchmark::DoNotOptimize(said);
  }
}
BENCHMARK(BM_MistypedNames)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SetManyEquals(benchmark::State& state) {
  test::SettingsBuilder b;
  b.Page("Main").LabelledList("Mode", b.Field(0x20, 4), {"a", "b"});
  Loaded board(b);
  const std::vector<std::string> args = {
      "Main / Mod" + std::string(static_cast<std::size_t>(state.range(0)), '=')};
  for (auto _ : state) {
    const auto problems = tool::ApplySettings(board.image, board.settings, board.plan, args);
    benchmark::DoNotOptimize(problems.data());
  }
}
BENCHMARK(BM_SetManyEquals)->Arg(65500)->Arg(131000)->Unit(benchmark::kMillisecond);

void BM_CompileFields(benchmark::State& state) {
  std::string d = "title = \"Wide\"\n[fields]\n";
  const std::int64_t n = state.range(0);
  for (std::int64_t i = 0; i < n; ++i)
    d += "f" + std::to_string(i) + " = { offset = " + std::to_string(0x20 + 4 * i) +
         ", size = 4 }\n";
  d += "[[item]]\npage = \"Main\"\n";
  for (std::int64_t i = 0; i < n; ++i)
    d += "[[item]]\nfixed_list = \"f" + std::to_string(i) + "\"\nat = [0, 0]\ntexts = [\"a\"]\n";
  for (auto _ : state) {
    const tool::CompileResult r = tool::Compile(d);
    if (!r.ok()) state.SkipWithError("refused");
    benchmark::DoNotOptimize(r.bytes.data());
  }
}
BENCHMARK(BM_CompileFields)->Arg(20000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ProfileOfManyKeys(benchmark::State& state) {
  std::string text = "[settings]\n";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "a" + std::to_string(i) + "=\"\"\n";
  for (auto _ : state) {
    const ProfileParse parsed = ParseProfile(text);
    benchmark::DoNotOptimize(parsed.profile);
  }
}
BENCHMARK(BM_ProfileOfManyKeys)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Lists "L<k>" on one field: the profile gives the first half "b" and the rest "c", so that the
// conflicts reach the middle pair first and then, pair by pair, every other.
void BM_SharedField(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  test::SettingsBuilder b;
  b.Page("Main");
  const std::uint32_t field = b.Field(0x20, 4);
  for (std::uint32_t k = 0; k < n; ++k)
    b.LabelledList("L" + std::to_string(k), field, {"a", "b", "c"});
  Loaded board(b);
  Profile profile;
  for (std::uint32_t k = 0; k < n; ++k)
    profile.entries.push_back({"Main / L" + std::to_string(k), k < n / 2 ? "b" : "c", k + 1});
  for (auto _ : state) {
    ImageBuffer image = board.image;
    const ProfileReport report = ApplyProfile(image, board.settings, profile);
    benchmark::DoNotOptimize(report.results.data());
  }
}
BENCHMARK(BM_SharedField)->Arg(2)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_LearnRuns(benchmark::State& state) {
  const auto length = static_cast<std::uint32_t>(state.range(0));
  test::Bytes base(kBlockAt + length, 0), changed = base;
  for (std::uint32_t i = 0x100; i < length; i += 2) changed[kBlockAt + i] = 0x5A;
  const SetupBlockPlace block{kBlockAt, length, 0x0B0A0D01};
  std::size_t settings = 0;
  for (auto _ : state) {
    tool::SettingsLearner learner(ByteView(base.data(), base.size()),
                                  {ByteView(changed.data(), changed.size())}, block, {});
    while (auto s = learner.Next()) ++settings;
    benchmark::DoNotOptimize(settings);
  }
}
BENCHMARK(BM_LearnRuns)->Arg(0x80000)->Arg(0x200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
