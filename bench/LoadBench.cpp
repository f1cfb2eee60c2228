// Loading an image as the editor does (read, scan for the setup block, read its settings
// file), side by side with a bare read of the same file into a buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Builders.h"
#include "TempDir.h"
#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"

namespace {

using namespace zarn;

// A 4 MiB image whose block sits near the end, so the scan passes over the whole buffer, and
// a settings file of a few dozen records for it.
struct Files {
  Files() {
    test::WriteFile(dir.File("image.bin"),
                    test::MakeImage(kImageBufferSize, 0x3FFE00, 0xB00710AD, 0x100));
    std::filesystem::create_directory(dir.path() / "Settings");
    test::SettingsBuilder b;
    const auto sel = b.Field(0x30, 4), name = b.Field(0x40, 16);
    for (int page = 0; page < 4; ++page) {
      b.Page("Page " + std::to_string(page));
      for (int i = 0; i < 10; ++i)
        b.Label(10, 10 + 20 * i, "Option").FixedList(200, 10 + 20 * i, sel, {"Off", "On"});
      b.NameList(10, 250, sel, {name}).Text(200, 250, name);
    }
    test::WriteFile(dir.path() / "Settings" / "b00710ad.dat", b.Build());
    folder = dir.path().string() + "/";
  }
  test::TempDir dir;
  std::string folder;
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

void BM_Load(benchmark::State& state) {
  const Files& files = TheFiles();
  ImageBuffer image;
  SettingsFile settings;
  const std::string path = files.dir.File("image.bin");
  for (auto _ : state) {
    bool ok = image.ReadImage(path) && image.FindSetupBlock() &&
              settings.ReadSettings(files.folder, image.BlockId()) == SettingsResult::kLoaded;
    if (!ok) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(image.Data());
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

void BM_BareRead(benchmark::State& state) {
  const Files& files = TheFiles();
  std::vector<std::uint8_t> buffer(kImageBufferSize);
  const std::string path = files.dir.File("image.bin");
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
