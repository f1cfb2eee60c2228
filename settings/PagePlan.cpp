#include "settings/PagePlan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// The same for a field already resolved to place.
std::optional<std::uint32_t> SelectionAt(const ImageBuffer& image,
                                         const std::optional<FieldPlace>& place,
                                         std::size_t itemCount) {
  if (!place || !place->IsNumber()) return std::nullopt;
  auto number = image.View().U32(place->imageOffset);
  if (!number || *number >= itemCount) return std::nullopt;
  return *number;
}

void PlanText(PlannedControl& c, const ImageBuffer& image) {
  // A number, no bytes or unreachable: empty, takes no input.
  if (!c.place || c.place->IsNumber() || c.place->size == 0) return;
  const std::uint32_t size = c.place->size;
  // At most size - 1 characters, up to the first NUL.
  const char* p = reinterpret_cast<const char*>(image.View().data() + c.place->imageOffset);
  const void* nul = std::memchr(p, 0, size - 1);
  const std::string_view text(p, nul ? static_cast<const char*>(nul) - p : size - 1);
  c.text = text.substr(0, kMaxEditLength);
  // A text longer than an edit can hold would be cut when stored back: shown, not edited.
  c.editable = text.size() <= kMaxEditLength;
  if (c.editable) c.maxLength = std::min<std::uint32_t>(size - 1, kMaxEditLength);
}

// The item records of a loaded file, walked in place: each one as a view of its own bytes, so
// that a field read past the record's end reads nothing, as SettingsFile's readers do.
class RecordWalk {
 public:
  explicit RecordWalk(ByteView data) : data_(data) {
    at_ = data_.U32(kFirstItemField).value_or(0);
    Read();
  }
  bool Done() const { return done_; }
  void Next() {
    at_ += record_.size();
    Read();
  }
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(at_); }
  std::uint8_t Kind() const { return kind_; }
  std::uint32_t U32(std::uint32_t field) const { return record_.U32(field).value_or(0); }
  // A 32-bit field, or nothing past the record's end.
  std::optional<std::uint32_t> Field32(std::uint32_t field) const { return record_.U32(field); }
  std::string_view Text(std::uint32_t field) const {
    return record_.Text(field).value_or(std::string_view());
  }

 private:
  void Read() {
    // A loaded file was walked to its terminator once; the checks only keep a walk of any bytes
    // inside them.
    auto size = data_.I32(at_);
    std::optional<ByteView> record;
    if (size && *size > 0) record = data_.Sub(at_, static_cast<std::uint32_t>(*size));
    if (!record || record->size() <= kRecordKind) {
      done_ = true;
      return;
    }
    record_ = *record;
    kind_ = record_.data()[kRecordKind];
  }

  ByteView data_;
  std::uint64_t at_ = 0;
  ByteView record_;
  std::uint8_t kind_ = 0;
  bool done_ = false;
};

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
  const ByteView data = settings.Data();
  // Room for every page and control at once, not moves of grown vectors.
  std::size_t pages = 0, controls = 0;
  for (RecordWalk r(data); !r.Done(); r.Next()) {
    if (r.Kind() == itPage) ++pages;
    if (IsControl(r.Kind())) ++controls;
  }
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
  for (RecordWalk r(data); !r.Done(); r.Next()) {
    const std::uint8_t kind = r.Kind();
    if (kind == itPage) {
      plan.pages.push_back({r.Offset(), r.Text(kPageCaption)});
      lastLabel.reset();
      continue;
    }
    if (kind == itOrigin) {
      x = r.U32(kOriginX);
      y = r.U32(kOriginY);
      continue;
    }
    if (kind == itShift) {
      x += r.U32(kOriginX);
      y += r.U32(kOriginY);
      continue;
    }
    if (!IsControl(kind)) continue;
    if (plan.pages.empty()) {
      plan.unplaced.push_back(r.Offset());
      continue;
    }
    PlannedControl& c = plan.controls.emplace_back();
    c.kind = KindOf(kind);
    c.record = r.Offset();
    c.page = plan.pages.size() - 1;
    c.left = static_cast<std::int32_t>(x + r.U32(kControlLeft));
    c.top = static_cast<std::int32_t>(y + r.U32(kControlTop));
    if (c.kind == ControlKind::kLabel) {
      c.caption = r.Text(kControlField);
      lastLabel = plan.controls.size() - 1;
      continue;
    }
    c.label = lastLabel;
    lastLabel.reset();
    c.field = r.U32(kControlField);
    c.place = ResolveField(image, data, c.field);
    switch (c.kind) {
      case ControlKind::kFixedList: {
        // The texts up to the empty one (or to one without its NUL inside the record).
        texts.clear();
        for (std::uint32_t at = kListItems;;) {
          const std::string_view text = r.Text(at);
          if (text.empty()) break;
          texts.push_back(text);
          at += static_cast<std::uint32_t>(text.size()) + 1;
        }
        c.items.assign(texts.begin(), texts.end());
        c.selection = SelectionAt(image, c.place, c.items.size());
        break;
      }
      case ControlKind::kNameList:
        refs.clear();
        for (std::uint32_t at = kListItems;; at += 4) {
          auto ref = r.Field32(at);
          if (!ref || *ref == kEndOfReferences) break;
          refs.push_back(*ref);
        }
        c.nameFields.assign(refs.begin(), refs.end());
        c.items = NameListItems(c, settings, image);
        c.selection = SelectionAt(image, c.place, c.items.size());
        break;
      case ControlKind::kText:
        PlanText(c, image);
        break;
      case ControlKind::kLabel:
        break;
    }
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
