// The write plan: which erase blocks differ between two images of one chip, merged, and the
// layout file and flashrom command that write only them.
// SPDX-License-Identifier: MIT
#include "image/FlashPlan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zarn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Range ends are exclusive and fall on erase block boundaries: a change at 0x12345 with 4096-byte
// blocks rounds down to 0x12000 and ends at 0x13000. Blocks that touch join into one range, so
// 0x4000, 0x5FFF and 0x6000 give 0x4000 to 0x7000, while the untouched block at 0x7000 keeps
// 0x8000 apart.
TEST(FlashPlan, ErasesOnlyTheBlocksThatDifferMergedWhereAdjacent) {
  struct Case {
    const char* what;
    std::size_t size;
    std::uint64_t eraseBlock;
    std::vector<std::size_t> changed;  // offsets of bytes flipped in the new image
    std::vector<FlashRange> ranges;
  };
  constexpr std::size_t k64 = 64 * 1024, kChip = 1 << 20;
  const std::vector<Case> cases = {
      {"nothing differs", kChip, 4096, {}, {}},
      {"one byte", kChip, 4096, {0x12345}, {{0x12000, 0x13000}}},
      {"the first and the last byte",
       kChip,
       4096,
       {0, kChip - 1},
       {{0, 0x1000}, {kChip - 0x1000, kChip}}},
      {"a run across a block boundary",
       kChip,
       4096,
       {0x1FFE, 0x1FFF, 0x2000, 0x2001},
       {{0x1000, 0x3000}}},
      {"adjacent blocks merged, a gap kept",
       kChip,
       4096,
       {0x4000, 0x5FFF, 0x6000, 0x8000},
       {{0x4000, 0x7000}, {0x8000, 0x9000}}},
      {"64 KiB blocks",
       kChip,
       k64,
       {0x12345, 0x1FFFF, 0x30000},
       {{0x10000, 0x20000}, {0x30000, 0x40000}}},
      {"a last block cut at the image's end", 0x1800, 4096, {0x17FF}, {{0x1000, 0x1800}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both images start as 0xFF, so writing 0x5A makes a difference at exactly the listed offsets.
    Bytes original(c.size, 0xFF), changed(c.size, 0xFF);
    for (std::size_t at : c.changed) changed[at] = 0x5A;
    const FlashPlanOutcome outcome = PlanFlashWrite(original, changed, c.eraseBlock);
    // Identical images must still give a plan, one with no ranges; the checks below dereference
    // it.
    ASSERT_TRUE(outcome.plan) << outcome.why;
    EXPECT_EQ(outcome.plan->ranges, c.ranges);
    EXPECT_EQ(outcome.plan->chipSize, c.size);
    // The last block of the 0x1800-byte image counts as 0x800 bytes, not a full 4096.
    std::uint64_t bytes = 0;
    for (const FlashRange& r : c.ranges) bytes += r.end - r.begin;
    EXPECT_EQ(outcome.plan->Bytes(), bytes);
  }
}

TEST(FlashPlan, RefusesImagesOfDifferentSizesAndOddEraseBlocks) {
  const Bytes a(8192, 0), b(8193, 0);
  const FlashPlanOutcome sizes = PlanFlashWrite(a, b);
  EXPECT_FALSE(sizes.plan);
  EXPECT_EQ(sizes.why,
            "the images differ in size (8192 and 8193 bytes); a plan writes one chip's image over "
            "the same chip's");
  // Being a power of two is not enough: 1, 128 and 512 MiB are, and are refused with the same
  // message. Zero is refused too.
  for (std::uint64_t block : {0ull, 1ull, 128ull, 3000ull, 4097ull, (512ull << 20)}) {
    SCOPED_TRACE(block);
    // The same image on both sides leaves the block size as the only reason to refuse.
    const FlashPlanOutcome odd = PlanFlashWrite(a, a, block);
    EXPECT_FALSE(odd.plan);
    EXPECT_NE(odd.why.find("power of two"), std::string::npos);
  }
}

TEST(FlashPlan, LayoutAndCommandNameEachRangeOnce) {
  Bytes original(0x20000, 0), changed = original;
  changed[0x1000] = changed[0x10000] = 1;
  const FlashPlan plan = *PlanFlashWrite(original, changed).plan;
  // The layout's end addresses are inclusive, one less than the plan's: the range 0x1000 to 0x2000
  // prints as 00001000:00001fff. Names are numbered from the second range on, and the command must
  // repeat them exactly.
  EXPECT_EQ(FlashLayout(plan),
            "00001000:00001fff zarn_changed\n"
            "00010000:00010fff zarn_changed_2\n");
  EXPECT_EQ(FlashCommand(plan, "old.bin", "changed.layout", "my board's new.bin"),
            "flashrom -p PROGRAMMER --flash-contents old.bin -l changed.layout -i zarn_changed "
            "-i zarn_changed_2 -N -w " +
                ShellWord("my board's new.bin"));
  // Two changed bytes cost two whole 4 KiB blocks, hence 8192.
  EXPECT_EQ(FlashPlanSummary(plan), "writes 8192 of 131072 bytes (2 ranges of 4 KiB erase blocks)");
  EXPECT_EQ(FlashPlanSummary(*PlanFlashWrite(original, original).plan),
            "nothing to write: the images are the same");
}

// An empty word needs quotes or it would vanish from the command line. In a POSIX shell nothing
// can be escaped inside single quotes, so an apostrophe closes them, adds \' and opens them again.
TEST(FlashPlan, ShellWordQuotesOnlyWhatAShellWouldSplitOrExpand) {
  const std::pair<const char*, const char*> cases[] = {
#ifdef _WIN32
      {"C:\\chips\\a-b_c.1", "C:\\chips\\a-b_c.1"},
      {"", "\"\""},
      {"C:\\my chips\\a.bin", "\"C:\\my chips\\a.bin\""},
      {"%TEMP%", "\"%TEMP%\""},
      {"a&b", "\"a&b\""},
#else
      {"/tmp/a-b_c.1:2", "/tmp/a-b_c.1:2"},
      {"", "''"},
      {"a b", "'a b'"},
      {"$HOME", "'$HOME'"},
      {"it's", "'it'\\''s'"},
      {"*", "'*'"},
      {"C:\\a", "'C:\\a'"},
#endif
  };
  for (const auto& [word, shown] : cases) EXPECT_EQ(ShellWord(word), shown) << word;
}

}  // namespace
}  // namespace zarn
