// The settings of one image as the editor's window shows them, for the command line: listed
// by the name a person knows them by ("Page / Label"), read, set by choice or text with the
// window's rules, and compared between two images. Everything reads the core's page plan, so
// the command line shows exactly what the window shows. Nothing here touches the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/ByteView.h"
#include "image/ImageBuffer.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"

namespace zarn::tool {

// The controls a listing shows, in record order: every list and text field, and every label
// that does not name the control after it (a heading, say). A label that names a control shows
// up as that control's name instead.
std::vector<std::size_t> ListedControls(const PagePlan& plan);

// What a listing shows of a control: ShownValue, with a name list's chosen name cut at
// kMaxEditLength characters like a text field's text (names come from text fields of any
// size). The choices a listing shows are cut the same way.
std::string ListedValue(const PlannedControl& control);

// A text field's raw bytes in the JSON listing stop here; "raw_cut" says so.
inline constexpr std::uint32_t kMaxRawBytes = 1024;

// A text on one line: control characters (C0, DEL, C1) become \n, \t, \r or \xNN, so that a
// caption or text with a line break cannot split a setting's line. Valid UTF-8 in, out.
std::string OneLine(std::string_view utf8);
void AppendOneLine(std::string& out, std::string_view utf8);
// Appends OneLine(DecodeText(stored)): a stored single-byte text as it is listed.
void AppendShown(std::string& out, std::string_view stored);

// A JSON string literal holding utf8 (valid UTF-8; control characters escaped).
std::string JsonString(std::string_view utf8);

// "fixed_list", "name_list", "text", "label".
std::string_view ControlKindName(ControlKind kind);

// Every page and listed control with its current value:
//   [Page]
//   Page / Label: value
//       choices: A | B | C
// Pages are separated by an empty line.
std::string ShowText(const PagePlan& plan, const SettingsFile& settings, const ImageBuffer& image);

// The same as one JSON object: title, block id, pages, and one object per listed control with
// its page, name, kind, record, field (offset from the setup block and size, or null), raw value
// (a list's stored number, a text field's bytes in hex), shown value, choices and whether a text
// can be set.
std::string ShowJson(const PagePlan& plan, const SettingsFile& settings, const ImageBuffer& image);

// Finds controls by name. A name is the control's "Page / Label" exactly as listed, or
// "Page / #0x1F4" by its record offset (hex digits in either case), which always names one
// control. Names are matched exactly, case included.
class SettingNames {
 public:
  explicit SettingNames(const PagePlan& plan);

  struct Found {
    std::optional<std::size_t> control;  // index into the plan's controls
    std::string problem;                 // why there is none: unknown, or ambiguous
  };
  Found Find(std::string_view name) const;

 private:
  // Whether rest is what follows "Page / " in the control's name: as SettingName gives it, or
  // as listed (control characters escaped).
  bool NameEnds(std::size_t control, std::string_view rest, bool listed) const;

  const PagePlan& plan_;
  std::vector<std::string> pages_, listedPages_;  // captions as shown, and as listed
  // The controls on page p are onPage_[pageStart_[p]] .. onPage_[pageStart_[p + 1] - 1], or
  // those indexes themselves when onPage_ is empty: a lookup looks at what one page holds, not
  // at what the whole file holds.
  std::vector<std::size_t> pageStart_, onPage_;
};

// Sets settings from "NAME=VALUE" arguments, in the order given, with the window's rules:
// a list takes one of its choices as shown (exactly; or ignoring the case of ASCII letters when
// that leaves one choice) or "#index", and stores the index as a 32-bit number; a text field
// takes a text of at most size - 1 characters that Windows-1252 can hold, where the window
// would let it be typed. A name list offers the names the image holds at that point, so a name
// set earlier in the same call is already offered. Returns one problem per bad argument, each
// naming the argument; when there is any, the image must not be written. A setting given twice
// is refused. When the edits would move or destroy the setup block header (a field over the
// tag, length or id), that is a problem too.
std::vector<std::string> ApplySettings(ImageBuffer& image, const SettingsFile& settings,
                                       const PagePlan& plan,
                                       const std::vector<std::string>& assignments);

// "; did you mean \"Boot / Boot mode\"?" after an unknown setting name: the closest names of
// the plan's settings, or nothing when none is close.
std::string DidYouMean(const PagePlan& plan, std::string_view name);

// Fixes the checksum of the image's setup block and says why the image would no longer load as
// this block (tag, length or id overwritten, or an earlier block now found first), or nothing
// when it still would.
std::optional<std::string> SetupBlockBroken(ImageBuffer& image);

// What differs between two images that hold the same kind of setup block, read with the same
// settings file.
struct SettingChange {
  std::size_t control;  // index into the plans' controls (both plans come from one file)
  std::string name, before, after;
};
struct ImageDiff {
  std::vector<SettingChange> changes;
  // Bytes at the same position that differ and belong to no changed setting's field (the
  // checksum byte of either block is not counted): inside either setup block's checksummed
  // range, and elsewhere (a longer file's extra bytes count as differing).
  std::uint64_t otherInBlock = 0;
  std::uint64_t otherOutside = 0;
  bool Empty() const { return changes.empty() && otherInBlock == 0 && otherOutside == 0; }
};
// a and b are the images' whole files; planA and planB plan the one settings file against
// imageA and imageB.
ImageDiff DiffImages(const PagePlan& planA, const ImageBuffer& imageA, ByteView a,
                     const PagePlan& planB, const ImageBuffer& imageB, ByteView b);

// "Page / Label: old → new" lines and a closing count line, or the same as JSON.
std::string DiffText(const ImageDiff& diff);
std::string DiffJson(const ImageDiff& diff);

}  // namespace zarn::tool
