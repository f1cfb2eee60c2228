// The settings of one image as the editor's window shows them, for the command line: listed
// by the name a person knows them by ("Page / Label"), read, set by choice or text with the
// window's rules. Everything reads the core's page plan, so
// the command line shows exactly what the window shows. Nothing here touches the disk.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "image/ByteView.h"
#include "image/ImageBuffer.h"
#include "settings/ListedText.h"
#include "settings/PagePlan.h"
#include "settings/SettingNames.h"
#include "settings/SettingsFile.h"
#include "settings/Text1252.h"

namespace zarn::tool {

// The controls a listing shows, in record order: every list and text field, and every label
// that does not name the control after it (a heading, say). A label that names a control shows
// up as that control's name instead.
std::vector<std::size_t> ListedControls(const PagePlan& plan);

// How values are listed on one line; the rule lives in the core, shared with the window.
using zarn::JsonString;
using zarn::ListedDefault;
using zarn::ListedValue;
using zarn::OneLine;

// A text field's raw bytes in the JSON listing stop here; "raw_cut" says so.
inline constexpr std::uint32_t kMaxRawBytes = 1024;

// "fixed_list", "name_list", "text", "label".
std::string_view ControlKindName(ControlKind kind);

// Every page and listed control with its current value, and the default and help the settings
// file gives it:
//   [Page]
//   Page / Label: value
//       choices: A | B | C
//       default: B
//       help: What it does
// Pages are separated by an empty line.
std::string ShowText(const PagePlan& plan, const SettingsFile& settings, const ImageBuffer& image);

// Why a name found no single setting, for a message: "no such setting", or the settings it fits
// by the names that tell them apart.
std::string LookupProblem(const PagePlan& plan, const FoundSetting& found);

// Sets settings from "NAME=VALUE" arguments, in the order given, with the window's rules:
// a list takes one of its choices as shown (exactly; or ignoring the case of ASCII letters when
// that leaves one choice) or "#index", and stores the index as a 32-bit number; a text field
// takes a text of at most size - 1 characters that Windows-1252 can hold, where the window
// would let it be typed. A name list offers the names the image holds at that point, so a name
// set earlier in the same call is already offered. Returns one problem per bad argument, each
// naming the argument. The arguments are one step of the document: with any problem nothing
// is written. Besides a bad name or value, the document's write rule refuses: a setting given
// twice, a field over the setup block's header, two settings whose fields share bytes given
// different values, and values after which a load would take another block.
std::vector<std::string> ApplySettings(Document& doc, const std::vector<std::string>& assignments);
// The same on an image in memory (plan is the settings' plan against it), its checksum fixed
// when every argument was set.
std::vector<std::string> ApplySettings(ImageBuffer& image, const SettingsFile& settings,
                                       const PagePlan& plan,
                                       const std::vector<std::string>& assignments);

// "; did you mean \"Boot / Boot mode\"?" after an unknown setting name: the closest names of
// the plan's settings, or nothing when none is close. Each answer compares the name with every
// setting, so past the first kMaxSuggested names asked about, nothing more is suggested.
class NameSuggestions {
 public:
  static constexpr std::size_t kMaxSuggested = 20;
  explicit NameSuggestions(const PagePlan& plan) : plan_(plan) {}
  std::string For(std::string_view name);

 private:
  const PagePlan& plan_;
  std::vector<std::string> names_;  // made at the first question
  std::size_t asked_ = 0;
};

}  // namespace zarn::tool
