#include "image/TagScan.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zarn
