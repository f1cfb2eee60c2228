#include "settings/PagePlan.h"

#include <algorithm>
#include <cstdio>

#include "settings/NameLists.h"
#include "settings/Text1252.h"

namespace zarn {
namespace {

bool IsControl(std::uint8_t kind) {
  return kind == itLabel || kind == itFixedList || kind == itNameList || kind == itText;
}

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

void PlanText(PlannedControl& c, const SettingsFile& settings, const ImageBuffer& image) {
  const std::uint32_t size = c.place ? c.place->size : 0;
  auto text = GetText(image, settings.Data(), c.field);
  if (!text || size == 0) return;  // a number, no bytes or unreachable: empty, takes no input
  c.text = text->substr(0, kMaxEditLength);
  // A text longer than an edit can hold would be cut when stored back: shown, not edited.
  c.editable = text->size() <= kMaxEditLength;
  if (c.editable) c.maxLength = std::min<std::uint32_t>(size - 1, kMaxEditLength);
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

PagePlan PlanPages(const SettingsFile& settings, const ImageBuffer& image) {
  PagePlan plan;
  if (!settings.IsLoaded()) return plan;
  // The origin wraps like the 32-bit numbers it is made of.
  std::uint32_t x = 0, y = 0;
  // The label a following control is named after: the last control placed on this page, if it
  // was a label.
  std::optional<std::size_t> lastLabel;
  const std::vector<ItemRecord> records = settings.Items();
  // Most records make a control: room for all of them at once, not moves of grown vectors.
  plan.controls.reserve(records.size());
  for (const ItemRecord& r : records) {
    if (r.kind == itPage) {
      plan.pages.push_back({r.offset, settings.Text(r, kPageCaption)});
      lastLabel.reset();
      continue;
    }
    if (r.kind == itOrigin) {
      x = settings.U32(r, kOriginX);
      y = settings.U32(r, kOriginY);
      continue;
    }
    if (r.kind == itShift) {
      x += settings.U32(r, kOriginX);
      y += settings.U32(r, kOriginY);
      continue;
    }
    if (!IsControl(r.kind)) continue;
    if (plan.pages.empty()) {
      plan.unplaced.push_back(r.offset);
      continue;
    }
    PlannedControl c;
    c.kind = KindOf(r.kind);
    c.record = r.offset;
    c.page = plan.pages.size() - 1;
    c.left = static_cast<std::int32_t>(x + settings.U32(r, kControlLeft));
    c.top = static_cast<std::int32_t>(y + settings.U32(r, kControlTop));
    switch (c.kind) {
      case ControlKind::kLabel:
        c.caption = settings.Text(r, kControlField);
        break;
      case ControlKind::kFixedList:
        c.field = settings.U32(r, kControlField);
        c.place = ResolveField(image, settings.Data(), c.field);
        c.items = settings.FixedListTexts(r);
        c.selection = SelectionOf(settings, image, c.field, c.items.size());
        break;
      case ControlKind::kNameList:
        c.field = settings.U32(r, kControlField);
        c.place = ResolveField(image, settings.Data(), c.field);
        c.nameFields = settings.NameListReferences(r);
        c.items = NameListItems(c, settings, image);
        c.selection = SelectionOf(settings, image, c.field, c.items.size());
        break;
      case ControlKind::kText:
        c.field = settings.U32(r, kControlField);
        c.place = ResolveField(image, settings.Data(), c.field);
        PlanText(c, settings, image);
        break;
    }
    if (c.kind != ControlKind::kLabel) c.label = lastLabel;
    plan.controls.push_back(std::move(c));
    if (plan.controls.back().kind == ControlKind::kLabel)
      lastLabel = plan.controls.size() - 1;
    else
      lastLabel.reset();
  }
  return plan;
}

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

std::string ShownCaption(std::string_view stored) {
  // Plain ASCII without marks reads as it is stored.
  if (std::all_of(stored.begin(), stored.end(),
                  [](char ch) { return static_cast<unsigned char>(ch) < 0x80 && ch != '&'; }))
    return std::string(stored);
  std::string shown;
  shown.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '&') {
      // "&&" shows one "&"; a lone "&" only marks the next character.
      if (i + 1 < stored.size() && stored[i + 1] == '&') {
        shown.push_back('&');
        ++i;
      }
      continue;
    }
    shown.push_back(stored[i]);
  }
  return DecodeText(shown);
}

void AppendSettingName(std::string& out, const PagePlan& plan, std::size_t control,
                       std::string_view shownPage) {
  const PlannedControl& c = plan.controls.at(control);
  out.append(shownPage).append(" / ");
  const std::size_t labelAt = out.size();
  if (c.label) out += ShownCaption(plan.controls[*c.label].caption);
  if (out.size() > labelAt) return;
  // No label, or an empty one: the record offset, "#0x1F4".
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char hex[8];
  int n = 0;
  std::uint32_t v = c.record;
  do {
    hex[n++] = kDigits[v & 0xF];
    v >>= 4;
  } while (v != 0);
  out += "#0x";
  while (n > 0) out.push_back(hex[--n]);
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
