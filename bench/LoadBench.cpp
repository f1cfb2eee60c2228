// Loading an image as the editor does (read, scan for the setup block, read its settings
// file), side by side with a bare read of the same file into a buffer (bench/LOAD.md has the
// figures); the scan of the whole buffer alone; and the scan of an image full of tagged
// candidates that fail their checksum, whose cost must grow linearly.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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

// ReadImage alone: the read into the spare buffer, without the scan and the settings file.
void BM_ReadImage(benchmark::State& state) {
  const Files& files = TheFiles();
  ImageBuffer image;
  const std::string path = files.dir.File("image.bin");
  for (auto _ : state) {
    if (!image.ReadImage(path)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(image.Data());
  }
}
BENCHMARK(BM_ReadImage)->Unit(benchmark::kMicrosecond);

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

// The scan alone, over the whole buffer: the block lies near the scan limit.
void BM_FindSetupBlock(benchmark::State& state) {
  const Files& files = TheFiles();
  ImageBuffer image;
  if (!image.ReadImage(files.dir.File("image.bin"))) state.SkipWithError("read failed");
  for (auto _ : state) {
    if (!image.FindSetupBlock()) state.SkipWithError("not found");
    benchmark::DoNotOptimize(image.BlockId());
  }
}
BENCHMARK(BM_FindSetupBlock)->Unit(benchmark::kMicrosecond);

// An image with a tagged candidate in every other grid slot (room for its 21-byte header), n
// of them, each covering the bytes up to the last one's end and failing its checksum, then a
// good block: the scan must try them all. Summing each candidate's bytes on its own would cost
// n * n / 2 slots; the cost must grow linearly with n.
constexpr std::size_t kStride = 2 * kSetupScanStep;

test::Bytes FailingCandidates(std::size_t n) {
  const std::size_t end = n * kStride;
  test::Bytes bytes(kImageBufferSize, 0);
  test::PutSetupBlock(bytes, end, 0x600D, 0x40);
  for (std::size_t at = 0; at < end; at += kStride) {
    test::PutSetupBlock(bytes, at, 0xBAD, 17);
    test::Put32(bytes, at + kSetupLengthOffset, static_cast<std::uint32_t>(end - at));
  }
  // Checksum bytes one off, set from the last candidate to the first, since each covers the
  // ones after it. suffix is the sum of the bytes from this candidate to the end.
  std::uint8_t suffix = 0;
  for (std::size_t at = end; at >= kStride;) {
    at -= kStride;
    bytes[at + kSetupChecksumOffset] = 0;
    for (std::size_t i = at; i < at + kStride; ++i) suffix += bytes[i];
    bytes[at + kSetupChecksumOffset] = static_cast<std::uint8_t>(1 - suffix);
    suffix = 1;
  }
  return bytes;
}

void BM_FailingCandidates(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const test::Bytes bytes = FailingCandidates(n);
  ImageBuffer image;
  std::memcpy(image.Bytes().data(), bytes.data(), bytes.size());
  for (auto _ : state) {
    if (!image.FindSetupBlock() || image.BlockId() != 0x600D) state.SkipWithError("not found");
    benchmark::DoNotOptimize(image.BlockId());
  }
  state.SetComplexityN(static_cast<std::int64_t>(n));
}
BENCHMARK(BM_FailingCandidates)
    ->RangeMultiplier(4)
    ->Range(1024, 131000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
