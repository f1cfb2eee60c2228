// A small board for the fuzz targets that edit images: lists, texts and two name lists over
// three names, in a setup block at offset 0, with images made from arbitrary bytes.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Builders.h"
#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"

namespace zarn::fuzz {

inline constexpr std::uint32_t kBoardImageSize = 0x1000;
inline constexpr std::uint32_t kBoardBlockLength = 0x200;
// The settings lie past the header, from here to the block's end.
inline constexpr std::uint32_t kBoardBody = 0x20;

// The board's two pages, added to b: on Main a list, a narrow list, an owner's text and a
// number; on Boot three names in fields from namesAt on (12, 12 and 1 bytes) and two name lists
// over them. With overlaps, Main also has a second control on two of those fields: "Mode copy"
// on Mode's and "Owner tail" on the owner's last 8 bytes.
inline void AddBoardPages(test::SettingsBuilder& b, std::uint32_t namesAt, bool overlaps) {
  const auto n0 = b.Field(namesAt, 12), n1 = b.Field(namesAt + 12, 12),
             n2 = b.Field(namesAt + 24, 1);
  b.Page("Main").LabelledList("Mode", b.Field(0x20, 4), {"Off", "On", "Auto"});
  if (overlaps) b.LabelledList("Mode copy", b.Field(0x20, 4), {"Zero", "One"});
  b.LabelledList("Narrow", b.Field(0x24, 2), {"a", "b"});
  b.LabelledText("Owner", b.Field(0x30, 20));
  if (overlaps) b.LabelledText("Owner tail", b.Field(0x3C, 8));
  b.LabelledText("Number", b.Field(0x44, 4));
  b.Page("Boot")
      .LabelledText("Name 0", n0)
      .LabelledText("Name 1", n1)
      .LabelledText("Name 2", n2)
      .LabelledNameList("First", b.Field(0x48, 4), {n0, n1, n2})
      .LabelledNameList("Second", b.Field(0x4C, 4), {n1, n0});
}

// Loads the settings file b builds; aborts when it does not load.
inline SettingsFile LoadedSettings(const test::SettingsBuilder& b) {
  SettingsFile s;
  if (s.Load(b.Build()) != SettingsResult::kLoaded) std::abort();
  return s;
}

// The board of the targets that compare images: its pages, names at 0x60, and the EEPROM place
// past the block.
inline const SettingsFile& BoardSettings() {
  static const SettingsFile settings = [] {
    test::SettingsBuilder b;
    b.Eeprom(kBoardImageSize, 0x800, {0xEE, 0x11});
    AddBoardPages(b, 0x60, false);
    return LoadedSettings(b);
  }();
  return settings;
}

// Loads an image of the board whose block body holds body (cut or padded with zeros) and whose
// checksum is good, through a file in memory named slot.
inline void LoadBoardImage(ImageBuffer& image, const std::uint8_t* body, std::size_t size,
                           int slot) {
  static int fds[2] = {memfd_create("zarn-fuzz-a", 0), memfd_create("zarn-fuzz-b", 0)};
  auto bytes = test::MakeImage(kBoardImageSize, 0, 0x5eed0042, kBoardBlockLength);
  std::copy_n(body, std::min<std::size_t>(size, kBoardBlockLength - kBoardBody),
              bytes.begin() + kBoardBody);
  test::FixChecksum(bytes, 0);
  const int fd = fds[slot];
  if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  if (!image.ReadImage("/proc/self/fd/" + std::to_string(fd)) || !image.FindSetupBlock())
    std::abort();
}

}  // namespace zarn::fuzz
