// What identifies an open image and the settings file it is shown with: the file's size and
// SHA-256, the setup block, the EEPROM place, the settings file and where it was looked for.
// One gathering and one text, which `info` prints and the window's Image Information shows.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/Document.h"

namespace zarn {

struct ImageInfo {
  bool fromFile = false;  // the image came from a file (else from memory: no size or digest)
  std::uint64_t size = 0;
  std::string sha256;     // of the file as loaded or last saved
  bool modified = false;  // the image in memory differs from it
  struct Block {
    std::uint32_t offset = 0, length = 0, id = 0;
    std::uint8_t checksumByte = 0;
    bool checksumGood = false;  // the covered bytes sum to 0 in the image as it is
  };
  std::optional<Block> block;
  std::vector<std::uint32_t> tagged;  // without a block: the tagged offsets a load looked at
  struct Eeprom {
    std::uint32_t offset = 0, imageSize = 0;
    bool fits = false;     // the place lies inside the image (inject applies)
    bool present = false;  // the marker is there (extract applies)
  };
  std::optional<Eeprom> eeprom;  // with settings loaded
  std::string settingsPath;      // empty: none loaded
  std::string settingsSha256;
  std::vector<std::string> lookedFor;  // every path looked for, in order
  std::vector<SettingsFolderKind> roles;
};

// Gathers it from doc; lookup: where the block's settings file was looked for (nothing of it
// when the image has no block). The digest is of the file as loaded or last saved when the
// document keeps a copy of it, else of the image as it is (a command that wrote nothing).
ImageInfo DescribeImage(const Document& doc, const SettingsLookup& lookup);

// The text `info` prints, a line per fact; shown turns a path into the text to show of it.
std::string ImageInfoText(const ImageInfo& info, const std::string& imagePath,
                          std::string (*shown)(const std::string&));

// "good", "not good: fixed on save"; "fits, marker present" ...: the states as words.
std::string ChecksumState(const ImageInfo::Block& block);
std::string EepromStateText(const ImageInfo::Eeprom& eeprom);

}  // namespace zarn
