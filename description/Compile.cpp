// Description text to settings file bytes; a made image to try them with.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>
#include <vector>

#include "description/Description.h"
#include "document/WriteLedger.h"
#include "image/Fields.h"
#include "image/SetupHeader.h"
#include "settings/SettingsFile.h"

namespace zarn::tool {

CompileResult Compile(std::string_view description) {
  CompileResult result;
  auto d = ParseDescription(description, result.errors);
  if (!d) return result;
  std::vector<RecordSource> sources;
  Bytes bytes = Assemble(*d, &sources);
  if (bytes.empty()) {
    result.errors.push_back({0, 0, "the settings file would be larger than 64 MiB"});
    return result;
  }
  if (auto problem = SettingsFile::Validate(ByteView(bytes.data(), bytes.size()))) {
    result.errors.push_back({0, 0,
                             "internal error: the compiled file is refused at " +
                                 std::to_string(problem->offset) + ": " + problem->message});
    return result;
  }
  // What check finds, told at the line of the item or field it concerns.
  for (const Finding& f : Check(ByteView(bytes.data(), bytes.size()))) {
    std::uint32_t line = d->eepromLine;
    if (f.record && *f.record < sources.size()) {
      const RecordSource& from = sources[*f.record];
      line = from.kind == RecordSource::kFieldDefault ? d->fields[from.index].line
                                                      : d->items[from.index].line;
    }
    std::string message = f.message;
    if (f.record) message = std::string(KindName(f.kind)) + ": " + message;
    result.warnings.push_back({line, 0, std::move(message)});
    result.warningRecords.push_back(f.record ? std::optional(f.offset) : std::nullopt);
  }
  result.bytes = std::move(bytes);
  if (d->image) result.blockId = d->image->blockId;
  return result;
}

namespace {

using ImageErrors = std::vector<Diagnostic>;

void ImageError(ImageErrors& errors, std::uint32_t line, std::string message) {
  errors.push_back({line, 0, std::move(message)});
}

// The bytes the block's checksum covers: at least its header and, unless told otherwise, every
// field.
std::uint64_t BlockLength(const Description& d) {
  std::uint64_t length = kSetupHeaderSize;
  for (const FieldDef& f : d.fields)
    if (f.hasPlace) length = std::max<std::uint64_t>(length, std::uint64_t{f.offset} + f.size);
  return d.image->blockLength ? *d.image->blockLength : length;
}

// The block's header, its other bytes zero: settings without a default read as 0 or as an empty
// text. The checksum byte is set last.
void PutBlock(Bytes& image, const ImageDef& im, std::uint64_t length) {
  std::uint8_t* block = image.data() + im.blockOffset;
  std::memset(block, 0, static_cast<std::size_t>(length));
  static const char kTag[] = "$S$e$t$u$p$*";
  std::memcpy(block, kTag, 12);
  PutU32(block + kSetupLengthOffset, static_cast<std::uint32_t>(length));
  PutU32(block + kSetupBlockIdOffset, im.blockId);
}

// Every field's default. Fields that share bytes must not give them different defaults: only
// one could reach the image. The same rule as for one set or one profile.
void PutDefaults(Bytes& image, const Description& d, ImageErrors& errors) {
  const ImageDef& im = *d.image;
  WriteLedger defaults;
  for (std::size_t k = 0; k < d.fields.size(); ++k) {
    const FieldDef& f = d.fields[k];
    if (std::holds_alternative<std::monostate>(f.defaultValue)) continue;
    if (auto part = HeaderPartOverlapped(f.offset, f.size)) {
      ImageError(errors, f.line,
                 "field \"" + f.name + "\" (block offset " + std::to_string(f.offset) + ", " +
                     std::to_string(f.size) + " bytes) lies over the setup block's " +
                     std::string(HeaderPartName(*part)) + ", so its default cannot be written");
      continue;
    }
    const std::uint64_t at = std::uint64_t{im.blockOffset} + f.offset;
    if (at + f.size > im.size) {
      ImageError(
          errors, f.line,
          "field \"" + f.name + "\" lies past the end of the image, so it cannot hold its default");
      continue;
    }
    const std::vector<std::uint8_t> prior(image.begin() + at, image.begin() + at + f.size);
    const Bytes bytes = DefaultBytes(f);
    std::copy(bytes.begin(), bytes.end(), image.begin() + at);
    defaults.Note(k, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + f.size),
                  prior.data(), image.data() + at);
  }
  for (const auto& [a, b] : defaults.Conflicts())
    ImageError(errors, d.fields[b].line,
               "fields \"" + d.fields[a].name + "\" and \"" + d.fields[b].name +
                   "\" share bytes of the image and their defaults differ, so neither can be "
                   "written");
}

// The marker, so that both EEPROM commands apply to this image.
void PutMarker(Bytes& image, const Description& d, std::uint64_t length, ImageErrors& errors) {
  const ImageDef& im = *d.image;
  if (d.eepromImageSize != im.size) return;
  const std::uint64_t end = std::uint64_t{d.eepromOffset} + d.marker.size() + kEepromSize;
  const std::uint64_t blockEnd = im.blockOffset + length;
  if (end > im.size)
    ImageError(errors, d.eepromLine,
               "the EEPROM place ends at " + std::to_string(end) + ", past the end of the image (" +
                   std::to_string(im.size) + ")");
  else if (d.eepromOffset < blockEnd && end > im.blockOffset)
    ImageError(errors, d.eepromLine, "the EEPROM place overlaps the setup block");
  else
    std::memcpy(image.data() + d.eepromOffset, d.marker.data(), d.marker.size());
}

}  // namespace

ImageResult MakeImage(std::string_view description) {
  ImageResult result;
  auto d = ParseDescription(description, result.errors);
  if (!d) return result;
  if (!d->image) {
    result.errors.push_back(
        {0, 0, "the description has no [image] table (size, block_offset, block_id)"});
    return result;
  }
  const ImageDef& im = *d->image;
  const std::uint64_t length = BlockLength(*d);
  if (im.blockOffset + std::max<std::uint64_t>(length, kSetupHeaderSize) > im.size) {
    ImageError(result.errors, im.line,
               "the setup block (" + std::to_string(length) + " bytes at " +
                   std::to_string(im.blockOffset) + ") does not fit in an image of " +
                   std::to_string(im.size) + " bytes");
    return result;
  }
  Bytes image(im.size, im.fill);
  PutBlock(image, im, length);
  PutDefaults(image, *d, result.errors);
  PutMarker(image, *d, length, result.errors);
  if (!result.errors.empty()) return result;

  std::uint8_t* block = image.data() + im.blockOffset;
  std::uint8_t sum = 0;
  for (std::uint64_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + block[i]);
  block[kSetupChecksumOffset] = static_cast<std::uint8_t>(0 - sum);

  // The editor takes the first valid block; make sure that is this one.
  auto found = LocateSetupBlock(ByteView(image.data(), image.size()));
  if (!found || found->offset != im.blockOffset) {
    ImageError(result.errors, im.line,
               "the image would hold another setup block before the one at block_offset");
    return result;
  }
  result.bytes = std::move(image);
  result.blockId = im.blockId;
  return result;
}

}  // namespace zarn::tool
