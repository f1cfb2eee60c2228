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

// 64 bytes a step: four 16-byte loads, four non-temporal stores, and the slots' first dwords
// compared while they are in registers (byte-mask bit 0 of each compare). SSE2 is part of every
// x86-64 processor, so no check is needed; 32-byte stores measured no faster.
ZARN_NO_COVERAGE void CopyAndFindSse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t size,
                                      std::uint32_t word, std::vector<std::uint32_t>& out) {
  const __m128i pattern = _mm_set1_epi32(static_cast<int>(NativeWord(word)));
  std::size_t offset = 0;
  for (; offset + 64 <= size; offset += 64) {
    const auto* s = reinterpret_cast<const __m128i*>(src + offset);
    auto* d = reinterpret_cast<__m128i*>(dst + offset);
    const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1), c = _mm_loadu_si128(s + 2),
                  e = _mm_loadu_si128(s + 3);
    _mm_stream_si128(d, a);
    _mm_stream_si128(d + 1, b);
    _mm_stream_si128(d + 2, c);
    _mm_stream_si128(d + 3, e);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(a, pattern), _mm_cmpeq_epi32(b, pattern)),
                     _mm_or_si128(_mm_cmpeq_epi32(c, pattern), _mm_cmpeq_epi32(e, pattern)));
    if ((_mm_movemask_epi8(any) & 1) != 0)
      FindWordOnGridPlain(src, static_cast<std::uint32_t>(offset),
                          static_cast<std::uint32_t>(offset + 64), word, out);
  }
  // The streamed stores are ordered before any that follow, and visible to other threads.
  _mm_sfence();
  std::memcpy(dst + offset, src + offset, size - offset);
  if (size - offset >= 4)
    FindWordOnGridPlain(src, static_cast<std::uint32_t>(offset),
                        static_cast<std::uint32_t>(size - 3), word, out);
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

void CopyAndFindWordOnGrid(std::uint8_t* dst, const std::uint8_t* src, std::size_t size,
                           std::uint32_t base, std::uint32_t word,
                           std::vector<std::uint32_t>& out) {
  const std::size_t first = out.size();
#ifdef ZARN_TAGSCAN_X86
  // The streamed stores need a 16-byte aligned destination; the image buffers have one.
  if (reinterpret_cast<std::uintptr_t>(dst) % 16 == 0) {
    CopyAndFindSse2(dst, src, size, word, out);
  } else
#endif
  {
    std::memcpy(dst, src, size);
    if (size >= 4) FindWordOnGrid(src, 0, static_cast<std::uint32_t>(size - 3), word, out);
  }
  for (std::size_t i = first; i < out.size(); ++i) out[i] += base;
}

}  // namespace zarn
