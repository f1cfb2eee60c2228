// Descriptions, for the command line and the window's preview alike: a readable TOML
// description of a settings file compiled into its bytes, a settings file dumped back into a
// description, a settings file checked for what the editor would stumble over, and a small
// image made for trying a description in the editor.
// Nothing here touches the disk, throws, or reads outside the bytes it is given.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/ByteView.h"
#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"

namespace zarn::tool {

using Bytes = std::vector<std::uint8_t>;

// Something wrong in a description, at a line and column (1-based; 0 when unknown).
struct Diagnostic {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string message;
};

struct CompileResult {
  Bytes bytes;                       // empty when there are errors
  std::vector<Diagnostic> errors;    // nothing is to be written when there is one
  std::vector<Diagnostic> warnings;  // what check would find in the compiled file
  // For each warning about an item, the offset of its record in bytes; nothing for the others.
  std::vector<std::optional<std::uint32_t>> warningRecords;
  std::optional<std::uint32_t> blockId;  // from the [image] table, when there is one
  bool ok() const { return errors.empty(); }
};

// Compiles a description into settings file bytes. The layout is fixed by the description
// alone: header, title, EEPROM descriptor, the descriptors of the fields the items use (in the
// order the fields are defined), the item records (a control's help record right after it),
// the default records of those fields (in the same order), the terminator.
CompileResult Compile(std::string_view description);

struct DumpResult {
  std::string text;  // the description; empty on error
  std::optional<std::uint32_t> errorOffset;
  std::string error;  // why the file cannot be dumped
  bool ok() const { return !errorOffset; }
};

// Describes settings file bytes. Fails, with the problem and its offset, on a file the editor
// would refuse. Compiling the result gives a file the editor treats the same; for a file this
// tool compiled, the very same bytes.
DumpResult Dump(ByteView settings);

// One problem the editor would meet in a settings file.
struct Finding {
  std::uint32_t offset = 0;             // in the settings file
  std::optional<std::uint32_t> record;  // index of the record in the item walk, from 0
  std::uint8_t kind = 0;                // of that record
  std::string message;
};

// Every problem the editor would meet with these settings bytes, in file order. With an image
// (its loaded bytes, up to 4 MiB), fields are measured against the setup block found in it;
// without one, against the 4 MiB buffer with the block at its start. fileName is the path the
// settings file was read from, if any: a name the loader never looks for (upper-case hex
// digits) is a finding, and an image whose block has another id than the name gives would
// never be shown with this file.
std::vector<Finding> Check(ByteView settings, const ByteView* image = nullptr,
                           std::string_view fileName = {});

// One finding as a line of text, without a trailing newline.
std::string FormatFinding(const Finding& finding);

// The record kinds by the names descriptions, the checker and listings give them.
struct KindNameEntry {
  std::string_view name;
  std::uint8_t kind;
};
inline constexpr KindNameEntry kKindNames[] = {
    {"page", itPage},   {"origin", itOrigin},        {"shift", itShift},
    {"label", itLabel}, {"fixed_list", itFixedList}, {"name_list", itNameList},
    {"text", itText},
};

// The name of a record kind ("page", "fixed_list" ...), "skipped kind" for any other.
std::string_view KindName(std::uint8_t kind);

struct ImageResult {
  Bytes bytes;
  std::uint32_t blockId = 0;
  std::vector<Diagnostic> errors;
  bool ok() const { return errors.empty(); }
};

// An image of the description's [image] size, filled with its fill byte, holding a valid setup
// block with its block id at its block offset, the fields' default values and, when the EEPROM
// place applies to this size, the marker.
ImageResult MakeImage(std::string_view description);

// Where the editor finds the setup block in an image's bytes: the core's own scan.
using zarn::LocateSetupBlock;
using zarn::SetupBlockPlace;

}  // namespace zarn::tool
