// Learning a board's settings from images: the bytes of the setup block that differ between a
// base image and images taken after one setting was changed in the firmware's own setup screen,
// what each run of them most likely is (a list's 32-bit index, a text, raw bytes), and the
// description text with a learned setting added as a field and its items. Nothing here touches
// the disk.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description/Descriptions.h"
#include "image/ByteView.h"
#include "image/ImageBuffer.h"
#include "image/SetupHeader.h"

namespace zarn::tool {

// A place of the setup block that something already describes, with the name to tell it by.
struct KnownPlace {
  std::uint32_t offset = 0;  // from the block's first byte
  std::uint32_t size = 0;
  std::string name;   // as a message names it: "\"Boot / Mode\"", field "boot_mode"
  std::string shown;  // the plain name: Boot / Mode, boot_mode
};

enum class LearnedKind { kNumber, kText, kRaw };

// One setting as learned: the field it most likely is and its value in each image.
struct LearnedSetting {
  LearnedKind kind = LearnedKind::kRaw;
  // The field, from the block's first byte: 4 bytes for a number; for a text its first
  // character up to the guessed end of its field; for raw bytes the differing run itself.
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  // The bytes that differ in some image, first to last (the field may be wider).
  std::uint32_t runOffset = 0;
  std::uint32_t runSize = 0;
  // One per image, the base first: the field's bytes, and for a number its value, for a text
  // its stored characters up to the NUL.
  std::vector<Bytes> bytes;
  std::vector<std::uint32_t> numbers;
  std::vector<std::string> texts;
  // The described setting that lies there already (empty when the setting is new), and the
  // header part the run lies over, if any.
  std::string name, shownName;
  std::optional<SetupHeaderPart> header;
  // A described setting that the field lies partly over, when no described setting holds it.
  std::string overlaps, shownOverlaps;
};

// What differs between the base image and one changed image.
struct ImageDifference {
  std::uint32_t blockBytes = 0;  // in the setup block's checksummed bytes, checksum byte aside
  std::uint32_t runs = 0;
  bool checksumDiffers = false;
  std::uint8_t checksumBefore = 0, checksumAfter = 0;
  std::uint64_t outside = 0;  // everywhere else in the files, a size difference included
};

struct Learned {
  SetupBlockPlace block;
  std::vector<ImageDifference> images;   // one per changed image, in order
  std::vector<LearnedSetting> settings;  // by block offset
};

// Compares whole image files. The base's setup block (found as a load finds it) gives the
// place; every changed image must hold its block at the same place (the caller checks). known
// names the runs that lie on a described setting and ends a text's guessed field before the
// next described one.
Learned LearnSettings(ByteView base, const std::vector<ByteView>& changed,
                      const SetupBlockPlace& block, const std::vector<KnownPlace>& known);

// The same, one setting at a time, so that nothing holds them all: Head is the block and what
// differs in each image (no settings); Next gives each setting in block order, then nothing.
// The images and known must outlive the learner.
class SettingsLearner {
 public:
  SettingsLearner(ByteView base, const std::vector<ByteView>& changed, const SetupBlockPlace& block,
                  const std::vector<KnownPlace>& known);
  ~SettingsLearner();
  const Learned& Head() const { return head_; }
  std::optional<LearnedSetting> Next();

 private:
  struct Work;
  std::unique_ptr<Work> work_;
  Learned head_;
};

// "a number", "a text", "raw bytes".
std::string_view LearnedKindName(LearnedKind kind);

// A learned setting's control stands kControlGap pixels to the right of its label, and its label
// kLabelDrop pixels lower, so that their texts line up.
inline constexpr std::int32_t kControlGap = 180;
inline constexpr std::int32_t kLabelDrop = 4;

// Where a learned setting goes in a description, and what its items are called.
struct LearnedItem {
  std::string page;                  // the page's caption, as written in the description
  std::string label;                 // the label's caption
  std::vector<std::string> choices;  // a number's list texts, in index order
  std::optional<std::pair<std::int32_t, std::int32_t>> at;  // the label's place
  bool defaultFromBase = false;  // the field's default is the base image's value
};

struct EditResult {
  std::string text;                // the new description; empty on error
  std::vector<Diagnostic> errors;  // why nothing is to be written
  std::string field;               // the name the new field got
  std::uint32_t line = 0;          // where the new items start in text
  bool ok() const { return errors.empty(); }
};

// Adds a learned number (as a fixed list) or text (as a text field) to a description's text,
// as a person would: a line in [fields] after its last field, and a label and the control after
// the page's last item (a new page at the end when there is none of that caption), the rest of
// the text kept as it stands, comments and layout included. Refuses a setting that overlaps a
// field the description defines, one over the setup block's header, and one outside the
// block's checksummed length (blockLength). The label stands at `at`, or under the page's last
// label; its control 180 pixels to its right, 4 pixels higher, so that their texts line up.
// With item.defaultFromBase the field gets `default =` the base image's value (the first of
// setting's values).
EditResult AddLearnedSetting(std::string_view description, const LearnedSetting& setting,
                             const LearnedItem& item, std::uint32_t blockLength);

// One learned setting to add to a description, and where it goes.
struct LearnedAddition {
  LearnedSetting setting;
  LearnedItem item;
};

// Why an addition is refused: which one (its index in the additions; nothing when the reason
// is the description itself), and the reason, at its line of the description when it has one.
struct AdditionError {
  std::optional<std::size_t> addition;
  Diagnostic why;
};

// A setting as it was added: its field's name and the line of its label in the new text.
struct AddedSetting {
  std::string field;
  std::uint32_t line = 0;
};

struct LearnedEdit {
  std::string text;                   // the new description; empty when refused
  std::vector<AddedSetting> added;    // one per addition, in their order
  std::vector<AdditionError> errors;  // every reason nothing is to be written
  bool ok() const { return errors.empty(); }
};

// Adds several learned settings at once, each as AddLearnedSetting adds one, in their order
// (settings on one page stand one under another). All or nothing: refused, with every reason,
// when any of them would be refused alone or two of them overlap each other.
LearnedEdit AddLearnedSettings(std::string_view description,
                               const std::vector<LearnedAddition>& additions,
                               std::uint32_t blockLength);

// The places of a description's fields, for LearnSettings: each named `field "NAME"`.
std::vector<KnownPlace> DescribedPlaces(std::string_view description);

}  // namespace zarn::tool
