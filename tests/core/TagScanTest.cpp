#include "image/TagScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace zarn {
namespace {

// The vector versions skip whole runs of slots at a time; they must find exactly what the
// slot-by-slot loop finds, at the edges of their runs and of the range too.
TEST(FindWordOnGrid, FindsWhatTheSlotBySlotLoopFinds) {
  constexpr std::uint32_t kWord = 0x65245324;
  std::vector<std::uint8_t> data(8192 + 64);
  std::mt19937 random(1234);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  auto plant = [&](std::uint32_t at) {
    data[at] = 0x24, data[at + 1] = 0x53, data[at + 2] = 0x24, data[at + 3] = 0x65;
  };
  for (std::uint32_t at : {0u, 16u, 240u, 256u, 496u, 1000u, 1008u, 4080u, 4096u, 8176u}) plant(at);
  for (std::uint32_t at : {5u, 21u, 250u, 4102u}) plant(at);  // off the grid

  const std::pair<std::uint32_t, std::uint32_t> ranges[] = {
      {0, 8192}, {0, 8176}, {16, 8192}, {256, 512}, {240, 256}, {0, 0}, {4096, 4112}, {1008, 1009},
  };
  for (auto [from, to] : ranges) {
    SCOPED_TRACE(testing::Message() << from << ".." << to);
    std::vector<std::uint32_t> fast, plain;
    FindWordOnGrid(data.data(), from, to, kWord, fast);
    FindWordOnGridPlain(data.data(), from, to, kWord, plain);
    EXPECT_EQ(fast, plain);
  }
  std::vector<std::uint32_t> all;
  FindWordOnGrid(data.data(), 0, 8192, kWord, all);
  EXPECT_EQ(all, (std::vector<std::uint32_t>{0, 16, 240, 256, 496, 1008, 4080, 4096, 8176}));
}

// The copy must hand over every byte and find what the slot-by-slot loop finds in the source,
// with streamed stores and without (a destination off the 16-byte alignment), at every length
// around its 64-byte steps, and leave the bytes after the destination alone.
TEST(CopyAndFindWordOnGrid, CopiesEveryByteAndFindsWhatTheSlotBySlotLoopFinds) {
  constexpr std::uint32_t kWord = 0x65245324;
  std::vector<std::uint8_t> src(4096 + 64);
  std::mt19937 random(99);
  for (auto& b : src) b = static_cast<std::uint8_t>(random());
  for (std::uint32_t at : {0u, 48u, 64u, 112u, 128u, 4032u, 4048u, 4080u, 4092u, 7u, 70u}) {
    src[at] = 0x24, src[at + 1] = 0x53, src[at + 2] = 0x24, src[at + 3] = 0x65;
  }
  alignas(64) static std::uint8_t dst[4096 + 128];
  for (std::size_t misalign : {0, 16, 1, 8}) {
    for (std::size_t size : {0, 3, 4, 5, 63, 64, 65, 115, 116, 127, 128, 129, 4095, 4096}) {
      SCOPED_TRACE(testing::Message() << "misalign " << misalign << ", size " << size);
      std::memset(dst, 0xEE, sizeof dst);
      std::vector<std::uint32_t> found = {7}, expected = {7};
      CopyAndFindWordOnGrid(dst + misalign, src.data(), size, 0x10000, kWord, found);
      if (size >= 4)
        FindWordOnGridPlain(src.data(), 0, static_cast<std::uint32_t>(size - 3), kWord, expected);
      for (std::size_t i = 1; i < expected.size(); ++i) expected[i] += 0x10000;
      EXPECT_EQ(found, expected);
      EXPECT_TRUE(std::equal(src.begin(), src.begin() + size, dst + misalign));
      EXPECT_TRUE(std::all_of(dst + misalign + size, dst + sizeof dst,
                              [](std::uint8_t b) { return b == 0xEE; }));
    }
  }
}

}  // namespace
}  // namespace zarn
