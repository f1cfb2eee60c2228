// Loading an image as the editor does (read, scan for the setup block, read its settings
// file), side by side with a bare read of the same file into a buffer, and the ways of reading
// that were weighed against each other: straight into the buffer, through a small bounce buffer
// copied on with streamed or ordinary stores, or out of a mapping of the file, as ReadImage
// does (bench/LOAD.md has the figures). Also the scan of an image full of tagged candidates that
// fail their checksum, whose cost must grow linearly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Builders.h"
#include "TempDir.h"
#include "image/ImageBuffer.h"
#include "image/TagScan.h"
#include "settings/SettingsFile.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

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

// ReadImage alone: the read and the tag scan, without the checksum and the settings file.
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

// The variants: read(2) in chunks of state.range(0) bytes (4 MiB: one call), with no scan, or
// looking for the tag's first word in each chunk right after it came in (scanEach) or over the
// whole buffer afterwards; into one buffer, or alternating between two as ReadImage does (it
// reads into a spare buffer so that a failed read leaves the image in memory as it was).
std::size_t ReadVariant(int fd, std::uint8_t* buffer, std::size_t chunk, bool scan, bool scanEach,
                        std::vector<std::uint32_t>& found) {
  found.clear();
  std::size_t got = 0;
  while (got < kImageBufferSize) {
    const ssize_t n = ::read(fd, buffer + got, std::min(chunk, kImageBufferSize - got));
    if (n <= 0) break;
    if (scan && scanEach && n >= 16)
      FindWordOnGrid(buffer, static_cast<std::uint32_t>(got),
                     static_cast<std::uint32_t>(got + static_cast<std::size_t>(n) - 12),
                     kSetupTagWords[0], found);
    got += static_cast<std::size_t>(n);
  }
  if (scan && !scanEach && got >= 16)
    FindWordOnGrid(buffer, 0, static_cast<std::uint32_t>(got - 12), kSetupTagWords[0], found);
  return got;
}

void BM_Variant(benchmark::State& state, bool scan, bool scanEach, bool twoBuffers) {
  const Files& files = TheFiles();
  std::vector<std::uint8_t> buffers[2] = {std::vector<std::uint8_t>(kImageBufferSize),
                                          std::vector<std::uint8_t>(kImageBufferSize)};
  std::vector<std::uint32_t> found;
  const std::string path = files.dir.File("image.bin");
  const auto chunk = static_cast<std::size_t>(state.range(0));
  int which = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::uint8_t* buffer = buffers[which].data();
    if (twoBuffers) which ^= 1;
    const std::size_t n = ReadVariant(fd, buffer, chunk, scan, scanEach, found);
    ::close(fd);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
}
void BM_ReadOnly(benchmark::State& state) { BM_Variant(state, false, false, false); }
void BM_ReadThenScan(benchmark::State& state) { BM_Variant(state, true, false, false); }
void BM_ReadAndScanEachChunk(benchmark::State& state) { BM_Variant(state, true, true, false); }
void BM_ReadAndScanEachChunkTwoBuffers(benchmark::State& state) {
  BM_Variant(state, true, true, true);
}
BENCHMARK(BM_ReadOnly)->Arg(64 << 10)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadThenScan)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
void BM_ReadThenScanTwoBuffers(benchmark::State& state) { BM_Variant(state, true, false, true); }
BENCHMARK(BM_ReadThenScanTwoBuffers)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndScanEachChunk)
    ->Arg(64 << 10)
    ->Arg(128 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndScanEachChunkTwoBuffers)
    ->Arg(64 << 10)
    ->Arg(128 << 10)
    ->Arg(256 << 10)
    ->Arg(512 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

// The file mapped and copied into the buffer in chunks, each scanned while still in the cache.
void BM_MapCopyAndScan(benchmark::State& state) {
  const Files& files = TheFiles();
  std::vector<std::uint8_t> buffer(kImageBufferSize);
  std::vector<std::uint32_t> found;
  const std::string path = files.dir.File("image.bin");
  constexpr std::size_t kChunk = 256 << 10;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    void* map = ::mmap(nullptr, kImageBufferSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    found.clear();
    for (std::size_t at = 0; at < kImageBufferSize; at += kChunk) {
      std::memcpy(buffer.data() + at, static_cast<const std::uint8_t*>(map) + at, kChunk);
      FindWordOnGrid(
          buffer.data(), static_cast<std::uint32_t>(at),
          static_cast<std::uint32_t>(std::min<std::size_t>(at + kChunk, kImageBufferSize - 12)),
          kSetupTagWords[0], found);
    }
    ::munmap(map, kImageBufferSize);
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_MapCopyAndScan)->Unit(benchmark::kMicrosecond);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// (These variants use x86-64 vector instructions.)
// Reading through a small bounce buffer that stays in the L1/L2 cache, then one pass of our own
// that copies it into the spare buffer and looks for the tag's first word while the bytes are
// in registers. The kinds of that pass:
enum CopyKind {
  kStreamAvx2,      // 32-byte non-temporal stores: no read of the cold destination lines first
  kStoreAvx2,       // the same loop with ordinary stores
  kMemcpyThenScan,  // memcpy of the bounce buffer, then the library's scan of it (still hot)
  kPlainLoop,       // 16 bytes a step with two 8-byte words, compared and stored one by one
  kStreamSse2,      // 16-byte non-temporal stores
  kNoCopy,          // the read(2) calls alone, to see what the pass of our own costs
};

void ScanPlainAt(const std::uint8_t* src, std::size_t from, std::size_t to, std::uint32_t base,
                 std::vector<std::uint32_t>& found) {
  for (std::size_t o = from; o + 4 <= to; o += 16) {
    std::uint32_t w;
    std::memcpy(&w, src + o, 4);
    if (w == kSetupTagWords[0]) found.push_back(base + static_cast<std::uint32_t>(o));
  }
}

template <bool kStream>
__attribute__((target("avx2"))) void CopyScanAvx2(std::uint8_t* dst, const std::uint8_t* src,
                                                  std::size_t size, std::uint32_t base,
                                                  std::vector<std::uint32_t>& found) {
  const __m256i pattern = _mm256_set1_epi32(static_cast<int>(kSetupTagWords[0]));
  std::size_t o = 0;
  for (; o + 128 <= size; o += 128) {
    const auto* s = reinterpret_cast<const __m256i*>(src + o);
    auto* d = reinterpret_cast<__m256i*>(dst + o);
    const __m256i a = _mm256_loadu_si256(s), b = _mm256_loadu_si256(s + 1),
                  c = _mm256_loadu_si256(s + 2), e = _mm256_loadu_si256(s + 3);
    if constexpr (kStream) {
      _mm256_stream_si256(d, a), _mm256_stream_si256(d + 1, b);
      _mm256_stream_si256(d + 2, c), _mm256_stream_si256(d + 3, e);
    } else {
      _mm256_store_si256(d, a), _mm256_store_si256(d + 1, b);
      _mm256_store_si256(d + 2, c), _mm256_store_si256(d + 3, e);
    }
    const __m256i any = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi32(a, pattern), _mm256_cmpeq_epi32(b, pattern)),
        _mm256_or_si256(_mm256_cmpeq_epi32(c, pattern), _mm256_cmpeq_epi32(e, pattern)));
    if ((_mm256_movemask_epi8(any) & 0x00010001) != 0) ScanPlainAt(src, o, o + 128, base, found);
  }
  if constexpr (kStream) _mm_sfence();
  std::memcpy(dst + o, src + o, size - o);
  ScanPlainAt(src, o, size, base, found);
}

void CopyScanSse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint32_t base,
                  std::vector<std::uint32_t>& found) {
  const __m128i pattern = _mm_set1_epi32(static_cast<int>(kSetupTagWords[0]));
  std::size_t o = 0;
  for (; o + 64 <= size; o += 64) {
    const auto* s = reinterpret_cast<const __m128i*>(src + o);
    auto* d = reinterpret_cast<__m128i*>(dst + o);
    const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1), c = _mm_loadu_si128(s + 2),
                  e = _mm_loadu_si128(s + 3);
    _mm_stream_si128(d, a), _mm_stream_si128(d + 1, b);
    _mm_stream_si128(d + 2, c), _mm_stream_si128(d + 3, e);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(a, pattern), _mm_cmpeq_epi32(b, pattern)),
                     _mm_or_si128(_mm_cmpeq_epi32(c, pattern), _mm_cmpeq_epi32(e, pattern)));
    if ((_mm_movemask_epi8(any) & 0x0001) != 0) ScanPlainAt(src, o, o + 64, base, found);
  }
  _mm_sfence();
  std::memcpy(dst + o, src + o, size - o);
  ScanPlainAt(src, o, size, base, found);
}

void CopyScanPlain(std::uint8_t* dst, const std::uint8_t* src, std::size_t size, std::uint32_t base,
                   std::vector<std::uint32_t>& found) {
  std::size_t o = 0;
  for (; o + 16 <= size; o += 16) {
    std::uint64_t a, b;
    std::memcpy(&a, src + o, 8);
    std::memcpy(&b, src + o + 8, 8);
    std::memcpy(dst + o, &a, 8);
    std::memcpy(dst + o + 8, &b, 8);
    if (static_cast<std::uint32_t>(a) == kSetupTagWords[0])
      found.push_back(base + static_cast<std::uint32_t>(o));
  }
  std::memcpy(dst + o, src + o, size - o);
  ScanPlainAt(src, o, size, base, found);
}

void CopyScan(CopyKind kind, std::uint8_t* dst, const std::uint8_t* src, std::size_t size,
              std::uint32_t base, std::vector<std::uint32_t>& found) {
  switch (kind) {
    case kStreamAvx2:
      return CopyScanAvx2<true>(dst, src, size, base, found);
    case kStoreAvx2:
      return CopyScanAvx2<false>(dst, src, size, base, found);
    case kMemcpyThenScan: {
      std::memcpy(dst, src, size);
      const std::size_t first = found.size();
      if (size >= 4)
        FindWordOnGrid(src, 0, static_cast<std::uint32_t>(size - 3), kSetupTagWords[0], found);
      for (std::size_t i = first; i < found.size(); ++i) found[i] += base;
      return;
    }
    case kPlainLoop:
      return CopyScanPlain(dst, src, size, base, found);
    case kStreamSse2:
      return CopyScanSse2(dst, src, size, base, found);
    case kNoCopy:
      if (base == 0x3C0000) found.push_back(base);
      return;
  }
}

// Two 4 MiB buffers used in turn, page-aligned; with hugePages, 2 MiB-aligned and offered to the
// kernel for huge pages, which cuts the TLB misses of a pass over them.
struct Buffers {
  explicit Buffers(bool hugePages) {
    const std::size_t align = hugePages ? std::size_t{2} << 20 : 4096;
    for (auto& b : data) {
      b = static_cast<std::uint8_t*>(std::aligned_alloc(align, kImageBufferSize));
      if (hugePages) ::madvise(b, kImageBufferSize, MADV_HUGEPAGE);
      std::memset(b, 0, kImageBufferSize);
    }
  }
  ~Buffers() {
    for (auto* b : data) std::free(b);
  }
  std::uint8_t* data[2];
};

void BM_BounceCopyAndScan(benchmark::State& state) {
  const Files& files = TheFiles();
  const auto bounceSize = static_cast<std::size_t>(state.range(0));
  const auto kind = static_cast<CopyKind>(state.range(1));
  Buffers buffers(state.range(2) != 0);
  const bool fadvise = state.range(3) != 0;
  auto* bounce = static_cast<std::uint8_t*>(std::aligned_alloc(4096, bounceSize));
  std::vector<std::uint32_t> found;
  const std::string path = files.dir.File("image.bin");
  int which = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fadvise) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::uint8_t* buffer = buffers.data[which];
    which ^= 1;
    found.clear();
    std::size_t got = 0;
    while (got < kImageBufferSize) {
      const ssize_t n = ::read(fd, bounce, std::min(bounceSize, kImageBufferSize - got));
      if (n <= 0) break;
      CopyScan(kind, buffer + got, bounce, static_cast<std::size_t>(n),
               static_cast<std::uint32_t>(got), found);
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (found.size() != 1) state.SkipWithError("tag not found");
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buffer);
  }
  std::free(bounce);
}
BENCHMARK(BM_BounceCopyAndScan)
    ->ArgNames({"bounce", "kind", "huge", "fadvise"})
    ->Args({32 << 10, kStreamAvx2, 0, 0})
    ->Args({64 << 10, kStreamAvx2, 0, 0})
    ->Args({128 << 10, kStreamAvx2, 0, 0})
    ->Args({256 << 10, kStreamAvx2, 0, 0})
    ->Args({64 << 10, kStreamSse2, 0, 0})
    ->Args({64 << 10, kStoreAvx2, 0, 0})
    ->Args({64 << 10, kMemcpyThenScan, 0, 0})
    ->Args({64 << 10, kPlainLoop, 0, 0})
    ->Args({64 << 10, kStreamAvx2, 1, 0})
    ->Args({64 << 10, kStreamAvx2, 0, 1})
    ->Args({512 << 10, kStreamAvx2, 0, 0})
    ->Args({256 << 10, kStreamSse2, 0, 0})
    ->Args({256 << 10, kStoreAvx2, 0, 0})
    ->Args({256 << 10, kStreamAvx2, 1, 0})
    ->Args({128 << 10, kStreamSse2, 0, 0})
    ->Args({64 << 10, kNoCopy, 0, 0})
    ->Args({256 << 10, kNoCopy, 0, 0})
    ->Unit(benchmark::kMicrosecond);

// The pass of our own alone: a bounce buffer that stays in the cache copied over the whole of one
// of the two buffers in turn, as the bounce variants do after each read.
void BM_CopyPassOnly(benchmark::State& state) {
  const auto bounceSize = static_cast<std::size_t>(state.range(0));
  const auto kind = static_cast<CopyKind>(state.range(1));
  Buffers buffers(false);
  auto* bounce = static_cast<std::uint8_t*>(std::aligned_alloc(4096, bounceSize));
  std::memset(bounce, 1, bounceSize);
  std::vector<std::uint32_t> found;
  int which = 0;
  for (auto _ : state) {
    std::uint8_t* buffer = buffers.data[which];
    which ^= 1;
    found.clear();
    for (std::size_t at = 0; at < kImageBufferSize; at += bounceSize)
      CopyScan(kind, buffer + at, bounce, bounceSize, static_cast<std::uint32_t>(at), found);
    benchmark::DoNotOptimize(buffer);
  }
  std::free(bounce);
}
BENCHMARK(BM_CopyPassOnly)
    ->ArgNames({"bounce", "kind"})
    ->Args({256 << 10, kStreamAvx2})
    ->Args({256 << 10, kStoreAvx2})
    ->Unit(benchmark::kMicrosecond);

// The file mapped and copied into the two buffers in turn with non-temporal stores, scanned in
// the same pass: one copy instead of two (ReadImage does this, with the SSE2 pass, under a guard
// against the bus error of a file cut short while mapped). populate: MAP_POPULATE, every page
// mapped at once rather than a few at each fault.
void BM_MapStreamCopyAndScan(benchmark::State& state) {
  const Files& files = TheFiles();
  Buffers buffers(false);
  std::vector<std::uint32_t> found;
  const std::string path = files.dir.File("image.bin");
  const auto kind = static_cast<CopyKind>(state.range(0));
  const int flags = MAP_PRIVATE | (state.range(1) ? MAP_POPULATE : 0);
  int which = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    void* map = ::mmap(nullptr, kImageBufferSize, PROT_READ, flags, fd, 0);
    std::uint8_t* buffer = buffers.data[which];
    which ^= 1;
    found.clear();
    CopyScan(kind, buffer, static_cast<const std::uint8_t*>(map), kImageBufferSize, 0, found);
    ::munmap(map, kImageBufferSize);
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_MapStreamCopyAndScan)
    ->ArgNames({"kind", "populate"})
    ->Args({kStreamAvx2, 1})
    ->Args({kStreamSse2, 1})
    ->Args({kStreamSse2, 0})
    ->Unit(benchmark::kMicrosecond);

// The kernel's copy straight into the two buffers in turn, 256 KiB a call, each chunk scanned at
// once (what ReadImage did), with or without huge pages.
void BM_ReadIntoAlignedTwoBuffers(benchmark::State& state) {
  const Files& files = TheFiles();
  Buffers buffers(state.range(0) != 0);
  std::vector<std::uint32_t> found;
  const std::string path = files.dir.File("image.bin");
  int which = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::uint8_t* buffer = buffers.data[which];
    which ^= 1;
    const std::size_t n = ReadVariant(fd, buffer, 256 << 10, true, true, found);
    ::close(fd);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_ReadIntoAlignedTwoBuffers)
    ->ArgName("huge")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

#endif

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
