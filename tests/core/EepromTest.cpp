// SPDX-License-Identifier: MIT
#include "eeprom/Eeprom.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>

#include "Builders.h"
#include "TempDir.h"

namespace zarn {
namespace {

using test::Bytes;
using test::SettingsBuilder;

// Loads an image of imageSize bytes with a setup block, and a settings file whose EEPROM
// descriptor is (descriptorSize, offset, marker).
struct Fixture {
  Fixture(std::uint32_t imageSize, std::uint32_t descriptorSize, std::uint32_t offset,
          const Bytes& marker, const Bytes& markerInImage = {}) {
    // The setup block sits at offset 0 and its checksum covers 32 bytes, so a marker copied in at
    // 0x1000 leaves it valid and FindSetupBlock still succeeds.
    Bytes bytes = test::MakeImage(imageSize, 0, 1, 32);
    std::copy(markerInImage.begin(), markerInImage.end(), bytes.begin() + offset);
    test::WriteFile(dir.File("image.bin"), bytes);
    EXPECT_TRUE(image.ReadImage(dir.File("image.bin")));
    EXPECT_TRUE(image.FindSetupBlock());
    EXPECT_EQ(settings.Load(SettingsBuilder().Eeprom(descriptorSize, offset, marker).Build()),
              SettingsResult::kLoaded);
  }
  test::TempDir dir;
  ImageBuffer image;
  SettingsFile settings;
};

TEST(EepromState, FollowsImageSizeMarkerAndPlace) {
  const Bytes marker = {'E', 'E', 0x01};
  // The place is the marker plus 256 bytes, 259 here: an offset of 0x2000 - 259 ends exactly at
  // 0x2000, and 0x2000 - 258 ends at 0x2001. In 32 bits 0xFFFFFFF0 + 259 wraps to 0xF3, which
  // would look as if it fit.
  struct Case {
    const char* what;
    std::uint32_t imageSize, descriptorSize, offset;
    Bytes marker, inImage;
    // Injecting needs equal sizes and a place inside the image; extracting also needs the marker
    // to be there already.
    bool inject, extract;
  } cases[] = {
      {"size differs", 0x2000, 0x4000, 0x1000, marker, marker, false, false},
      {"size matches, marker present", 0x2000, 0x2000, 0x1000, marker, marker, true, true},
      {"size matches, marker absent",
       0x2000,
       0x2000,
       0x1000,
       marker,
       {'E', 'E', 0x02},
       true,
       false},
      {"empty marker always matches", 0x2000, 0x2000, 0x1000, {}, {}, true, true},
      {"place ends at the image's end", 0x2000, 0x2000, 0x2000 - 259, marker, marker, true, true},
      {"place one byte past the end", 0x2000, 0x2000, 0x2000 - 258, marker, {}, false, false},
      {"offset past the end", 0x2000, 0x2000, 0xFFFFFFF0, marker, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.imageSize, c.descriptorSize, c.offset, c.marker,
              c.offset < c.imageSize ? c.inImage : Bytes{});
    const EepromFlags flags = EepromState(f.settings, f.image);
    EXPECT_EQ(flags.inject, c.inject);
    EXPECT_EQ(flags.extract, c.extract);
  }
  // Nothing applies without a settings file.
  EXPECT_FALSE(EepromState(SettingsFile(), ImageBuffer()).inject);
}

TEST(Eeprom, InjectPlacesMarkerThenBytesAndExtractReadsThemBack) {
  for (const Bytes& marker : {Bytes{}, Bytes{0xA5, 0x5A, 0x00, 0xFF}}) {
    SCOPED_TRACE(marker.size());
    Fixture f(0x4000, 0x4000, 0x3000, marker);
    EepromBytes eeprom;
    // Values run from 255 down to 0 without a repeat, so data shifted by even one byte fails the
    // comparison.
    for (std::size_t i = 0; i < eeprom.size(); ++i) eeprom[i] = static_cast<std::uint8_t>(255 - i);
    // The copy spans the whole buffer, not just the image's 0x4000 bytes, so a stray write past
    // the image is caught too.
    const Bytes before(f.image.Data(), f.image.Data() + kImageBufferSize);
    ASSERT_TRUE(InjectEeprom(f.image, f.settings, eeprom));
    for (std::size_t i = 0; i < kImageBufferSize; ++i) {
      const std::size_t at = 0x3000 + marker.size();
      std::uint8_t want = before[i];
      // With the four-byte marker, at is 0x3004: index 0x3001 expects marker[1], 0x5A, and index
      // 0x3004 expects eeprom[0], 255. With the empty one the data starts at 0x3000.
      if (i >= 0x3000 && i < at) want = marker[i - 0x3000];
      if (i >= at && i < at + 256) want = eeprom[i - at];
      ASSERT_EQ(f.image.Data()[i], want) << i;
    }
    auto out = ExtractEeprom(f.image, f.settings);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, eeprom);
    // The fixture put no marker in the image, so the four-byte case relies on the one the
    // injection wrote.
    EXPECT_TRUE(EepromState(f.settings, f.image).extract);
  }
}

TEST(Eeprom, InjectIsRefusedWhereItDoesNotApply) {
  Fixture f(0x2000, 0x4000, 0x100, {1});
  const Bytes before(f.image.Data(), f.image.Data() + 0x2000);
  EXPECT_FALSE(InjectEeprom(f.image, f.settings, EepromBytes{}));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), f.image.Data()));
  // Sizes agree this time, but 0x1F00 + 1 + 256 is 0x2001, one byte past the image.
  Fixture g(0x2000, 0x2000, 0x1F00, {1});
  EXPECT_FALSE(InjectEeprom(g.image, g.settings, EepromBytes{}));
  EXPECT_FALSE(ExtractEeprom(g.image, g.settings));
}

TEST(EepromFile, MustBeExactly256Bytes) {
  test::TempDir dir;
  struct Case {
    std::size_t size;
    FileStatus::Kind kind;
  } cases[] = {{256, FileStatus::kOk},
               {255, FileStatus::kWrongSize},
               {257, FileStatus::kWrongSize},
               {1000, FileStatus::kWrongSize},  // past the cap of the read
               {0, FileStatus::kWrongSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes bytes(c.size);
    for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    test::WriteFile(dir.File("e.bin"), bytes);
    EepromBytes out{};
    // A refused file must leave this value in place. The files' first byte is 0 ^ 0x5A, so 0x11 in
    // out[0] shows that nothing was copied there.
    out.fill(0x11);
    const FileStatus read = ReadEepromFile(dir.File("e.bin"), out);
    EXPECT_EQ(read.kind, c.kind);
    if (c.kind == FileStatus::kOk) {
      EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
    } else {
      EXPECT_EQ(out[0], 0x11);
      EXPECT_EQ(read.Message(), "wrong size (not 256 bytes)");
    }
  }
  // Files that cannot be read keep their reason.
#ifndef _WIN32
  ASSERT_EQ(mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
#endif
  struct Refused {
    std::string path;
    FileStatus::Kind kind;
  } refused[] = {
      {dir.File("missing.bin"), FileStatus::kMissing},
      {dir.path().string(), FileStatus::kNotRegular},
#ifdef _WIN32
      {dir.File("COM1.bin"), FileStatus::kNotRegular},
      {"\\\\.\\PhysicalDrive0", FileStatus::kNotRegular},
#else
      // Neither a FIFO nor a device is waited on or read from.
      {dir.File("fifo.bin"), FileStatus::kNotRegular},
      {"/dev/zero", FileStatus::kNotRegular},
      // Reports size 0 and holds more: refused before it is read.
      {"/proc/self/pagemap", FileStatus::kKernelFile},
#endif
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.path);
    EepromBytes out;
    EXPECT_EQ(ReadEepromFile(r.path, out).kind, r.kind);
  }

  EepromBytes eeprom;
  eeprom.fill(0x3C);
  // The old file is longer than 256 bytes, so overwriting only its start would leave 744 stale
  // bytes behind.
  test::WriteFile(dir.File("old.bin"), Bytes(1000, 1));
  ASSERT_TRUE(WriteEepromFile(dir.File("old.bin"), eeprom));
  EXPECT_EQ(test::ReadFile(dir.File("old.bin")), Bytes(256, 0x3C));
  const FileStatus written = WriteEepromFile(dir.File("no-folder/e.bin"), eeprom);
  EXPECT_EQ(written.kind, FileStatus::kWriteFailed);
#ifdef _WIN32
  EXPECT_EQ(written.error, 3);  // ERROR_PATH_NOT_FOUND
#else
  EXPECT_EQ(written.error, ENOENT);
#endif
}

}  // namespace
}  // namespace zarn
