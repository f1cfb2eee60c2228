// SPDX-License-Identifier: MIT
#include "image/ImageBuffer.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <random>

#include "Builders.h"
#include "TempDir.h"

namespace zarn {
namespace {

using test::Bytes;
using test::FixChecksum;
using test::MakeImage;
using test::PutSetupBlock;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

struct Loaded {
  bool read;
  bool found;
  ImageBuffer image;
};

// Writes bytes to a file and loads it as the editor does.
std::unique_ptr<Loaded> Load(const TempDir& dir, const Bytes& bytes) {
  auto out = std::make_unique<Loaded>();
  WriteFile(dir.File("image.bin"), bytes);
  out->read = out->image.ReadImage(dir.File("image.bin")).ok();
  out->found = out->read && out->image.FindSetupBlock();
  return out;
}

TEST(FindSetupBlock, LooksOnlyAtEvery16thOffsetBelowTheScanLimit) {
  struct Case {
    std::size_t offset;
    bool found;
  } cases[] = {
      {0, true},         {16, true},        {0x1230, true},
      {0x3FFEF0, true},  {8, false},        {0x3FFF0, true},  // the last slot of a 256 KiB read
      {0x40000, true},   {1, false},        {0x1238, false},
      {0x1FFF0, true},   {0x20000, true},   {0x1FFF8, false},  // around 128 KiB
      {0x3FFF00, false}, {0x3FFF10, false}, {0x3FFFE0, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Bytes bytes(kImageBufferSize, 0);
    PutSetupBlock(bytes, c.offset, 0x12345678, 21);
    auto l = Load(dir, bytes);
    ASSERT_TRUE(l->read);
    EXPECT_EQ(l->found, c.found);
    EXPECT_EQ(l->image.SetupBlockOffset(), c.found ? static_cast<std::int32_t>(c.offset) : -1);
    EXPECT_EQ(l->image.BlockId(), c.found ? 0x12345678u : 0u);
  }
}

TEST(FindSetupBlock, FirstBlockWithAGoodChecksumWins) {
  TempDir dir;
  Bytes bytes = MakeImage(0x10000, 0x100, 0x11111111);
  PutSetupBlock(bytes, 0x100, 0x11111111, 64, /*good=*/false);
  PutSetupBlock(bytes, 0x800, 0x22222222);
  PutSetupBlock(bytes, 0x900, 0x33333333);
  auto l = Load(dir, bytes);
  EXPECT_TRUE(l->found);
  EXPECT_EQ(l->image.SetupBlockOffset(), 0x800);
  EXPECT_EQ(l->image.BlockId(), 0x22222222u);
}

TEST(FindSetupBlock, ALengthRunningPastTheBufferIsRejectedAndTheScanGoesOn) {
  TempDir dir;
  Bytes bytes(kImageBufferSize, 0);
  PutSetupBlock(bytes, 0x3FFE00, 0x1, 0x100);
  test::Put32(bytes, 0x3FFE00 + 12, 0x201);   // one byte past the end of the buffer
  PutSetupBlock(bytes, 0x3FFEF0, 0x2, 0x10);  // a length below 17 with a zero sum fails too
  PutSetupBlock(bytes, 0x10, 0x3);
  test::Put32(bytes, 0x10 + 12, 0xFFFFFFFF);
  PutSetupBlock(bytes, 0x3FF000, 0x4, 0x1000);  // ends exactly at the buffer's end
  auto l = Load(dir, bytes);
  EXPECT_TRUE(l->found);
  EXPECT_EQ(l->image.SetupBlockOffset(), 0x3FF000);
  EXPECT_EQ(l->image.BlockId(), 0x4u);
}

TEST(FindSetupBlock, SeesBytesWrittenAfterTheRead) {
  TempDir dir;
  auto l = Load(dir, MakeImage(0x1000, 0x800, 1));
  ASSERT_TRUE(l->found);
  l->image.Bytes()[0x800] = 'x';  // the tag is gone
  Bytes block = MakeImage(0x100, 0x40, 2);
  std::memcpy(l->image.Bytes().data() + 0x200, block.data() + 0x40, 64);
  EXPECT_TRUE(l->image.FindSetupBlock());
  EXPECT_EQ(l->image.SetupBlockOffset(), 0x200);
  EXPECT_EQ(l->image.BlockId(), 2u);
}

// The checksum test of one candidate, byte by byte: what the one-pass scan must agree with.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ReferenceScan(const Bytes& image) {
  auto byte = [&](std::size_t at) { return at < image.size() ? image[at] : std::uint8_t{0}; };
  auto word = [&](std::size_t at) {
    return std::uint32_t{byte(at)} | std::uint32_t{byte(at + 1)} << 8 |
           std::uint32_t{byte(at + 2)} << 16 | std::uint32_t{byte(at + 3)} << 24;
  };
  static const char kTag[] = "$S$e$t$u$p$*";
  for (std::size_t at = 0; at < kSetupScanLimit && at + 12 <= image.size(); at += 16) {
    if (std::memcmp(image.data() + at, kTag, 12) != 0) continue;
    const std::uint32_t length = word(at + 12);
    if (at + length > kImageBufferSize) continue;
    std::uint8_t sum = 0;
    for (std::size_t i = at; i < at + length; ++i) sum += byte(i);
    if (sum == 0) return std::make_pair(static_cast<std::uint32_t>(at), word(at + 17));
  }
  return std::nullopt;
}

// Writes into the buffer make or break tags anywhere, across slot edges too; after each, the
// scan takes what a scan of all the bytes would, and FirstGoodBlock tells it without taking it.
TEST(FindSetupBlock, AfterSmallWritesAgreesWithAScanOfEveryByte) {
  const Bytes good = MakeImage(0x100, 0x40, 7);  // a valid 64-byte block for id 7 at 0x40
  struct Write {
    const char* what;
    std::uint32_t at;
    Bytes bytes;
  };
  auto blockBytes = Bytes(good.begin() + 0x40, good.begin() + 0x80);
  const Write writes[] = {
      {"an earlier block appears", 0x200, blockBytes},
      {"its tag is broken in its last byte", 0x20B, {'x'}},
      {"and mended again from the slot before",
       0x1FC,
       {0, 0, 0, 0, '$', 'S', '$', 'e', '$', 't', '$', 'u', '$', 'p', '$', '*'}},
      {"the loaded block's tag breaks", 0x800, {'?'}},
      {"a tag made of two writes, second half", 0x306, {'$', 'u', '$', 'p', '$', '*'}},
      {"first half", 0x300, {'$', 'S', '$', 'e', '$', 't'}},
      {"a write off the grid over nothing", 0x555, {1, 2, 3}},
      {"the earlier block's checksum breaks", 0x210, {0x5A}},
  };
  TempDir dir;
  Bytes bytes = MakeImage(0x1000, 0x800, 1);
  auto l = Load(dir, bytes);
  ASSERT_TRUE(l->found);
  for (const Write& w : writes) {
    SCOPED_TRACE(w.what);
    std::memcpy(l->image.Bytes().data() + w.at, w.bytes.data(), w.bytes.size());
    std::copy(w.bytes.begin(), w.bytes.end(), bytes.begin() + w.at);
    const auto expected = ReferenceScan(bytes);
    const std::int32_t before = l->image.SetupBlockOffset();
    const auto first = l->image.FirstGoodBlock();
    EXPECT_EQ(l->image.SetupBlockOffset(), before);  // nothing taken
    ASSERT_EQ(first.has_value(), expected.has_value());
    ASSERT_EQ(l->image.FindSetupBlock(), expected.has_value());
    if (expected) {
      EXPECT_EQ(first->offset, expected->first);
      EXPECT_EQ(l->image.SetupBlockOffset(), static_cast<std::int32_t>(expected->first));
      EXPECT_EQ(l->image.BlockId(), expected->second);
    }
  }
}

// Thousands of tagged candidates whose lengths overlap, run to the buffer's end or past it, and
// mostly fail their checksum: the one-pass scan takes the same block as summing each candidate
// on its own, in the editor's buffer and in the tool's view of the bytes alone; after field
// edits, testing again only the candidates that failed before the block agrees with a scan.
TEST(FindSetupBlock, ManyFailingCandidatesGiveTheSameBlockAsSummingEachAlone) {
  std::mt19937 random(20261216);
  TempDir dir;
  ImageBuffer image;
  int earlierPassed = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::size_t size = round % 3 == 0 ? kImageBufferSize : 1 + random() % 0x40000;
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0);
    const std::size_t count = 1 + random() % 3000;
    for (std::size_t n = 0; n < count; ++n) {
      const std::size_t at = random() % (size / 16 + 1) * 16;
      if (at + 21 > size) continue;
      std::uint32_t length;
      const unsigned kind = random() % 1000;
      if (kind < 300) {
        length = static_cast<std::uint32_t>(kImageBufferSize - at);  // to the buffer's end
      } else if (kind < 400) {
        length = static_cast<std::uint32_t>(kImageBufferSize - at + 1);  // past it
      } else if (kind == 400) {
        length = random() % 2 ? 0 : 4;  // passes whatever the bytes
      } else {
        length = 17 + random() % 0x10000;
      }
      PutSetupBlock(bytes, at, static_cast<std::uint32_t>(random()), 17);
      test::Put32(bytes, at + 12, length);
      // Now and then a checksum byte that makes this one pass.
      if (random() % 400 == 0 && at + length <= size) FixChecksum(bytes, at);
    }
    const auto expected = ReferenceScan(bytes);
    WriteFile(dir.File("image.bin"), bytes);
    ASSERT_TRUE(image.ReadImage(dir.File("image.bin")));
    EXPECT_EQ(image.FindSetupBlock(), expected.has_value());
    EXPECT_EQ(image.SetupBlockOffset(), expected ? std::int32_t(expected->first) : -1);
    if (expected) {
      EXPECT_EQ(image.BlockId(), expected->second);
    }
    const auto located = LocateSetupBlock(ByteView(bytes.data(), bytes.size()));
    ASSERT_EQ(located.has_value(), expected.has_value());
    if (located) {
      EXPECT_EQ(located->offset, expected->first);
      EXPECT_EQ(located->blockId, expected->second);
    }
    // Field edits: bytes written past the block's header, its checksum fixed after each. With
    // so many earlier candidates over the written bytes, some edits make one of them pass; the
    // test of the failed ones alone agrees with a scan of every byte.
    if (!expected || size <= expected->first + 21) continue;
    for (int edit = 0; edit < 24; ++edit) {
      const std::size_t at = expected->first + 21 + random() % (size - expected->first - 21);
      image.Bytes()[at] = static_cast<std::uint8_t>(random());
      image.FixSetupChecksum();
      const auto scanned = image.FirstGoodBlock();
      const auto first = image.FirstGoodBlockAfterFieldEdits();
      ASSERT_EQ(first.has_value(), scanned.has_value());
      ASSERT_TRUE(first);  // the loaded block passes, if nothing before it does
      EXPECT_EQ(first->offset, scanned->offset);
      EXPECT_EQ(first->blockId, scanned->blockId);
      if (first->offset < expected->first) ++earlierPassed;
    }
  }
  EXPECT_GT(earlierPassed, 0);  // the fixture reaches the case that matters
}

// A file that ends inside a block's header: the header words it cuts in two read as the bytes
// that are there, and zeros after them, for the editor and the tool alike.
TEST(LocateSetupBlock, AHeaderCutByTheEndOfTheFileReadsAsZerosPastIt) {
  TempDir dir;
  for (std::size_t size = 12; size <= 21; ++size) {
    SCOPED_TRACE(size);
    Bytes bytes = MakeImage(21, 0, 0xA1B2C3D4, 0);
    bytes.resize(size);
    auto l = Load(dir, bytes);
    ASSERT_TRUE(l->found);
    const auto located = LocateSetupBlock(ByteView(bytes.data(), bytes.size()));
    ASSERT_TRUE(located);
    EXPECT_EQ(located->blockId, l->image.BlockId());
    const std::size_t kept = std::clamp<std::size_t>(size, 17, 21) - 17;  // id bytes present
    EXPECT_EQ(located->blockId, kept == 4 ? 0xA1B2C3D4u : 0xA1B2C3D4u & ((1u << 8 * kept) - 1));
  }
}

TEST(CheckSetupBlock, OnlyLengthsZeroAndFourPassBelowSeventeen) {
  ImageBuffer image;
  static const char kTag[] = "$S$e$t$u$p$*";
  for (std::uint32_t length = 0; length < 17; ++length) {
    SCOPED_TRACE(length);
    std::memcpy(image.Bytes().data(), kTag, 12);
    PutU32(image.Bytes().data() + 12, length);
    // No checksum byte can help a length below 17: it lies outside the covered bytes.
    for (int checksum : {0, 0x40, 0xFF}) {
      image.Bytes()[16] = static_cast<std::uint8_t>(checksum);
      PutU32(image.Bytes().data() + 17, 0xCAFE);
      const bool expected = length == 0 || length == 4;
      EXPECT_EQ(image.CheckSetupBlock(0), expected);
      EXPECT_EQ(image.BlockId(), expected ? 0xCAFEu : 0u);
    }
  }
}

TEST(SaveBios, ShortBlocksGetAZeroChecksumByteAndKeepEverythingElse) {
  TempDir dir;
  for (std::uint32_t length : {0u, 4u}) {
    SCOPED_TRACE(length);
    Bytes bytes = MakeImage(256, 32, 7, length);
    bytes[32 + 16] = 0x5A;
    auto l = Load(dir, bytes);
    ASSERT_TRUE(l->found);
    ASSERT_TRUE(l->image.SaveBios(dir.File("out.bin")));
    Bytes saved = ReadFile(dir.File("out.bin"));
    bytes[32 + 16] = 0;
    EXPECT_EQ(saved, bytes);
  }
}

TEST(SaveBios, LoadThenSaveIsByteIdentical) {
  TempDir dir;
  struct Case {
    std::size_t size, offset;
    std::uint32_t length;
  } cases[] = {{0x20000, 0x1000, 0x800}, {64, 0, 64}, {kImageBufferSize, 0x3FFEF0, 0x110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes bytes = MakeImage(c.size, c.offset, 0xA1B2C3D4, c.length);
    auto l = Load(dir, bytes);
    ASSERT_TRUE(l->found);
    ASSERT_TRUE(l->image.SaveBios(dir.File("image.bin")));
    EXPECT_EQ(ReadFile(dir.File("image.bin")), bytes);
  }
}

TEST(SaveBios, RecomputesTheChecksumOverTheEditedBlock) {
  TempDir dir;
  Bytes bytes = MakeImage(0x2000, 0x400, 9, 0x100);
  auto l = Load(dir, bytes);
  ASSERT_TRUE(l->found);
  l->image.Bytes()[0x400 + 0x50] ^= 0x3C;
  l->image.Bytes()[0x400 + 0x100] ^= 0xFF;  // outside the covered bytes: no effect on the sum
  ASSERT_TRUE(l->image.SaveBios(dir.File("out.bin")));
  Bytes saved = ReadFile(dir.File("out.bin"));
  ASSERT_EQ(saved.size(), bytes.size());
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 0x100; ++i) sum += saved[0x400 + i];
  EXPECT_EQ(sum, 0);
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (i == 0x400 + 16 || i == 0x400 + 0x50 || i == 0x400 + 0x100) continue;
    ASSERT_EQ(saved[i], bytes[i]) << i;
  }
  ImageBuffer again;
  ASSERT_TRUE(again.ReadImage(dir.File("out.bin")));
  EXPECT_TRUE(again.FindSetupBlock());
}

TEST(ReadImage, UsesTheFirstFourMiBAndSaveKeepsTheRestOfALargerFile) {
  TempDir dir;
  Bytes bytes = MakeImage(kImageBufferSize + 0x12345, 0x100, 5);
  PutSetupBlock(bytes, kImageBufferSize + 0x100, 6);  // past 4 MiB: never seen
  bytes[0x100 + 40] ^= 1;                             // first block now fails its checksum
  auto l = Load(dir, bytes);
  ASSERT_TRUE(l->read);
  EXPECT_EQ(l->image.ImageSize(), kImageBufferSize);
  EXPECT_FALSE(l->found);

  bytes[0x100 + 40] ^= 1;
  l = Load(dir, bytes);
  ASSERT_TRUE(l->found);
  l->image.Bytes()[0x100 + 30] = 0xEE;
  ASSERT_TRUE(l->image.SaveBios(dir.File("out.bin")));
  Bytes saved = ReadFile(dir.File("out.bin"));
  ASSERT_EQ(saved.size(), bytes.size());
  EXPECT_TRUE(
      std::equal(saved.begin() + kImageBufferSize, saved.end(), bytes.begin() + kImageBufferSize));
  EXPECT_EQ(saved[0x100 + 30], 0xEE);
}

// Whatever earlier loads and edits left in either buffer, a short file reads as zeros past its
// end, and saves at its own size.
// The buffers are not written when made: they must come zeroed all the same, and so must a copy
// of an image that has had loads through both of its buffers.
TEST(ImageBuffer, ANewBufferAndACopyAreZeroWhereNothingWasRead) {
  TempDir dir;
  auto zerosFrom = [](const ImageBuffer& image, std::size_t from) {
    const ByteView view = image.View();
    return std::all_of(view.data() + from, view.data() + view.size(),
                       [](std::uint8_t b) { return b == 0; });
  };
  ImageBuffer fresh;
  EXPECT_EQ(fresh.View().size(), kImageBufferSize);
  EXPECT_TRUE(zerosFrom(fresh, 0));
  WriteFile(dir.File("big.bin"), Bytes(0x30000, 0x5A));
  WriteFile(dir.File("small.bin"), Bytes(16, 0x5A));
  ASSERT_TRUE(fresh.ReadImage(dir.File("big.bin")));
  ASSERT_TRUE(fresh.ReadImage(dir.File("big.bin")));
  ImageBuffer copy = fresh;
  ASSERT_TRUE(copy.ReadImage(dir.File("small.bin")));
  EXPECT_TRUE(zerosFrom(copy, 16));
  ASSERT_TRUE(copy.ReadImage(dir.File("small.bin")));
  EXPECT_TRUE(zerosFrom(copy, 16));
}

TEST(ReadImage, AShortFileReadsAsZerosBeyondItsEndAndSavesAtItsOwnSize) {
  TempDir dir;
  ImageBuffer image;
  std::memset(image.Bytes().data(), 0xAB, kImageBufferSize);
  // 0x300001 holds one whole 2 MiB stretch, read into a large page where the system has them.
  const std::size_t sizes[] = {0, 1,        20, 4097,    0x30000, 20, 1, 0, kImageBufferSize,
                               5, 0x300001, 20, 0x30000, 7};
  for (std::size_t n = 0; n < std::size(sizes); ++n) {
    const std::size_t size = sizes[n];
    SCOPED_TRACE(size);
    Bytes bytes(size, 0x24);
    WriteFile(dir.File("short.bin"), bytes);
    ASSERT_TRUE(image.ReadImage(dir.File("short.bin")));
    EXPECT_EQ(image.ImageSize(), size);
    EXPECT_FALSE(image.FindSetupBlock());
    const ByteView view = image.View();
    const auto* firstNonZero = std::find_if(view.data() + size, view.data() + view.size(),
                                            [](std::uint8_t b) { return b != 0; });
    EXPECT_EQ(firstNonZero - view.data(), static_cast<std::ptrdiff_t>(kImageBufferSize));
    ASSERT_TRUE(image.SaveBios(dir.File("short-out.bin")));
    EXPECT_EQ(ReadFile(dir.File("short-out.bin")), bytes);
    // An edit, as a field or an EEPROM injection makes it, past what the next files hold.
    std::memset(image.Bytes().data() + 0x20000 + 16 * n, 0xCD, 16);
  }
}

// A load that fails keeps the image in memory. Only a name with no file behind it becomes the
// target of "Save BIOS"; a file that is there but refused is never replaced by a save.
TEST(ReadImage, AFailedLoadKeepsTheImageAndOnlyANewNameBecomesTheSaveTarget) {
  TempDir dir;
  const Bytes bytes = MakeImage(0x1000, 0x200, 0x77);
  WriteFile(dir.File("huge.bin"), {});
  // A sparse file past 1 GiB takes no disk space.
  std::filesystem::resize_file(dir.File("huge.bin"), (std::uintmax_t{1} << 30) + 1);
#ifdef _WIN32
  struct Case {
    std::string path;
    bool newTarget;
    FileStatus::Kind kind;  // why the load failed
    int error = 0;
  };
  std::vector<Case> cases = {
      {dir.File("no-such-file.bin"), true, FileStatus::kMissing, 2},  // ERROR_FILE_NOT_FOUND
      {dir.path().string(), false, FileStatus::kNotRegular},
      // Device names are devices in every folder, with any extension.
      {"NUL", false, FileStatus::kNotRegular},
      {dir.File("con.bin"), false, FileStatus::kNotRegular},
      {dir.File("huge.bin"), false, FileStatus::kTooLarge},
  };
#else
  ASSERT_EQ(mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
  WriteFile(dir.File("unreadable.bin"), Bytes(64, 0x11));
  chmod(dir.File("unreadable.bin").c_str(), 0200);
  std::filesystem::create_symlink("loop.bin", dir.path() / "loop.bin");
  std::filesystem::create_symlink("nowhere.bin", dir.path() / "dangling.bin");
  struct Case {
    std::string path;
    bool newTarget;
    FileStatus::Kind kind;  // why the load failed
    int error = 0;
  };
  std::vector<Case> cases = {
      {dir.File("no-such-file.bin"), true, FileStatus::kMissing, ENOENT},
      // The save creates the file the link names.
      {dir.File("dangling.bin"), true, FileStatus::kMissing, ENOENT},
      {dir.path().string(), false, FileStatus::kNotRegular},
      {"/dev/zero", false, FileStatus::kNotRegular},
      // The kernel's own files are refused before any read: /proc/self/pagemap reports size 0
      // and never ends, the first read of /proc/self/mem fails.
      {"/proc/self/mem", false, FileStatus::kKernelFile},
      {"/proc/self/pagemap", false, FileStatus::kKernelFile},
      // Refused without waiting for a writer.
      {dir.File("fifo.bin"), false, FileStatus::kNotRegular},
      {dir.File("huge.bin"), false, FileStatus::kTooLarge},
      {dir.File("loop.bin"), false, FileStatus::kCannotOpen, ELOOP},
  };
  if (geteuid() != 0)  // root reads it
    cases.push_back({dir.File("unreadable.bin"), false, FileStatus::kCannotOpen, EACCES});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto l = Load(dir, bytes);
    ASSERT_TRUE(l->found);
    l->image.Bytes()[0x300] = 0x42;
    const FileStatus read = l->image.ReadImage(c.path);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(l->image.ImagePath(), c.newTarget ? c.path : dir.File("image.bin"));
    EXPECT_EQ(l->image.ImageSize(), 0x1000u);
    EXPECT_EQ(l->image.SetupBlockOffset(), 0x200);
    EXPECT_EQ(l->image.BlockId(), 0x77u);
    EXPECT_EQ(l->image.Data()[0x300], 0x42);
    // "Save BIOS" writes the image still in memory to the new name, or back to its own file.
    ASSERT_TRUE(l->image.SaveBios(l->image.ImagePath()));
    Bytes saved = ReadFile(c.newTarget ? std::filesystem::path(c.path) : dir.path() / "image.bin");
    ASSERT_EQ(saved.size(), bytes.size());
    EXPECT_EQ(saved[0x300], 0x42);
    std::filesystem::remove(dir.path() / "no-such-file.bin");
    std::filesystem::remove(dir.path() / "nowhere.bin");
  }
  EXPECT_EQ(std::filesystem::file_size(dir.File("huge.bin")), (std::uintmax_t{1} << 30) + 1);
#ifndef _WIN32
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "fifo.bin"));
#endif
}

TEST(SaveBios, WithoutASetupBlockWritesTheImageAsLoaded) {
  TempDir dir;
  // A block of an earlier image must not have its checksum fixed in the new one.
  auto l = Load(dir, MakeImage(0x1000, 0x200, 0x77));
  ASSERT_TRUE(l->found);
  Bytes second = MakeImage(0x1000, 0x200, 0x88);
  second[0x200 + 16] ^= 0x11;  // bad checksum: no block
  WriteFile(dir.File("second.bin"), second);
  ASSERT_TRUE(l->image.ReadImage(dir.File("second.bin")));
  EXPECT_FALSE(l->image.HasSetupBlock());
  EXPECT_FALSE(l->image.FindSetupBlock());
  ASSERT_TRUE(l->image.SaveBios(dir.File("second-out.bin")));
  EXPECT_EQ(ReadFile(dir.File("second-out.bin")), second);
}

TEST(SaveBios, WritesBackToAPathOfAnyLength) {
  // A path cut short would make "Save BIOS" write to a different file.
  TempDir dir;
  std::filesystem::path folder = dir.path();
  while (folder.string().size() < 700) folder /= std::string(60, 'd');
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "image.bin").string();
  const Bytes bytes = MakeImage(0x800, 0x100, 3);
  WriteFile(path, bytes);
  ImageBuffer image;
  ASSERT_TRUE(image.ReadImage(path));
  ASSERT_TRUE(image.FindSetupBlock());
  EXPECT_EQ(image.ImagePath(), path);
  image.Bytes()[0x10] ^= 0xFF;
  ASSERT_TRUE(image.SaveBios(image.ImagePath()));
  Bytes saved = ReadFile(path);
  ASSERT_EQ(saved.size(), bytes.size());
  EXPECT_EQ(saved[0x10], static_cast<std::uint8_t>(bytes[0x10] ^ 0xFF));
}

TEST(SaveBios, NeverChangesThePathOfTheLoadedImage) {
  TempDir dir;
  auto l = Load(dir, MakeImage(0x100, 0, 1));
  ASSERT_TRUE(l->image.SaveBios(dir.File("other.bin")));
  EXPECT_EQ(l->image.ImagePath(), dir.File("image.bin"));
}

}  // namespace
}  // namespace zarn
