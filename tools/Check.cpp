// What the editor would meet in a settings file, record by record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "image/Fields.h"
#include "settings/SettingsFile.h"
#include "tools/SettingsTool.h"

namespace zarn::tool {
namespace {

// The editor's client area, and the widths of the controls whose width it fixes.
constexpr std::int64_t kWindowWidth = 620;
constexpr std::int64_t kWindowHeight = 320;
constexpr std::int64_t kListWidth = 145;
constexpr std::int64_t kTextWidth = 250;

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

class Checker {
 public:
  Checker(const SettingsFile& file, const ByteView* image) : file_(file), image_(image) {}

  std::vector<Finding> Run() {
    if (image_) {
      block_ = LocateSetupBlock(*image_);
      if (!block_)
        Add(0,
            "the image holds no valid setup block: the editor would say \"Unsupported BIOS "
            "file\" and never read this settings file");
    }
    CheckEeprom();
    bool page = false;
    std::int64_t x = 0, y = 0;
    std::uint32_t index = 0;
    for (auto r = file_.FirstItem(); r; r = file_.NextItem(*r), ++index) {
      record_ = *r;
      recordIndex_ = index;
      switch (r->kind) {
        case itPage:
          page = true;
          break;
        case itOrigin:
          x = file_.I32(*r, kOriginX);
          y = file_.I32(*r, kOriginY);
          break;
        case itShift:
          x += file_.I32(*r, kOriginX);
          y += file_.I32(*r, kOriginY);
          break;
        case itLabel:
        case itFixedList:
        case itNameList:
        case itText:
          if (!page) {
            AddHere("control before the first page: the editor places it on no page");
          } else {
            CheckPosition(x + file_.I32(*r, kControlLeft), y + file_.I32(*r, kControlTop));
          }
          CheckFields(*r);
          break;
        default:
          break;
      }
    }
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    return std::move(findings_);
  }

 private:
  void Add(std::uint32_t offset, std::string message) {
    findings_.push_back({offset, std::nullopt, 0, std::move(message)});
  }
  void AddHere(std::string message) {
    findings_.push_back({record_.offset, recordIndex_, record_.kind, std::move(message)});
  }

  void CheckEeprom() {
    const EepromDescriptor e = file_.Eeprom();
    const std::uint32_t at = file_.Data().U32(kEepromField).value_or(0);
    // An image size of 0 names no image at all: no EEPROM place.
    if (e.imageSize == 0) return;
    const std::uint64_t end = std::uint64_t{e.offset} + e.marker.size() + kEepromSize;
    if (end > e.imageSize || end > kImageBufferSize) {
      Add(at, "the EEPROM place (marker at " + Hex(e.offset) + ", " +
                  std::to_string(e.marker.size()) + " marker bytes, then 256 bytes) ends at " +
                  Hex(end) + ", past the image size " + Hex(e.imageSize) +
                  " it is for: the EEPROM commands never apply");
      return;
    }
    if (image_ && block_ &&
        e.imageSize == std::min<std::size_t>(image_->size(), kImageBufferSize)) {
      const std::uint64_t blockEnd =
          std::uint64_t{block_->offset} +
          std::max<std::uint32_t>(block_->length, kSetupBlockIdOffset + 4);
      if (e.offset < blockEnd && end > block_->offset)
        Add(at, "the EEPROM place " + Hex(e.offset) + " to " + Hex(end) +
                    " overlaps the setup block at " + Hex(block_->offset) +
                    ": injecting an EEPROM overwrites settings");
    }
  }

  void CheckPosition(std::int64_t left, std::int64_t top) {
    const std::string at = "(" + std::to_string(left) + ", " + std::to_string(top) + ")";
    if (left < 0 || top < 0 || left >= kWindowWidth || top >= kWindowHeight) {
      AddHere("placed at " + at + ", outside the 620 x 320 window: it cannot be seen");
      return;
    }
    const std::int64_t width = record_.kind == itText ? kTextWidth
                               : record_.kind == itFixedList || record_.kind == itNameList
                                   ? kListWidth
                                   : 0;
    if (left + width > kWindowWidth)
      AddHere("placed at " + at + ", " + std::to_string(width) +
              " pixels wide: it reaches past the right edge of the 620 x 320 window and is cut "
              "off");
  }

  enum class Use { kNumber, kText };

  void CheckFields(const ItemRecord& r) {
    if (r.kind == itLabel) return;
    const std::uint32_t ref = file_.U32(r, kControlField);
    if (r.kind == itText) {
      CheckField(ref, Use::kText, "text field");
      return;
    }
    CheckField(ref, Use::kNumber, "selection field");
    if (r.kind == itNameList)
      for (std::uint32_t name : file_.NameListReferences(r)) CheckField(name, Use::kText, "name");
  }

  void CheckField(std::uint32_t ref, Use use, const std::string& role) {
    const ByteView data = file_.Data();
    if (!data.Contains(ref, 8)) {
      AddHere(role + " reference " + Hex(ref) + " points outside the file (" +
              std::to_string(data.size()) +
              " bytes): the editor reads and writes nothing "
              "through it");
      return;
    }
    const std::uint32_t offset = *data.U32(ref);
    const std::uint32_t size = *data.U32(std::uint64_t{ref} + 4);
    const std::string what = role + " at block offset " + Hex(offset) + ", size " +
                             std::to_string(size) + " (descriptor " + Hex(ref) + ")";
    if (use == Use::kNumber && size != 4)
      AddHere(what +
              " is not a 4-byte number: the list shows no selection and stores no "
              "choice");
    if (use == Use::kText && size == 4)
      AddHere(what + " is 4 bytes, which makes it a number where a text is expected");
    if (use == Use::kText && size == 0) AddHere(what + " has size 0: it holds no text");
    if (use == Use::kText && size == 1)
      AddHere(what + " has size 1: it holds no character, so whatever is typed is dropped");

    // Each place once, at the first record that uses it.
    if (!placed_.insert(ref).second) return;
    const std::uint64_t end = std::uint64_t{offset} + size;
    if (!image_) {
      if (end > kImageBufferSize)
        AddHere(what + " ends at " + Hex(end) +
                ", past the 4 MiB image buffer wherever the block lies: the editor cannot use it");
      return;
    }
    if (!block_) return;
    const std::uint64_t imageEnd = block_->offset + end;
    const std::size_t loaded = std::min<std::size_t>(image_->size(), kImageBufferSize);
    if (imageEnd > kImageBufferSize)
      AddHere(what + " ends at image offset " + Hex(imageEnd) +
              ", past the 4 MiB image buffer: the editor cannot use it");
    else if (imageEnd > loaded)
      AddHere(what + " ends at image offset " + Hex(imageEnd) + ", past the end of the image (" +
              Hex(loaded) + " bytes): what is edited there is not saved");
    else if (end > block_->length)
      AddHere(what + " lies outside the " + Hex(block_->length) +
              " bytes the setup block's checksum covers");
  }

  const SettingsFile& file_;
  const ByteView* image_;
  std::optional<SetupBlockPlace> block_;
  ItemRecord record_;
  std::uint32_t recordIndex_ = 0;
  std::set<std::uint32_t> placed_;
  std::vector<Finding> findings_;
};

}  // namespace

std::string_view KindName(std::uint8_t kind) {
  switch (kind) {
    case itPage:
      return "page";
    case itOrigin:
      return "origin";
    case itShift:
      return "shift";
    case itLabel:
      return "label";
    case itFixedList:
      return "fixed_list";
    case itNameList:
      return "name_list";
    case itText:
      return "text";
    default:
      return "skipped kind";
  }
}

std::vector<Finding> Check(ByteView settings, const ByteView* image) {
  if (auto problem = SettingsFile::Validate(settings))
    return {{problem->offset, std::nullopt, 0,
             "the editor refuses this file (\"Corrupt .dat file\"): " + problem->message}};
  try {
    SettingsFile file;
    file.Load(Bytes(settings.data(), settings.data() + settings.size()));
    return Checker(file, image).Run();
  } catch (const std::exception& e) {
    return {{0, std::nullopt, 0, std::string("cannot check the file: ") + e.what()}};
  }
}

std::string FormatFinding(const Finding& f) {
  char at[24];
  std::snprintf(at, sizeof at, "0x%04X", f.offset);
  std::string line = at;
  if (f.record)
    line += " record " + std::to_string(*f.record + 1) + " (" + std::string(KindName(f.kind)) + ")";
  return line + ": " + f.message;
}

}  // namespace zarn::tool
