// The settings file for one kind of setup block: title, item records and EEPROM place, read
// whole and walked in place. The bytes are never modified.
//
// Header (offsets in the file, all numbers little-endian, no alignment):
//   0  "Zarn" magic       4  u32 offset of the title text (NUL-terminated)
//   8  reserved           12 u32 offset of the first item record
//   16 u32 offset of the EEPROM descriptor
//
// Item records follow one another; each starts at the previous one's offset plus its size.
//   0  i32 size (-1 ends the list)   4  u8 kind
// Kinds and their fields (offsets from the record's first byte):
//   1 page        9: caption text
//   2 origin      5: x (i32)  9: y (i32)
//   3 shift       5: dx (i32) 9: dy (i32)
//   4 label       9: left  13: top  17: caption text
//   5 fixed list  9: left  13: top  17: selection field ref  21: texts, ended by an empty text
//   6 name list   9: left  13: top  17: selection field ref  21: text field refs, ended by
//                 0xFFFFFFFF
//   7 text        9: left  13: top  17: text field ref
//   8 default     5: field ref  9: the field's bytes as its default sets them, to the record's
//                 end (a number's 4 bytes; a text's characters padded with NULs to the field's
//                 size). At most one per field ref.
//   9 help        5: help text, one line. It belongs to the control record just before it
//                 (kinds 4..7), which has at most one.
// Other kinds are skipped. Bytes 5..8 of kinds 1 and 4..7 are not read. A reader that knows
// only kinds 1..7 skips 8 and 9 as well and shows the same pages: a help record sits between
// records without changing which label names which control, and the origin is not touched.
//
// EEPROM descriptor: 0 u32 image size, 4 u32 marker offset in the image, 8 u32 marker length L,
// 12 the L marker bytes; the 256 EEPROM bytes follow the marker in the image.
//
// A file is taken only when its whole structure can be walked safely (see Validate); field
// references are checked at every access instead (image/Fields.h).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/ByteView.h"
#include "image/FileStatus.h"

namespace zarn {

inline constexpr char kSettingsMagic[4] = {'Z', 'a', 'r', 'n'};
inline constexpr std::uint32_t kSettingsHeaderSize = 20;
inline constexpr std::uint32_t kTitleOffsetField = 4;
inline constexpr std::uint32_t kFirstItemField = 12;
inline constexpr std::uint32_t kEepromField = 16;
inline constexpr std::int32_t kEndOfItems = -1;
inline constexpr std::uint32_t kEndOfReferences = 0xFFFFFFFF;
inline constexpr std::uint32_t kEepromSize = 256;

enum ItemKind : std::uint8_t {
  itPage = 1,
  itOrigin = 2,
  itShift = 3,
  itLabel = 4,
  itFixedList = 5,
  itNameList = 6,
  itText = 7,
  itDefault = 8,
  itHelp = 9,
};

// Offsets of record fields.
inline constexpr std::uint32_t kRecordKind = 4;
inline constexpr std::uint32_t kOriginX = 5;
inline constexpr std::uint32_t kOriginY = 9;
inline constexpr std::uint32_t kPageCaption = 9;
inline constexpr std::uint32_t kControlLeft = 9;
inline constexpr std::uint32_t kControlTop = 13;
inline constexpr std::uint32_t kControlField = 17;  // label: caption text
inline constexpr std::uint32_t kListItems = 21;
inline constexpr std::uint32_t kDefaultField = 5;
inline constexpr std::uint32_t kDefaultBytes = 9;
inline constexpr std::uint32_t kHelpText = 5;

// The longest help text a description gives and the checker accepts, in characters: a line of
// a tooltip or the status bar. A longer stored one is still read (and flagged by the checker).
inline constexpr std::uint32_t kMaxHelpLength = 200;

// Whether a record of this kind is a control (label, lists, text).
constexpr bool IsControlKind(std::uint8_t kind) { return kind >= 4 && kind <= 7; }

// The smallest record of each kind whose fixed fields fit inside it (texts and reference lists
// must fit as well; see Validate).
std::uint32_t MinRecordSize(std::uint8_t kind);

enum class SettingsResult { kLoaded, kMissing, kCorrupt };

// The name of the settings file for a block id: eight lower-case hex digits and ".dat"
// ("5eed0001.dat"). The loader looks for this name only.
std::string SettingsFileName(std::uint32_t blockId);
// The block id whose settings file has this name (a bare name, no folder), or nothing when no
// block id gives it: "5EED0001.dat" is not found by the loader on a case-sensitive file system.
std::optional<std::uint32_t> BlockIdOfSettingsFileName(std::string_view name);

// One item record, located in the settings data.
struct ItemRecord {
  std::uint32_t offset = 0;  // of its first byte in the settings data
  std::uint32_t size = 0;
  std::uint8_t kind = 0;
};

// Where an EEPROM copy lives in images of one size.
struct EepromDescriptor {
  std::uint32_t imageSize = 0;
  std::uint32_t offset = 0;  // of the marker, from the image's first byte
  ByteView marker;           // L bytes, inside the settings data
};

// What keeps a file from being walked, and where.
struct SettingsProblem {
  std::uint32_t offset;  // in the file
  std::string message;
};

class SettingsFile {
 public:
  // Reads folder + "Settings/" + eight lower-case hex digits of blockId + ".dat" whole. The
  // previous data is released first. Missing: the file cannot be opened or read. Corrupt: the
  // magic is wrong or the structure cannot be walked safely. Only a loaded file keeps its data.
  SettingsResult ReadSettings(const std::string& folder, std::uint32_t blockId);
  // The same for the settings file at path (as FindSettingsFile found it).
  SettingsResult ReadSettingsFile(const std::string& path);

  // Takes bytes as the settings data, with the same checks as ReadSettings.
  SettingsResult Load(std::vector<std::uint8_t> bytes);

  // Releases the data; afterwards nothing is loaded.
  void Clear();

  bool IsLoaded() const { return loaded_; }
  // Why the last ReadSettings or Load gave kCorrupt; nothing after any other result.
  const std::optional<SettingsProblem>& Problem() const { return problem_; }
  // Why the last ReadSettings gave kMissing: the file's open or read failure; after kCorrupt,
  // the read's kTooLarge for a file past the cap.
  const FileStatus& ReadStatus() const { return readStatus_; }
  ByteView Data() const;

  std::string_view SettingsTitle() const;
  // The one walk of the item list, in place: the first record, then the record after item,
  // then nothing at the terminator. Everything that reads the records (the page plan, the
  // dump, the check) walks them this way, directly or through Items().
  std::optional<ItemRecord> FirstItem() const;
  std::optional<ItemRecord> NextItem(const ItemRecord& item) const;
  // Every item record from the first to the terminator, in file order.
  std::vector<ItemRecord> Items() const;
  EepromDescriptor Eeprom() const;

  // Record fields; a loaded file has every one of them inside its record.
  std::int32_t I32(const ItemRecord& item, std::uint32_t fieldOffset) const;
  std::uint32_t U32(const ItemRecord& item, std::uint32_t fieldOffset) const;
  std::string_view Text(const ItemRecord& item, std::uint32_t fieldOffset) const;
  // The item texts of a fixed list, in file order, up to the empty text.
  std::vector<std::string_view> FixedListTexts(const ItemRecord& item) const;
  // The same into texts, which is emptied first: a walk of many lists reuses one vector.
  void FixedListTexts(const ItemRecord& item, std::vector<std::string_view>& texts) const;
  // The item field references of a name list, in file order, up to 0xFFFFFFFF.
  std::vector<std::uint32_t> NameListReferences(const ItemRecord& item) const;
  void NameListReferences(const ItemRecord& item, std::vector<std::uint32_t>& refs) const;
  // A default record's bytes: from kDefaultBytes to the record's end.
  ByteView DefaultBytes(const ItemRecord& item) const;

  // The settings file path for a block id under folder (folder keeps its trailing separator).
  static std::string SettingsPath(const std::string& folder, std::uint32_t blockId);

  // The first thing that keeps bytes from being a settings file that can be walked safely, or
  // nothing when there is none. The rule: the header, the title and the EEPROM descriptor lie
  // inside the file; the item walk reaches a terminator inside the file; every record has a
  // size of at least MinRecordSize for its kind, lies inside the file, and holds its texts
  // (with their NUL) and reference lists (with their terminator) inside itself; a help record
  // follows a control record that has no other, and no two default records name one field.
  static std::optional<SettingsProblem> Validate(ByteView bytes);

 private:
  std::vector<std::uint8_t> data_;
  bool loaded_ = false;
  std::optional<SettingsProblem> problem_;
  FileStatus readStatus_;
};

// Inline: the page plan reads several fields of every record.

inline ByteView SettingsFile::Data() const { return ByteView(data_.data(), data_.size()); }

inline std::optional<ItemRecord> SettingsFile::NextItem(const ItemRecord& item) const {
  // A loaded file was walked to its terminator once, so every step stays inside it.
  const std::uint64_t at = std::uint64_t{item.offset} + item.size;
  auto size = Data().I32(at);
  if (!size || *size == kEndOfItems || *size <= 0) return std::nullopt;
  auto kind = Data().U8(at + kRecordKind);
  if (!kind) return std::nullopt;
  return ItemRecord{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(*size), *kind};
}

inline std::int32_t SettingsFile::I32(const ItemRecord& item, std::uint32_t fieldOffset) const {
  return static_cast<std::int32_t>(U32(item, fieldOffset));
}

inline std::uint32_t SettingsFile::U32(const ItemRecord& item, std::uint32_t fieldOffset) const {
  if (std::uint64_t{fieldOffset} + 4 > item.size) return 0;
  return Data().U32(std::uint64_t{item.offset} + fieldOffset).value_or(0);
}

inline std::string_view SettingsFile::Text(const ItemRecord& item,
                                           std::uint32_t fieldOffset) const {
  if (fieldOffset >= item.size) return {};
  return Data()
      .Text(std::uint64_t{item.offset} + fieldOffset, item.size - fieldOffset)
      .value_or(std::string_view());
}

}  // namespace zarn
