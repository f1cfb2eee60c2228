// SPDX-License-Identifier: MIT
#include "settings/SettingsFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/FileIo.h"
#include "image/Hex.h"
#include "image/Limits.h"

namespace zarn {
namespace {

// Larger files cannot be settings files: every offset in one is a 32-bit count, and a real
// one is a few kilobytes.

// Checks one record's fixed fields and content; the record is known to lie inside the file.
std::optional<std::string> CheckRecord(ByteView record, std::uint8_t kind) {
  if (record.size() < MinRecordSize(kind)) return "record too small for its kind";
  switch (kind) {
    case itPage:
      if (!record.Text(kPageCaption)) return "page caption without its NUL inside the record";
      break;
    case itLabel:
      if (!record.Text(kControlField)) return "label caption without its NUL inside the record";
      break;
    case itFixedList: {
      std::uint64_t at = kListItems;
      for (;;) {
        auto text = record.Text(at);
        if (!text) return "list texts without their ending empty text inside the record";
        at += text->size() + 1;
        if (text->empty()) break;
      }
      break;
    }
    case itNameList: {
      std::uint64_t at = kListItems;
      for (;;) {
        auto ref = record.U32(at);
        if (!ref) return "name references without their 0xFFFFFFFF inside the record";
        at += 4;
        if (*ref == kEndOfReferences) break;
      }
      break;
    }
    case itHelp:
      if (!record.Text(kHelpText)) return "help text without its NUL inside the record";
      break;
    default:
      break;
  }
  return std::nullopt;
}

// Where a record stands among its neighbours: a help record needs the control just before it,
// and that control no other help.
std::optional<std::string> CheckPlace(std::uint8_t kind, std::uint8_t previous) {
  if (kind != itHelp) return std::nullopt;
  if (previous == itHelp) return "a second help record for one control";
  if (!IsControlKind(previous)) return "help record not right after a control record";
  return std::nullopt;
}

// The first default record, in file order, that names a field an earlier one named already.
// defaults: (field ref, record offset) in file order.
std::optional<SettingsProblem> SecondDefault(
    std::vector<std::pair<std::uint32_t, std::uint32_t>> defaults) {
  std::sort(defaults.begin(), defaults.end());
  std::optional<SettingsProblem> first;
  for (std::size_t i = 1; i < defaults.size(); ++i) {
    if (defaults[i].first != defaults[i - 1].first) continue;
    if (first && first->offset < defaults[i].second) continue;
    first = SettingsProblem{defaults[i].second, "a second default for the field at " +
                                                    Hex(defaults[i].first) + " (the first at " +
                                                    Hex(defaults[i - 1].second) + ") (kind 8)"};
  }
  return first;
}

}  // namespace

std::uint32_t MinRecordSize(std::uint8_t kind) {
  switch (kind) {
    case itPage:
      return kPageCaption + 1;
    case itOrigin:
    case itShift:
      return kOriginY + 4;
    case itLabel:
      return kControlField + 1;
    case itFixedList:
      return kListItems + 1;
    case itNameList:
      return kListItems + 4;
    case itText:
      return kControlField + 4;
    case itDefault:
      return kDefaultBytes;
    case itHelp:
      return kHelpText + 1;
    default:
      return kRecordKind + 1;
  }
}

std::optional<SettingsProblem> SettingsFile::Validate(ByteView bytes) {
  if (bytes.size() < kSettingsHeaderSize)
    return SettingsProblem{0, "shorter than the 20-byte header"};
  if (std::memcmp(bytes.data(), kSettingsMagic, 4) != 0)
    return SettingsProblem{0, "no \"Zarn\" magic"};
  const std::uint32_t title = *bytes.U32(kTitleOffsetField);
  if (!bytes.Text(title))
    return SettingsProblem{kTitleOffsetField,
                           "title at " + Hex(title) + " is outside the file or has no NUL"};
  const std::uint32_t eeprom = *bytes.U32(kEepromField);
  auto markerLength = bytes.U32(std::uint64_t{eeprom} + 8);
  if (!markerLength || !bytes.Contains(std::uint64_t{eeprom} + 12, *markerLength))
    return SettingsProblem{
        kEepromField, "EEPROM descriptor at " + Hex(eeprom) + " runs past the end of the file"};

  std::uint64_t at = *bytes.U32(kFirstItemField);
  std::uint8_t previous = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> defaults;  // field ref, record offset
  for (;;) {
    auto size = bytes.I32(at);
    if (!size)
      return SettingsProblem{static_cast<std::uint32_t>(std::min<std::uint64_t>(at, UINT32_MAX)),
                             "item list ends without its 0xFFFFFFFF terminator"};
    if (*size == kEndOfItems) return SecondDefault(std::move(defaults));
    const auto where = static_cast<std::uint32_t>(at);
    if (*size <= 0) return SettingsProblem{where, "record size " + std::to_string(*size)};
    auto record = bytes.Sub(at, static_cast<std::uint32_t>(*size));
    if (!record) return SettingsProblem{where, "record runs past the end of the file"};
    auto kind = record->U8(kRecordKind);
    if (!kind) return SettingsProblem{where, "record too small for its kind"};
    auto message = CheckRecord(*record, *kind);
    if (!message) message = CheckPlace(*kind, previous);
    if (message) return SettingsProblem{where, *message + " (kind " + std::to_string(*kind) + ")"};
    if (*kind == itDefault) defaults.emplace_back(*record->U32(kDefaultField), where);
    previous = *kind;
    at += static_cast<std::uint32_t>(*size);
  }
}

SettingsResult SettingsFile::ReadSettings(const std::string& folder, std::uint32_t blockId) {
  return ReadSettingsFile(SettingsPath(folder, blockId));
}

SettingsResult SettingsFile::ReadSettingsFile(const std::string& path) {
  Clear();
  FileBytes file = ReadRegularFile(path, kMaxSettingsFile);
  if (file.status.kind == FileStatus::kTooLarge) {
    readStatus_ = file.status;
    problem_ = SettingsProblem{0, "larger than " + std::to_string(kMaxSettingsFile >> 20) + " MiB"};
    return SettingsResult::kCorrupt;
  }
  if (!file.status) {
    readStatus_ = file.status;
    return SettingsResult::kMissing;
  }
  return Load(std::move(file.bytes));
}

SettingsResult SettingsFile::Load(std::vector<std::uint8_t> bytes) {
  Clear();
  // Checked before the move, so refused bytes never reach data_ and the object stays empty with
  // only problem_ set.
  problem_ = Validate(ByteView(bytes.data(), bytes.size()));
  if (problem_) return SettingsResult::kCorrupt;
  data_ = std::move(bytes);
  loaded_ = true;
  return SettingsResult::kLoaded;
}

void SettingsFile::Clear() {
  data_.clear();
  // clear() alone keeps the vector's capacity; this asks for the memory back as well.
  data_.shrink_to_fit();
  loaded_ = false;
  problem_.reset();
  readStatus_ = {};
}

std::string_view SettingsFile::SettingsTitle() const {
  if (!loaded_) return {};
  return Data().Text(*Data().U32(kTitleOffsetField)).value_or(std::string_view());
}

std::optional<ItemRecord> SettingsFile::FirstItem() const {
  if (!loaded_) return std::nullopt;
  const std::uint32_t at = *Data().U32(kFirstItemField);
  // Validate began its walk at this same offset, so the size is either the terminator or a
  // positive record size.
  const std::int32_t size = *Data().I32(at);
  if (size == kEndOfItems) return std::nullopt;
  return ItemRecord{at, static_cast<std::uint32_t>(size),
                    *Data().U8(std::uint64_t{at} + kRecordKind)};
}

std::vector<ItemRecord> SettingsFile::Items() const {
  std::vector<ItemRecord> items;
  for (auto r = FirstItem(); r; r = NextItem(*r)) items.push_back(*r);
  return items;
}

EepromDescriptor SettingsFile::Eeprom() const {
  if (!loaded_) return {};
  const ByteView data = Data();
  const std::uint32_t at = *data.U32(kEepromField);
  EepromDescriptor d;
  d.imageSize = *data.U32(at);
  d.offset = *data.U32(std::uint64_t{at} + 4);
  d.marker = *data.Sub(std::uint64_t{at} + 12, *data.U32(std::uint64_t{at} + 8));
  return d;
}

std::vector<std::string_view> SettingsFile::FixedListTexts(const ItemRecord& item) const {
  std::vector<std::string_view> texts;
  FixedListTexts(item, texts);
  return texts;
}

void SettingsFile::FixedListTexts(const ItemRecord& item,
                                  std::vector<std::string_view>& texts) const {
  texts.clear();
  std::uint32_t at = kListItems;
  while (at < item.size) {
    // Text gives an empty view both for the ending empty text and for a read outside the record,
    // so either one stops the loop.
    std::string_view text = Text(item, at);
    if (text.empty()) break;
    texts.push_back(text);
    at += static_cast<std::uint32_t>(text.size()) + 1;
  }
}

std::vector<std::uint32_t> SettingsFile::NameListReferences(const ItemRecord& item) const {
  std::vector<std::uint32_t> refs;
  NameListReferences(item, refs);
  return refs;
}

void SettingsFile::NameListReferences(const ItemRecord& item,
                                      std::vector<std::uint32_t>& refs) const {
  refs.clear();
  // A reference is read only when its four bytes fit. In a 33-byte record the reads are at 21, 25
  // and 29, which leaves room for two references and the terminator.
  for (std::uint32_t at = kListItems; std::uint64_t{at} + 4 <= item.size; at += 4) {
    const std::uint32_t ref = U32(item, at);
    if (ref == kEndOfReferences) break;
    refs.push_back(ref);
  }
}

ByteView SettingsFile::DefaultBytes(const ItemRecord& item) const {
  if (item.size < kDefaultBytes) return {};
  return Data()
      .Sub(std::uint64_t{item.offset} + kDefaultBytes, item.size - kDefaultBytes)
      .value_or(ByteView());
}

std::string SettingsFileName(std::uint32_t blockId) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.dat", blockId);
  return name;
}

std::optional<std::uint32_t> BlockIdOfSettingsFileName(std::string_view name) {
  // The length check also keeps substr(8) from throwing on a short name.
  if (name.size() != 12 || name.substr(8) != ".dat") return std::nullopt;
  std::uint32_t id = 0;
  for (char c : name.substr(0, 8)) {
    // Upper-case digits are refused because SettingsFileName never writes them.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    // Eight digits of four bits fill the 32-bit id exactly, so nothing is shifted out:
    // "0000001f.dat" gives 1 * 16 + 15 = 31.
    id = id << 4 | static_cast<std::uint32_t>(digit);
  }
  return id;
}

std::string SettingsFile::SettingsPath(const std::string& folder, std::uint32_t blockId) {
  std::string path = folder;
  // "data" and "data/" give the same path; an empty folder gets no slash, which keeps the path
  // relative instead of starting at the root.
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path + "Settings/" + SettingsFileName(blockId);
}

}  // namespace zarn
