// A value given as text, checked the way the window's controls would take it.
// SPDX-License-Identifier: MIT
#include "settings/SettingValue.h"

#include <algorithm>
#include <cstdio>

#include "image/Fields.h"
#include "settings/Text1252.h"

namespace zarn {
namespace {

// ASCII letters folded to lower case; other bytes kept.
std::string FoldAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

}  // namespace

ChoiceMatch MatchChoice(const std::vector<std::string>& shown, std::string_view value) {
  using Kind = ChoiceMatch::Kind;
  if (shown.empty()) return ChoiceMatch::Of(Kind::kNoChoices);
  // Collects each choice the predicate accepts. No hit gives nullopt, so the next rule is tried;
  // one gives kFound; more give kSeveral with all their indices.
  auto pick = [&](auto same) -> std::optional<ChoiceMatch> {
    std::vector<std::uint32_t> hits;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (same(shown[i])) hits.push_back(static_cast<std::uint32_t>(i));
    if (hits.empty()) return std::nullopt;
    if (hits.size() == 1) return ChoiceMatch::Of(Kind::kFound, hits[0]);
    ChoiceMatch several = ChoiceMatch::Of(Kind::kSeveral);
    several.hits = std::move(hits);
    return several;
  };
  // Exact text goes first, so a choice that itself reads "#2" wins over index 2. With "On" and
  // "ON" shown, "ON" gives index 1, while "on" gets as far as the loose comparison and gives
  // kSeveral with hits 0 and 1.
  if (auto exact = pick([&](const std::string& s) { return s == value; })) return *exact;
  if (value.size() > 1 && value[0] == '#') {
    const std::string_view digits = value.substr(1);
    // Ten digits reach 9999999999 at most, which fits 64 bits, so stoull cannot throw, and the
    // range check precedes the narrowing to 32 bits. A longer number falls through to the loose
    // comparison.
    if (digits.size() <= 10 &&
        std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      const std::uint64_t n = std::stoull(std::string(digits));
      if (n < shown.size()) return ChoiceMatch::Of(Kind::kFound, static_cast<std::uint32_t>(n));
      return ChoiceMatch::Of(Kind::kOutOfRange);
    }
  }
  const std::string folded = FoldAscii(value);
  if (auto loose = pick([&](const std::string& s) { return FoldAscii(s) == folded; }))
    return *loose;
  return ChoiceMatch::Of(Kind::kNotOffered);
}

std::optional<std::string> WhyUnstorable(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    // NextCodePoint moves i past the character it reads, so its start is kept to quote its bytes
    // in the message.
    const std::size_t at = i;
    auto c = NextCodePoint(utf8, i);
    if (!c) return "is not valid UTF-8";
    if (!CanEncodeChar(*c)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
      std::string shown =
          *c < 0x20 ? std::string() : " \"" + std::string(utf8.substr(at, i - at)) + "\"";
      return std::string("holds a character that Windows-1252 cannot store:") + shown + " (" +
             code + ")";
    }
  }
  return std::nullopt;
}

namespace {

ShownValueResult Refused(std::optional<std::string> why) {
  ShownValueResult r;
  if (why) {
    r.kind = ShownValueResult::Kind::kRefused;
    r.why = std::move(*why);
  }
  return r;
}

ShownValueResult Kept(SettingWriter& writer, std::size_t control) {
  writer.Keep(control);
  ShownValueResult r;
  r.kind = ShownValueResult::Kind::kAlreadySo;
  return r;
}

ShownValueResult SetText(const ImageBuffer& image, const SettingsFile& settings,
                         const PlannedControl& c, std::size_t control, std::string_view value,
                         SettingWriter& writer, bool keepWhatIsSo) {
  if (keepWhatIsSo) {
    const auto now = GetText(image, settings.Data(), c.field);
    if (now && DecodeText(now->substr(0, kMaxEditLength)) == value) return Kept(writer, control);
  }
  // Whether the field takes the text is the writer's to judge, on the bytes as they are now: a
  // setting written before may have changed it since the plan was made.
  return Refused(writer.Type(control, value));
}

ShownValueResult SetChoice(const ImageBuffer& image, const SettingsFile& settings,
                           const PlannedControl& c, std::size_t control, std::string_view value,
                           SettingWriter& writer, bool keepWhatIsSo) {
  // A list whose choice cannot be stored at all is told before its value is looked for, in the
  // writer's words.
  if (!c.place || !c.place->IsNumber()) {
    ShownValueResult r;
    r.kind = ShownValueResult::Kind::kRefused;
    r.why = writer.Choose(control, 0).value_or(std::string());
    return r;
  }
  if (auto why = writer.WhyNoChoice(control)) return Refused(std::move(why));
  // A name list offers the names the image holds now, those written before included.
  const std::vector<std::string_view> items =
      c.kind == ControlKind::kNameList ? NameListItems(c, settings, image) : c.items;
  std::vector<std::string> shown;
  shown.reserve(items.size());
  for (std::string_view item : items) shown.push_back(DecodeText(item));
  std::optional<std::uint32_t> selection;
  bool same = false;
  if (keepWhatIsSo) {
    selection = ListSelection(c, shown.size(), settings, image);
    same = selection ? shown[*selection] == value : value.empty();
  }
  const ChoiceMatch match = same ? ChoiceMatch::Of(ChoiceMatch::Kind::kFound, selection.value_or(0))
                                 : MatchChoice(shown, value);
  if (match.kind != ChoiceMatch::Kind::kFound) {
    ShownValueResult r;
    r.kind = ShownValueResult::Kind::kNotOffered;
    r.match = match;
    r.choices = std::move(shown);
    return r;
  }
  if (keepWhatIsSo && (same || selection == match.index)) return Kept(writer, control);
  return Refused(writer.Choose(control, match.index));
}

}  // namespace

ShownValueResult SetShownValue(const ImageBuffer& image, const SettingsFile& settings,
                               const PagePlan& plan, std::size_t control, std::string_view value,
                               SettingWriter& writer, bool keepWhatIsSo) {
  const PlannedControl& c = plan.controls[control];
  if (c.kind == ControlKind::kText)
    return SetText(image, settings, c, control, value, writer, keepWhatIsSo);
  return SetChoice(image, settings, c, control, value, writer, keepWhatIsSo);
}

}  // namespace zarn
