#include "image/TagScan.h"

#include <bit>
#include <cstring>

#include "image/NoCoverage.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZARN_TAGSCAN_X86 1
#endif

namespace zarn {
namespace {

std::uint32_t NativeWord(std::uint32_t littleEndian) {
  return std::endian::native == std::endian::little ? littleEndian
                                                    : __builtin_bswap32(littleEndian);
}

#ifdef ZARN_TAGSCAN_X86

// The vector loops are left out of a fuzz build's coverage tracing: the plain loop they hand
// each hit to tells the fuzzer all there is. (Their results are tested against it.)

// 16 dwords a compare: the slots' first dwords are mask bits 0, 4, 8 and 12.
ZARN_NO_COVERAGE __attribute__((target("avx512f"))) void FindAvx512(
    const std::uint8_t* data, std::uint32_t from, std::uint32_t to, std::uint32_t word,
    std::vector<std::uint32_t>& out) {
  const __m512i pattern = _mm512_set1_epi32(static_cast<int>(NativeWord(word)));
  std::uint32_t offset = from;
  for (; offset + 256 <= to; offset += 256) {
    const __mmask16 m0 = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(data + offset), pattern);
    const __mmask16 m1 = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(data + offset + 64), pattern);
    const __mmask16 m2 = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(data + offset + 128), pattern);
    const __mmask16 m3 = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(data + offset + 192), pattern);
    if (((m0 | m1 | m2 | m3) & 0x1111) == 0) continue;
    FindWordOnGridPlain(data, offset, offset + 256, word, out);
  }
  FindWordOnGridPlain(data, offset, to, word, out);
}

// 8 dwords a compare: the slots' first dwords are byte-mask bits 0 and 16.
ZARN_NO_COVERAGE __attribute__((target("avx2"))) void FindAvx2(const std::uint8_t* data,
                                                               std::uint32_t from, std::uint32_t to,
                                                               std::uint32_t word,
                                                               std::vector<std::uint32_t>& out) {
  const __m256i pattern = _mm256_set1_epi32(static_cast<int>(NativeWord(word)));
  std::uint32_t offset = from;
  for (; offset + 128 <= to; offset += 128) {
    const auto* p = reinterpret_cast<const __m256i*>(data + offset);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(p), pattern),
                                        _mm256_cmpeq_epi32(_mm256_loadu_si256(p + 1), pattern)),
                        _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(p + 2), pattern),
                                        _mm256_cmpeq_epi32(_mm256_loadu_si256(p + 3), pattern)));
    if ((_mm256_movemask_epi8(any) & 0x00010001) == 0) continue;
    FindWordOnGridPlain(data, offset, offset + 128, word, out);
  }
  FindWordOnGridPlain(data, offset, to, word, out);
}

using Finder = void (*)(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::vector<std::uint32_t>&);

Finder Choose() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return FindAvx512;
  if (__builtin_cpu_supports("avx2")) return FindAvx2;
  return FindWordOnGridPlain;
}

#endif

}  // namespace

void FindWordOnGridPlain(const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                         std::uint32_t word, std::vector<std::uint32_t>& out) {
  const std::uint32_t native = NativeWord(word);
  for (std::uint32_t offset = from; offset < to; offset += 16) {
    std::uint32_t w;
    std::memcpy(&w, data + offset, 4);
    if (w == native) out.push_back(offset);
  }
}

void FindWordOnGrid(const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                    std::uint32_t word, std::vector<std::uint32_t>& out) {
#ifdef ZARN_TAGSCAN_X86
  static const Finder finder = Choose();
  finder(data, from, to, word, out);
#else
  FindWordOnGridPlain(data, from, to, word, out);
#endif
}

}  // namespace zarn
