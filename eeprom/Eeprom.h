// Moving a 256-byte EEPROM copy into and out of the place that the settings file names.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "image/FileIo.h"
#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"

namespace zarn {

using EepromBytes = std::array<std::uint8_t, kEepromSize>;

// Which EEPROM commands apply to the loaded image. Inject: the descriptor's image size equals
// ImageSize, and the marker with the 256 bytes after it lies inside the loaded image (a place
// past the loaded bytes would never reach the disk). Extract: inject, and the image holds the
// marker bytes at the descriptor's offset.
struct EepromFlags {
  bool inject = false;
  bool extract = false;
};
EepromFlags EepromState(const SettingsFile& settings, const ImageBuffer& image);

// Writes the marker and then the 256 bytes at the descriptor's place. Returns false, with the
// image unchanged, when inject does not apply.
bool InjectEeprom(ImageBuffer& image, const SettingsFile& settings, const EepromBytes& eeprom);

// The 256 bytes that follow the marker place, or nothing when the place is not inside the image.
std::optional<EepromBytes> ExtractEeprom(const ImageBuffer& image, const SettingsFile& settings);

// Reads an EEPROM file, which must be exactly 256 bytes long (kWrongSize otherwise); out is
// changed only when it is. length, when given, receives how many bytes the file held (257 stands
// for "more than 256": no more is read).
FileStatus ReadEepromFile(const std::string& path, EepromBytes& out, std::size_t* length = nullptr);
// Writes the 256 bytes atomically.
FileStatus WriteEepromFile(const std::string& path, const EepromBytes& eeprom);

}  // namespace zarn
