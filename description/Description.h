// A settings description as read from its TOML text, checked and with its texts already turned
// into the single-byte bytes the settings file stores.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "description/Descriptions.h"

namespace zarn::tool {

// Reference written for a field that has no descriptor in the file: it points far past the end
// of any settings file, so the editor reads and writes nothing through it. (0xFFFFFFFF itself
// would end a name list.)
inline constexpr std::uint32_t kNoPlaceReference = 0xFFFFFFFE;

// Kind written for raw records of kinds the editor skips.
inline constexpr std::uint8_t kRawKind = 0;

struct FieldDef {
  std::string name;
  bool hasPlace = true;  // false: a field the file names but that lies nowhere
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::variant<std::monostate, std::uint32_t, std::string> defaultValue;  // text: bytes
  std::uint32_t line = 0;
};

struct ItemDef {
  std::uint8_t kind = 0;
  std::string text;       // page and label caption (bytes); raw records: their bytes after the kind
  std::int32_t a = 0;     // origin x / shift dx / left
  std::int32_t b = 0;     // origin y / shift dy / top
  std::size_t field = 0;  // index into fields: selection or text field
  std::vector<std::string> texts;   // fixed list items (bytes)
  std::vector<std::size_t> names;   // name list item fields
  std::optional<std::string> help;  // a control's help line (bytes), written after its record
  std::uint32_t line = 0;
};

struct ImageDef {
  std::uint32_t size = 0;
  std::uint32_t blockOffset = 0;
  std::uint32_t blockId = 0;
  std::optional<std::uint32_t> blockLength;
  std::uint8_t fill = 0xFF;
  std::uint32_t line = 0;
};

struct Description {
  std::string title;  // bytes
  std::uint32_t eepromImageSize = 0;
  std::uint32_t eepromOffset = 0;
  std::string marker;  // bytes
  std::uint32_t eepromLine = 0;
  std::vector<FieldDef> fields;  // in the order they are defined in the text
  std::vector<ItemDef> items;
  std::optional<ImageDef> image;
};

// The bytes a field's default gives it (see WhyDefaultDoesNotFit); empty for a field without
// one.
Bytes DefaultBytes(const FieldDef& field);

// Reads a description; on errors returns nothing and fills errors (as many as were found).
std::optional<Description> ParseDescription(std::string_view text, std::vector<Diagnostic>& errors);

// Where a record of an assembled file comes from: a field's default, or an item (its own
// record, or the help record after it).
struct RecordSource {
  enum Kind { kFieldDefault, kItem } kind = kItem;
  std::size_t index = 0;  // into fields or items
};

// Settings file bytes for a parsed description and, when sources is given, for each record in
// walk order where it comes from: each item's record followed by its help record, then the
// default records of the fields in use (in the order they are defined).
Bytes Assemble(const Description& description, std::vector<RecordSource>* sources = nullptr);

}  // namespace zarn::tool
