// SPDX-License-Identifier: MIT
#include "settings/PagePlan.h"

#include <algorithm>
#include <cstdio>

#include "image/Hex.h"
#include "settings/NameLists.h"
#include "settings/Text1252.h"

namespace zarn {
namespace {

ControlKind KindOf(std::uint8_t kind) {
  switch (kind) {
    case itFixedList:
      return ControlKind::kFixedList;
    case itNameList:
      return ControlKind::kNameList;
    case itText:
      return ControlKind::kText;
    default:
      return ControlKind::kLabel;
  }
}

std::optional<std::uint32_t> SelectionOf(const SettingsFile& settings, const ImageBuffer& image,
                                         std::uint32_t field, std::size_t itemCount) {
  auto number = GetNumber(image, settings.Data(), field);
  if (!number || *number >= itemCount) return std::nullopt;
  return *number;
}

// The same for a field already resolved to place.
std::optional<std::uint32_t> SelectionAt(const ImageBuffer& image,
                                         const std::optional<FieldPlace>& place,
                                         std::size_t itemCount) {
  if (!place) return std::nullopt;
  auto number = NumberAt(image, *place);
  if (!number || *number >= itemCount) return std::nullopt;
  return *number;
}

void PlanText(PlannedControl& c, const ImageBuffer& image) {
  // A number, no bytes or unreachable: empty, takes no input.
  if (!c.place || c.place->IsNumber() || c.place->size == 0) return;
  const std::string_view text = *TextAt(image, *c.place);
  c.text = text.substr(0, kMaxEditLength);
  // A text longer than an edit can hold would be cut when stored back: shown, not edited.
  c.editable = text.size() <= kMaxEditLength;
  if (c.editable) c.maxLength = std::min<std::uint32_t>(c.place->size - 1, kMaxEditLength);
}

}  // namespace

std::optional<std::size_t> PagePlan::ControlAt(std::uint32_t record) const {
  auto it = std::lower_bound(controls.begin(), controls.end(), record,
                             [](const PlannedControl& c, std::uint32_t r) { return c.record < r; });
  if (it == controls.end() || it->record != record) return std::nullopt;
  return static_cast<std::size_t>(it - controls.begin());
}

std::vector<std::size_t> PagePlan::NameLists() const {
  std::vector<std::size_t> lists;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].kind == ControlKind::kNameList) lists.push_back(i);
  return lists;
}

namespace {

PagePlan Plan(const SettingsFile& settings, const ImageBuffer* image) {
  PagePlan plan;
  if (!settings.IsLoaded()) return plan;
  const ByteView data = settings.Data();
  // Room for every page and control at once, not moves of grown vectors.
  std::size_t pages = 0, controls = 0;
  // The defaults by field reference (a loaded file has at most one per field).
  std::vector<std::pair<std::uint32_t, ByteView>> defaults;
  for (auto r = settings.FirstItem(); r; r = settings.NextItem(*r)) {
    if (r->kind == itPage) ++pages;
    if (IsControlKind(r->kind)) ++controls;
    if (r->kind == itDefault)
      defaults.emplace_back(settings.U32(*r, kDefaultField), settings.DefaultBytes(*r));
  }
  std::sort(defaults.begin(), defaults.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  auto defaultOf = [&](std::uint32_t field) -> std::optional<ByteView> {
    auto it = std::lower_bound(defaults.begin(), defaults.end(), field,
                               [](const auto& d, std::uint32_t f) { return d.first < f; });
    if (it == defaults.end() || it->first != field) return std::nullopt;
    return it->second;
  };
  plan.pages.reserve(pages);
  plan.controls.reserve(controls);
  // A list's texts or references are gathered here first, then copied into a vector of their
  // exact size.
  std::vector<std::string_view> texts;
  std::vector<std::uint32_t> refs;
  // The origin wraps like the 32-bit numbers it is made of.
  std::uint32_t x = 0, y = 0;
  // The label a following control is named after: the last control placed on this page, if it
  // was a label.
  std::optional<std::size_t> lastLabel;
  // The control the record before made, which a help record right after it belongs to (none:
  // SIZE_MAX).
  constexpr std::size_t kNoControl = SIZE_MAX;
  std::size_t helpFor = kNoControl;
  for (auto item = settings.FirstItem(); item; item = settings.NextItem(*item)) {
    const ItemRecord& r = *item;
    const std::uint8_t kind = r.kind;
    if (kind == itHelp) {
      if (helpFor != kNoControl) plan.controls[helpFor].help = settings.Text(r, kHelpText);
      helpFor = kNoControl;
      continue;
    }
    helpFor = kNoControl;
    if (kind == itPage) {
      plan.pages.push_back({r.offset, settings.Text(r, kPageCaption)});
      lastLabel.reset();
      continue;
    }
    if (kind == itOrigin) {
      x = settings.U32(r, kOriginX);
      y = settings.U32(r, kOriginY);
      continue;
    }
    if (kind == itShift) {
      x += settings.U32(r, kOriginX);
      y += settings.U32(r, kOriginY);
      continue;
    }
    if (!IsControlKind(kind)) continue;
    if (plan.pages.empty()) {
      plan.unplaced.push_back(r.offset);
      continue;
    }
    PlannedControl& c = plan.controls.emplace_back();
    c.kind = KindOf(kind);
    c.record = r.offset;
    c.page = plan.pages.size() - 1;
    c.left = static_cast<std::int32_t>(x + settings.U32(r, kControlLeft));
    c.top = static_cast<std::int32_t>(y + settings.U32(r, kControlTop));
    helpFor = plan.controls.size() - 1;
    if (c.kind == ControlKind::kLabel) {
      c.caption = settings.Text(r, kControlField);
      lastLabel = plan.controls.size() - 1;
      continue;
    }
    c.label = lastLabel;
    lastLabel.reset();
    c.field = settings.U32(r, kControlField);
    c.defaultValue = defaultOf(c.field);
    if (image) c.place = ResolveField(*image, data, c.field);
    if (c.kind == ControlKind::kFixedList) {
      settings.FixedListTexts(r, texts);
      c.items.assign(texts.begin(), texts.end());
    } else if (c.kind == ControlKind::kNameList) {
      settings.NameListReferences(r, refs);
      c.nameFields.assign(refs.begin(), refs.end());
    }
    if (image) PlanValues(c, settings, *image);
  }
  return plan;
}

}  // namespace

void PlanValues(PlannedControl& c, const SettingsFile& settings, const ImageBuffer& image) {
  switch (c.kind) {
    case ControlKind::kFixedList:
      c.selection = SelectionAt(image, c.place, c.items.size());
      break;
    case ControlKind::kNameList:
      c.items = NameListItems(c, settings, image);
      c.selection = SelectionAt(image, c.place, c.items.size());
      break;
    case ControlKind::kText:
      c.text = {};
      c.maxLength = 0;
      c.editable = false;
      PlanText(c, image);
      break;
    case ControlKind::kLabel:
      break;
  }
}

PagePlan PlanPages(const SettingsFile& settings, const ImageBuffer& image) {
  return Plan(settings, &image);
}

PagePlan PlanPages(const SettingsFile& settings) { return Plan(settings, nullptr); }

std::vector<std::string_view> NameListItems(const PlannedControl& list,
                                            const SettingsFile& settings,
                                            const ImageBuffer& image) {
  return NameListNames(settings.Data(), image, list.nameFields);
}

std::optional<std::uint32_t> ListSelection(const PlannedControl& list, std::size_t itemCount,
                                           const SettingsFile& settings, const ImageBuffer& image) {
  return SelectionOf(settings, image, list.field, itemCount);
}

std::string PageObjectName(std::size_t index) { return "Page_" + std::to_string(index); }

namespace {

// The caption rule, once: "&" marks the next character and is not shown, "&&" shows one "&",
// a last lone "&" is dropped. put appends a run of shown caption bytes; the mark is where the
// first marked character's bytes begin in out.
template <class Put>
std::optional<std::size_t> WalkCaption(std::string_view caption, std::string& out, Put put) {
  std::optional<std::size_t> mark;
  while (!caption.empty()) {
    const std::size_t amp = caption.find('&');
    put(out, caption.substr(0, amp));
    if (amp == std::string_view::npos || amp + 1 == caption.size()) break;
    // The character after the "&" is shown; it is the mark unless it is a second "&".
    if (caption[amp + 1] != '&' && !mark) mark = out.size();
    put(out, caption.substr(amp + 1, 1));
    caption.remove_prefix(amp + 2);
  }
  return mark;
}

}  // namespace

ShownCaptionText SplitCaption(std::string_view caption) {
  ShownCaptionText shown;
  shown.text.reserve(caption.size());
  shown.mark = WalkCaption(caption, shown.text,
                           [](std::string& out, std::string_view run) { out.append(run); });
  return shown;
}

void AppendShownCaption(std::string& out, std::string_view stored) {
  WalkCaption(stored, out, [](std::string& to, std::string_view run) { AppendDecoded(to, run); });
}

std::string ShownCaption(std::string_view stored) {
  std::string shown;
  shown.reserve(stored.size());
  AppendShownCaption(shown, stored);
  return shown;
}

std::string RecordNamePart(std::uint32_t record) { return "#" + Hex(record); }

std::optional<std::uint32_t> RecordOfNamePart(std::string_view part) {
  if (part.size() < 4 || part.size() > 11 || part.substr(0, 3) != "#0x") return std::nullopt;
  std::uint32_t record = 0;
  for (char ch : part.substr(3)) {
    const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                      : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                      : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                               : -1;
    if (digit < 0) return std::nullopt;
    record = record << 4 | static_cast<std::uint32_t>(digit);
  }
  return record;
}

bool AppendSettingName(std::string& out, const PagePlan& plan, std::size_t control,
                       std::string_view shownPage) {
  const PlannedControl& c = plan.controls.at(control);
  out.append(shownPage).append(kNameSeparator);
  const std::size_t labelAt = out.size();
  if (c.label) {
    AppendShownCaption(out, plan.controls[*c.label].caption);
    // A label that reads like a record name would take that record's name away from it; so
    // would one whose last " / " part does ("B / #0x55" on page "A" against the record 0x55 on
    // page "A / B").
    const std::string_view appended = std::string_view(out).substr(labelAt);
    const std::size_t lastPart = appended.rfind(kNameSeparator);
    const std::string_view last = lastPart == std::string_view::npos
                                      ? appended
                                      : appended.substr(lastPart + kNameSeparator.size());
    if (!appended.empty() && !RecordOfNamePart(last)) return true;
    out.resize(labelAt);
  }
  out += RecordNamePart(c.record);
  return false;
}

std::string SettingName(const PagePlan& plan, std::size_t control) {
  std::string name;
  AppendSettingName(name, plan, control,
                    ShownCaption(plan.pages.at(plan.controls.at(control).page).caption));
  return name;
}

std::string ShownValue(const PlannedControl& control) {
  switch (control.kind) {
    case ControlKind::kLabel:
      return ShownCaption(control.caption);
    case ControlKind::kFixedList:
    case ControlKind::kNameList:
      return control.selection ? DecodeText(control.items[*control.selection]) : std::string();
    case ControlKind::kText:
      return DecodeText(control.text);
  }
  return {};
}

}  // namespace zarn
