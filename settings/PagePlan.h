// What a settings file puts on the screen, decided once: the pages, and for every control its
// kind, place, items, selection, text, length limit and the fields it edits. The window turns a
// plan into widgets; the checker, the command line, the fuzz targets and the tests read the
// same plan. No Qt here.
//
// The walk follows the item records from the first to the terminator:
//   page    opens the next tab page ("Page_0", "Page_1" ...), which becomes the current page;
//   origin  sets the drawing origin; shift adds to it; the origin carries over from page to page;
//   label, fixed list, name list, text: a control on the current page at origin + (left, top).
// Positions are 32-bit numbers and wrap as such. A control before the first page has no page to
// sit on: it is kept in unplaced and not shown. A help record gives the control just before it
// its help; a default record gives every control whose field it names its default. Other kinds
// are passed over.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/Fields.h"
#include "image/ImageBuffer.h"
#include "settings/SettingsFile.h"
#include "settings/Text1252.h"

namespace zarn {

// Sizes on the screen, in pixels. A list keeps its 145-pixel width and a text field is 250
// pixels wide; both have the height of the window's font. The page's client area is the
// 620 x 320 client area less the frame of the page control and one row of tabs: each further
// row of tabs takes another kTabRowHeight from it. A window test measures the real widgets
// against these.
inline constexpr int kListWidth = 145;
inline constexpr int kListHeight = 22;
inline constexpr int kListItemHeight = 16;
inline constexpr int kListVisibleItems = 8;
inline constexpr int kTextWidth = 250;
inline constexpr int kTextHeight = 22;
inline constexpr int kPageWidth = 616;
inline constexpr int kPageHeight = 293;
inline constexpr int kTabRowHeight = 25;

// The longest text a text field takes for editing; a longer stored text is shown, not edited.
inline constexpr std::uint32_t kMaxEditLength = 32767;

enum class ControlKind { kLabel, kFixedList, kNameList, kText };

struct PlannedPage {
  std::uint32_t record = 0;  // offset of its record in the settings data
  std::string_view caption;  // as stored (single-byte text, "&" marks included)
};

struct PlannedControl {
  ControlKind kind = ControlKind::kLabel;
  std::uint32_t record = 0;  // offset of its record in the settings data
  std::size_t page = 0;      // index into PagePlan::pages
  std::int32_t left = 0;     // on the page's client area
  std::int32_t top = 0;
  // Label: its caption, as stored.
  std::string_view caption;
  // Lists: the items in order (fixed list: the record's texts; name list: the names in the
  // image, up to the first empty one); the index the selection field names, or nothing when it
  // names no item or is not a 4-byte number.
  std::vector<std::string_view> items;
  std::optional<std::uint32_t> selection;
  // Lists: the selection field; text: the text field. kNoReference for a label.
  std::uint32_t field = kNoReference;
  std::optional<FieldPlace> place;  // where field lies in the image, or nothing when unusable
  // Name list: the text fields its items come from, in order, up to 0xFFFFFFFF.
  std::vector<std::uint32_t> nameFields;
  // Text: the text shown (at most kMaxEditLength characters of the field), the most characters
  // that can be typed (size - 1, 0 for no limit), and whether typing is stored at all (not for a
  // field that holds a number, has no bytes, cannot be reached, or holds a longer text than a
  // field can be edited with).
  std::string_view text;
  std::uint32_t maxLength = 0;
  bool editable = false;
  // The label placed just before this control on its page, if any (index into controls): the
  // name a person knows the control by.
  std::optional<std::size_t> label;
  // Its help line as stored (Windows-1252), empty when it has none.
  std::string_view help;
  // The bytes of the default the file gives for field, or nothing when it gives none (never for
  // a label). Whether they fit the field is WhyDefaultDoesNotFit's to say.
  std::optional<ByteView> defaultValue;
};

struct PagePlan {
  std::vector<PlannedPage> pages;
  std::vector<PlannedControl> controls;  // in record order
  std::vector<std::uint32_t> unplaced;   // records of controls before the first page
  // Where a record's control is in controls, or nothing.
  std::optional<std::size_t> ControlAt(std::uint32_t record) const;
  // The name lists, in record order.
  std::vector<std::size_t> NameLists() const;
};

// The plan of the loaded settings file against the image's setup block. The views point into
// the settings data and the image buffer: a plan stays valid until either of them changes
// (an edit changes what name lists and text fields show; plan again, or re-read through
// NameListItems).
PagePlan PlanPages(const SettingsFile& settings, const ImageBuffer& image);
// The plan of the places alone, for callers that need no values (the checker, the dump): the
// same pages and controls, with no field resolved, no name read and no selection.
PagePlan PlanPages(const SettingsFile& settings);

// Plans what a planned control shows again, against image as it is now: a list's selection, a
// name list's names, a text's text, length limit and whether it takes edits. Its record, place
// and fields stay as planned.
void PlanValues(PlannedControl& control, const SettingsFile& settings, const ImageBuffer& image);

// The names a planned name list offers now, read afresh from the image.
std::vector<std::string_view> NameListItems(const PlannedControl& list,
                                            const SettingsFile& settings, const ImageBuffer& image);
// The index the planned list's selection field names now, or nothing.
std::optional<std::uint32_t> ListSelection(const PlannedControl& list, std::size_t itemCount,
                                           const SettingsFile& settings, const ImageBuffer& image);

// The name of a page "Page_0", "Page_1" ... as the window names its tab pages.
std::string PageObjectName(std::size_t index);

// A caption as shown on a tab or a label: its text without the accelerator marks, and where
// the character the first mark underlines begins in it (nothing when no character is marked).
// "&" marks the next character and is not shown, "&&" shows one "&", and an "&" at the very
// end marks nothing and is not shown either.
struct ShownCaptionText {
  std::string text;
  std::optional<std::size_t> mark;  // byte offset into text
};
// The rule on a caption in UTF-8 (or any text where "&" is the byte 0x26 and never part of
// another character, Windows-1252 included). Every caption the program shows goes through it:
// tabs, their accessible names, labels and setting names.
ShownCaptionText SplitCaption(std::string_view caption);
// A stored caption as a person reads it, in UTF-8: SplitCaption's text.
std::string ShownCaption(std::string_view stored);
// The same appended to out.
void AppendShownCaption(std::string& out, std::string_view stored);

// Between a page's caption and the rest of a setting's name: "Page / Label".
inline constexpr std::string_view kNameSeparator = " / ";

// The name part of a control known by its record offset: "#0x1F4" (upper-case hex digits, no
// leading zeros).
std::string RecordNamePart(std::uint32_t record);
// The record offset a name part of that form gives, with hex digits in either case and at most
// eight of them, or nothing for any other text.
std::optional<std::uint32_t> RecordOfNamePart(std::string_view part);

// The name a person knows a control by, in UTF-8: "Page / Label" from its page's caption and the
// label placed just before it, both as shown. A control without a label, with an empty one, or
// with one that reads like a record name ("#0x43", or ending in " / #0x43") is named by its own
// record offset instead,
// "Page / #0x1F4": that form always means the record.
std::string SettingName(const PagePlan& plan, std::size_t control);

// Appends SettingName(plan, control) to out, given ShownCaption of the control's page caption:
// for listing many controls without turning each page's caption again for every one of them.
// Returns whether the name is made of the control's label (not of its record offset).
bool AppendSettingName(std::string& out, const PagePlan& plan, std::size_t control,
                       std::string_view shownPage);

// What a control shows now, in UTF-8: a list's chosen item (empty for none), a text field's
// text, a label's caption.
std::string ShownValue(const PlannedControl& control);

}  // namespace zarn
