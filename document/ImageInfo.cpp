// SPDX-License-Identifier: MIT
#include "document/ImageInfo.h"

#include "image/Hex.h"
#include "image/Sha256.h"

namespace zarn {

ImageInfo DescribeImage(const Document& doc, const SettingsLookup& lookup) {
  ImageInfo info;
  const ImageBuffer& image = doc.Image();
  info.fromFile = !image.ImagePath().empty();
  const ByteView file = doc.SavedBytes();
  const std::span<const std::uint8_t> tail = image.Tail();
  info.size = file.size() + tail.size();
  Sha256 sha;
  sha.Add({file.data(), file.size()});
  sha.Add(tail);
  info.sha256 = HexDigest(sha.Finish());
  info.modified = doc.IsModified();
  if (image.HasSetupBlock()) {
    const auto offset = static_cast<std::uint32_t>(image.SetupBlockOffset());
    ImageInfo::Block block;
    block.offset = offset;
    block.id = image.BlockId();
    const ByteView view = image.View();
    block.length = view.U32(offset + kSetupLengthOffset).value_or(0);
    block.checksumByte = view.U8(offset + kSetupChecksumOffset).value_or(0);
    block.checksumGood = CheckSetupBlockAt(view, offset).has_value();
    info.block = block;
  } else {
    info.tagged = TaggedOffsets(image.Loaded());
  }
  if (doc.HasSettings()) {
    const EepromDescriptor place = doc.Settings().Eeprom();
    const EepromFlags flags = EepromState(doc.Settings(), image);
    info.eeprom = ImageInfo::Eeprom{place.offset, place.imageSize, flags.inject, flags.extract};
    info.settingsPath = doc.SettingsPath();
    const ByteView data = doc.Settings().Data();
    info.settingsSha256 = Sha256Hex({data.data(), data.size()});
  }
  info.lookedFor = lookup.lookedFor;
  info.roles = lookup.roles;
  return info;
}

std::string ChecksumState(const ImageInfo::Block& block) {
  return block.checksumGood ? "good" : "not good in memory: a save fixes it";
}

std::string EepromStateText(const ImageInfo::Eeprom& eeprom) {
  if (!eeprom.fits) return "not in this image (the place lies outside it, or its size differs)";
  return eeprom.present ? "marker present" : "no marker there yet (inject only)";
}

std::string ImageInfoText(const ImageInfo& info, const std::string& imagePath,
                          std::string (*shown)(const std::string&)) {
  std::string text = "image: " + (info.fromFile ? shown(imagePath) : "not from a file") + "\n";
  text += "size: " + std::to_string(info.size) + " bytes\n";
  text += "sha256: " + info.sha256 + (info.modified ? " (as saved; changed since)" : "") + "\n";
  if (info.block) {
    const ImageInfo::Block& b = *info.block;
    text += "setup block: at " + Hex(b.offset, 8) + ", " + std::to_string(b.length) +
            " bytes, id " + PaddedHex(b.id) + "\n";
    text += "checksum: " + Hex(b.checksumByte, 2) + ", " + ChecksumState(b) + "\n";
  } else {
    text += "setup block: none with a good checksum";
    if (!info.tagged.empty()) text += " (" + std::to_string(info.tagged.size()) + " tagged)";
    text += "\n";
  }
  if (info.eeprom)
    text +=
        "eeprom: at " + Hex(info.eeprom->offset, 8) + ", " + EepromStateText(*info.eeprom) + "\n";
  if (!info.settingsPath.empty()) {
    text += "settings file: " + shown(info.settingsPath) + "\n";
    text += "settings sha256: " + info.settingsSha256 + "\n";
  } else {
    text += "settings file: none\n";
  }
  for (std::size_t k = 0; k < info.lookedFor.size(); ++k)
    text += "looked for: " + shown(info.lookedFor[k]) + " (" + SettingsFolderRole(info.roles[k]) +
            ")\n";
  return text;
}

}  // namespace zarn
