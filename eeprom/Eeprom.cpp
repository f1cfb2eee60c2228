#include "eeprom/Eeprom.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "image/AtomicFile.h"

namespace zarn {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Whether the marker and the 256 bytes after it lie inside the loaded image.
bool PlaceFits(const EepromDescriptor& d, const ImageBuffer& image) {
  return image.Loaded().Contains(d.offset, std::uint64_t{d.marker.size()} + kEepromSize);
}

}  // namespace

EepromFlags EepromState(const SettingsFile& settings, const ImageBuffer& image) {
  EepromFlags flags;
  if (!settings.IsLoaded()) return flags;
  const EepromDescriptor d = settings.Eeprom();
  flags.inject = d.imageSize == image.ImageSize() && PlaceFits(d, image);
  flags.extract =
      flags.inject && (d.marker.size() == 0 ||
                       std::memcmp(image.Data() + d.offset, d.marker.data(), d.marker.size()) == 0);
  return flags;
}

bool InjectEeprom(ImageBuffer& image, const SettingsFile& settings, const EepromBytes& eeprom) {
  if (!EepromState(settings, image).inject) return false;
  const EepromDescriptor d = settings.Eeprom();
  std::uint8_t* place = image.Data() + d.offset;
  if (d.marker.size() > 0) std::memcpy(place, d.marker.data(), d.marker.size());
  std::memcpy(place + d.marker.size(), eeprom.data(), eeprom.size());
  return true;
}

std::optional<EepromBytes> ExtractEeprom(const ImageBuffer& image, const SettingsFile& settings) {
  if (!settings.IsLoaded()) return std::nullopt;
  const EepromDescriptor d = settings.Eeprom();
  if (!PlaceFits(d, image)) return std::nullopt;
  EepromBytes out;
  std::memcpy(out.data(), image.Data() + d.offset + d.marker.size(), out.size());
  return out;
}

EepromFileResult ReadEepromFile(const std::string& path, EepromBytes& out) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return EepromFileResult::kCannotOpen;
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
    return EepromFileResult::kCannotOpen;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return EepromFileResult::kCannotOpen;
  const long length = std::ftell(file.get());
  if (length < 0) return EepromFileResult::kCannotOpen;
  if (length != static_cast<long>(kEepromSize)) return EepromFileResult::kWrongSize;
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) return EepromFileResult::kCannotOpen;
  EepromBytes bytes;
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    return EepromFileResult::kCannotOpen;
  out = bytes;
  return EepromFileResult::kRead;
}

bool WriteEepromFile(const std::string& path, const EepromBytes& eeprom) {
  return WriteFileAtomically(path, {std::span<const std::uint8_t>(eeprom)});
}

}  // namespace zarn
