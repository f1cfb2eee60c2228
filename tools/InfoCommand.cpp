// info: what identifies an image and the settings file it is shown with, as text or JSON.
// SPDX-License-Identifier: MIT
#include <iostream>
#include <memory>

#include "document/ImageInfo.h"
#include "image/Hex.h"
#include "tools/Commands.h"
#include "tools/Json.h"
#include "tools/Messages.h"

namespace zarn::cli {
namespace {

tool::Json InfoJson(const ImageInfo& info, const std::string& imagePath) {
  tool::Json out;
  out["schema_version"] = 1;
  out["image"] = ShownPath(imagePath);
  out["size"] = info.size;
  out["sha256"] = info.sha256;
  if (info.block) {
    const ImageInfo::Block& b = *info.block;
    out["setup_block"] = {{"offset", b.offset},
                          {"length", b.length},
                          {"block_id", PaddedHex(b.id)},
                          {"checksum", b.checksumByte},
                          {"checksum_good", b.checksumGood}};
  } else {
    out["setup_block"] = nullptr;
    out["tagged_offsets"] = info.tagged;
  }
  if (info.eeprom)
    out["eeprom"] = {{"offset", info.eeprom->offset},
                     {"image_size", info.eeprom->imageSize},
                     {"fits", info.eeprom->fits},
                     {"marker_present", info.eeprom->present}};
  else
    out["eeprom"] = nullptr;
  if (!info.settingsPath.empty())
    out["settings_file"] = {{"path", ShownPath(info.settingsPath)},
                            {"sha256", info.settingsSha256}};
  else
    out["settings_file"] = nullptr;
  nlohmann::ordered_json looked = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < info.lookedFor.size(); ++k)
    looked.push_back(
        {{"path", ShownPath(info.lookedFor[k])}, {"folder", SettingsFolderRole(info.roles[k])}});
  out["looked_for"] = std::move(looked);
  return out;
}

}  // namespace

int InfoCommand(const Args& args) {
  const std::string& arg = args.positional[0];
  const auto path = InputPath(arg);
  if (!path) return kFailed;
  auto doc = std::make_unique<Document>();
  doc->KeepNoSavedCopy();
  const OpenOutcome opened = doc->Open(*path, SettingsFoldersOf(args));
  // With --json the error object is printed as for every command that fails before its report.
  if (opened.kind == OpenOutcome::Kind::kUnreadable) {
    Fail(arg, opened.status.Message());
    return kFailed;
  }
  // Whatever the load came to, the image was read: what is known of it is said, the missing
  // block or settings file among it.
  const ImageInfo info = DescribeImage(*doc, opened.lookup);
  const std::string shownImage = arg == "-" ? std::string("-") : arg;
  if (args.json) return PrintJson(tool::JsonText(InfoJson(info, shownImage))) ? kDone : kFailed;
  return PrintTo(std::cout, ImageInfoText(info, shownImage, ShownPath)) ? kDone : kFailed;
}

}  // namespace zarn::cli
