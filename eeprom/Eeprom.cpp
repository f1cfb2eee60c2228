// SPDX-License-Identifier: MIT
#include "eeprom/Eeprom.h"

#include <algorithm>
#include <cstring>

#include "image/FileIo.h"
#include "image/Limits.h"

namespace zarn {
namespace {

// Whether the marker and the 256 bytes after it lie inside the loaded image.
bool PlaceFits(const EepromDescriptor& d, const ImageBuffer& image) {
  // The sum is made in 64 bits so that it can't wrap; a 2-byte marker needs 258 bytes from the
  // offset.
  return image.Loaded().Contains(d.offset, std::uint64_t{d.marker.size()} + kEepromSize);
}

}  // namespace

EepromFlags EepromState(const SettingsFile& settings, const ImageBuffer& image) {
  EepromFlags flags;
  if (!settings.IsLoaded()) return flags;
  const EepromDescriptor d = settings.Eeprom();
  flags.inject = d.imageSize == image.ImageSize() && PlaceFits(d, image);
  // The fit is tested first, which keeps memcmp inside the image. An empty marker matches any
  // image.
  flags.extract =
      flags.inject && (d.marker.size() == 0 ||
                       std::memcmp(image.Data() + d.offset, d.marker.data(), d.marker.size()) == 0);
  return flags;
}

bool InjectEeprom(ImageBuffer& image, const SettingsFile& settings, const EepromBytes& eeprom) {
  if (!EepromState(settings, image).inject) return false;
  const EepromDescriptor d = settings.Eeprom();
  std::uint8_t* place = image.Bytes().data() + d.offset;
  if (d.marker.size() > 0) std::memcpy(place, d.marker.data(), d.marker.size());
  std::memcpy(place + d.marker.size(), eeprom.data(), eeprom.size());
  return true;
}

std::optional<EepromBytes> ExtractEeprom(const ImageBuffer& image, const SettingsFile& settings) {
  if (!settings.IsLoaded()) return std::nullopt;
  const EepromDescriptor d = settings.Eeprom();
  // Neither the image size nor the marker is compared here; the extract flag of EepromState tells
  // that.
  if (!PlaceFits(d, image)) return std::nullopt;
  EepromBytes out;
  std::memcpy(out.data(), image.Data() + d.offset + d.marker.size(), out.size());
  return out;
}

FileStatus ReadEepromFile(const std::string& path, EepromBytes& out, std::size_t* length) {
  // One byte past the size is enough to tell a file of the wrong size.
  const FileBytes file = ReadRegularFile(path, kMaxEepromFileRead);
  if (length != nullptr)
    *length = file.status.kind == FileStatus::kTooLarge ? kEepromSize + 1 : file.bytes.size();
  // Too large is tested before other failures so that it is reported as a wrong size.
  if (file.status.kind == FileStatus::kTooLarge ||
      (file.status && file.bytes.size() != kEepromSize))
    return FileStatus{FileStatus::kWrongSize, 0, kEepromSize};
  if (!file.status) return file.status;
  std::copy(file.bytes.begin(), file.bytes.end(), out.begin());
  return FileStatus{};
}

FileStatus WriteEepromFile(const std::string& path, const EepromBytes& eeprom) {
  return WriteFileAtomically(path, {std::span<const std::uint8_t>(eeprom)});
}

}  // namespace zarn
