// Adding learned settings to a description's text, as a person would write them in: a line in
// [fields], a label and its control on the page, the rest of the text as it stands.
// SPDX-License-Identifier: MIT
#include <toml++/toml.h>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "description/Description.h"
#include "description/Learn.h"
#include "image/Fields.h"
#include "image/Hex.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "settings/Text1252.h"

namespace zarn::tool {
namespace {

constexpr std::int32_t kRowStep = 32;  // from one row of a page to the next

using Place = std::pair<std::int32_t, std::int32_t>;

// A bare TOML key made of the label: lower-case letters, digits and underscores.
std::string FieldNameOf(std::string_view label) {
  std::string name;
  for (char c : label) {
    if (c == '&') continue;
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z')
      name.push_back(static_cast<char>(c - 'A' + 'a'));
    else if (alnum)
      name.push_back(c);
    else if (!name.empty() && name.back() != '_')
      name.push_back('_');
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name = "setting_" + name;
  return name;
}

std::optional<Place> AtOf(const toml::table& item) {
  const toml::array* a = item.get_as<toml::array>("at");
  if (!a || a->size() != 2) return std::nullopt;
  const auto x = a->get(0)->value<std::int64_t>(), y = a->get(1)->value<std::int64_t>();
  if (!x || !y) return std::nullopt;
  return std::make_pair(static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y));
}

// The last line a table's own text takes: its header, or its last value.
std::uint32_t LastLineOf(const toml::table& table) {
  std::uint32_t last = table.source().begin.line;
  for (auto&& [key, value] : table) {
    last = std::max<std::uint32_t>(last, key.source().end.line);
    last = std::max<std::uint32_t>(last, value.source().end.line);
  }
  return last;
}

// Text with lines inserted after line `after` (0: at the start); a last line without its line
// end gets `eol`.
std::string InsertAfterLine(std::string_view text, std::uint32_t after, std::string_view lines,
                            std::string_view eol) {
  std::size_t at = 0;
  for (std::uint32_t n = 0; n < after && at < text.size(); ++n) {
    const std::size_t nl = text.find('\n', at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  std::string out(text.substr(0, at));
  if (!out.empty() && out.back() != '\n') out += eol;
  out += lines;
  out += text.substr(at);
  return out;
}

std::uint32_t LineCount(std::string_view text) {
  return static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
}

// The line end the file is written with: that of its first line (a file saved on Windows
// often ends its lines with CR LF), LF when it has none.
std::string_view LineEndOf(std::string_view text) {
  const std::size_t nl = text.find('\n');
  return nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

std::string WithLineEnd(std::string_view lines, std::string_view eol) {
  std::string out;
  for (const char c : lines) {
    if (c == '\n')
      out += eol;
    else
      out.push_back(c);
  }
  return out;
}

std::string PlaceText(const LearnedSetting& setting) {
  return std::to_string(setting.size) + " bytes at block offset " + Hex(setting.offset);
}

bool Overlap(std::uint32_t offsetA, std::uint32_t sizeA, std::uint32_t offsetB,
             std::uint32_t sizeB) {
  return std::uint64_t{offsetA} < std::uint64_t{offsetB} + sizeB &&
         std::uint64_t{offsetB} < std::uint64_t{offsetA} + sizeA;
}

// Why the setting cannot be a field of any description: what it is, and where it lies.
std::optional<std::string> SettingRefusal(const LearnedSetting& setting,
                                          std::uint32_t blockLength) {
  const std::string place = PlaceText(setting);
  if (setting.kind == LearnedKind::kRaw)
    return "the bytes that differ (" + place +
           ") are neither a list's index nor a text; describe them by hand";
  if (auto part = HeaderPartOverlapped(setting.offset, setting.size))
    return "the setting (" + place + ") lies over the setup block's " +
           std::string(HeaderPartName(*part)) + ", which no setting may be written over";
  if (std::uint64_t{setting.offset} + setting.size > blockLength)
    return "the setting (" + place + ") lies outside the " + Hex(blockLength) +
           " bytes the setup block's checksum covers";
  return std::nullopt;
}

// Why the page, the label or a choice cannot stand in a settings file, whose texts are
// single-byte: the first that holds a character Windows-1252 cannot store.
std::optional<std::string> TextRefusal(const LearnedItem& item) {
  std::vector<std::pair<const char*, const std::string*>> texts = {{"page", &item.page},
                                                                   {"label", &item.label}};
  for (const std::string& choice : item.choices) texts.push_back({"choice", &choice});
  for (const auto& [what, text] : texts)
    if (!EncodeText(*text))
      return std::string("the ") + what + " \"" + *text +
             "\" holds a character that a single-byte (Windows-1252) text cannot store";
  return std::nullopt;
}

// A list's texts: those given, checked against the largest index the images hold, or "#0",
// "#1" ... up to it.
std::optional<std::vector<std::string>> ChoicesOf(const LearnedSetting& setting,
                                                  const LearnedItem& item, std::string& why) {
  std::vector<std::string> choices = item.choices;
  if (setting.kind != LearnedKind::kNumber || setting.numbers.empty()) return choices;
  const std::uint32_t most = *std::max_element(setting.numbers.begin(), setting.numbers.end());
  if (!choices.empty() && choices.size() <= most) {
    why = "the images hold index " + std::to_string(most) + ", but " +
          std::to_string(choices.size()) + " choices were given";
    return std::nullopt;
  }
  if (choices.empty())
    for (std::uint32_t i = 0; i <= most; ++i) choices.push_back("#" + std::to_string(i));
  return choices;
}

// The label's field name, numbered (_2, _3 ...) apart from the fields the description has.
std::string UniqueFieldName(const Description& parsed, std::string_view label) {
  const std::string name = FieldNameOf(label);
  for (int n = 1;; ++n) {
    const std::string candidate = n == 1 ? name : name + "_" + std::to_string(n);
    if (std::none_of(parsed.fields.begin(), parsed.fields.end(),
                     [&](const FieldDef& f) { return f.name == candidate; }))
      return candidate;
  }
}

// The items of the page a setting goes on, as indexes into the [[item]] array: its page item
// and its last item. Nothing when no page has that caption, as written or as shown.
struct PageSpan {
  std::size_t page = 0, last = 0;
};

std::optional<PageSpan> FindPage(const toml::array* items, std::string_view caption) {
  if (!items) return std::nullopt;
  std::optional<PageSpan> span;
  const auto wanted = EncodeText(caption);
  for (std::size_t i = 0; i < items->size(); ++i) {
    const toml::table* t = items->get(i)->as_table();
    if (!t) continue;
    const auto pageCaption = t->get_as<std::string>("page");
    if (!pageCaption) continue;
    if (span) {
      span->last = i - 1;
      return span;
    }
    const auto stored = EncodeText(pageCaption->get());
    if (pageCaption->get() == caption ||
        (stored && wanted && ShownCaption(*stored) == ShownCaption(*wanted)))
      span = PageSpan{i, i};
  }
  if (span) span->last = items->size() - 1;
  return span;
}

struct RowPlaces {
  Place label{0, kLabelDrop}, control{kControlGap, 0};
};

// Where a new row of the page goes: under the lowest of the page's last label and last
// control, the label in the column of labels and the control in the column of controls; at
// `at` when the caller gives it. A new page's first row stands at its top.
RowPlaces NewRowPlaces(const toml::array* items, const std::optional<PageSpan>& span,
                       const std::optional<Place>& at) {
  RowPlaces places;
  if (at) {
    // A place too near the edge of 32 bits for its control is refused by the command line;
    // here the control stops at the edge.
    places.label = *at;
    places.control = {static_cast<std::int32_t>(
                          std::min<std::int64_t>(std::int64_t{at->first} + kControlGap, INT32_MAX)),
                      static_cast<std::int32_t>(std::max<std::int64_t>(
                          std::int64_t{at->second} - kLabelDrop, INT32_MIN))};
    return places;
  }
  if (!span) return places;
  std::optional<Place> lastLabel, lastControl;
  for (std::size_t i = span->page; i <= span->last; ++i) {
    const toml::table& t = *items->get(i)->as_table();
    const auto itemAt = AtOf(t);
    if (!itemAt) continue;
    if (t.contains("label")) lastLabel = *itemAt;
    if (t.contains("fixed_list") || t.contains("name_list") || t.contains("text"))
      lastControl = *itemAt;
  }
  if (!lastLabel && !lastControl) return places;
  std::int64_t rowTop = INT64_MIN;
  if (lastLabel) rowTop = std::int64_t{lastLabel->second} - kLabelDrop;
  if (lastControl) rowTop = std::max<std::int64_t>(rowTop, lastControl->second);
  auto clamped = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  const std::int64_t top = rowTop + kRowStep;
  const std::int64_t labelLeft =
      lastLabel ? lastLabel->first : std::int64_t{lastControl->first} - kControlGap;
  const std::int64_t controlLeft = lastControl ? lastControl->first : labelLeft + kControlGap;
  places.label = {clamped(labelLeft), clamped(top + kLabelDrop)};
  places.control = {clamped(controlLeft), clamped(top)};
  return places;
}

// The items' text: a new page when there is none, the label, and the list or text field.
std::string ItemLines(const LearnedSetting& setting, const LearnedItem& item,
                      const std::string& name, const std::vector<std::string>& choices,
                      bool newPage, const RowPlaces& places) {
  auto atText = [](Place p) {
    return "at = [" + std::to_string(p.first) + ", " + std::to_string(p.second) + "]\n";
  };
  std::string lines;
  if (newPage) lines += "\n[[item]]\npage = " + TomlQuoted(item.page) + "\n";
  lines += "\n[[item]]\nlabel = " + TomlQuoted(item.label) + "\n" + atText(places.label);
  if (setting.kind == LearnedKind::kNumber) {
    lines += "[[item]]\nfixed_list = \"" + name + "\"\n" + atText(places.control) + "texts = [";
    for (std::size_t i = 0; i < choices.size(); ++i)
      lines += (i ? ", " : "") + TomlQuoted(choices[i]);
    lines += "]\n";
  } else {
    lines += "[[item]]\ntext = \"" + name + "\"\n" + atText(places.control);
  }
  return lines;
}

// The field's line of [fields] (without its line end), with the base image's value as its
// default when asked for.
std::string FieldLine(const LearnedSetting& setting, const LearnedItem& item,
                      const std::string& name) {
  std::string line =
      name + " = { offset = " + Hex(setting.offset) + ", size = " + std::to_string(setting.size);
  if (item.defaultFromBase && setting.kind == LearnedKind::kNumber && !setting.numbers.empty())
    line += ", default = " + std::to_string(setting.numbers[0]);
  if (item.defaultFromBase && setting.kind == LearnedKind::kText && !setting.texts.empty())
    line += ", default = " + TomlQuoted(DecodeText(setting.texts[0]));
  return line + " }";
}

// Where the field goes: after the last field of [fields], or in a [fields] table of its own
// before the first item (at the end when there is none). Nothing for an inline [fields] table,
// which is left to the person.
struct FieldInsertion {
  std::uint32_t after = 0;
  std::string lines;
};

std::optional<FieldInsertion> FieldPlace(const toml::table& root, const std::string& fieldLine,
                                         std::uint32_t itemsAfter) {
  const toml::array* items = root.get_as<toml::array>("item");
  if (const toml::table* fields = root.get_as<toml::table>("fields")) {
    if (fields->is_inline()) return std::nullopt;
    return FieldInsertion{LastLineOf(*fields), fieldLine + "\n"};
  }
  if (items && !items->empty() && items->get(0)->is_table())
    return FieldInsertion{items->get(0)->as_table()->source().begin.line - 1,
                          "[fields]\n" + fieldLine + "\n\n"};
  return FieldInsertion{itemsAfter, "\n[fields]\n" + fieldLine + "\n"};
}

// Whether the new text says what was meant: it reads back with the new field in place and
// the new items (and page) added.
bool ReadsAsMeant(const std::string& text, const Description& before, const LearnedSetting& setting,
                  const std::string& name, bool newPage, std::vector<Diagnostic>& errors) {
  const auto check = ParseDescription(text, errors);
  const bool fieldThere =
      check && std::any_of(check->fields.begin(), check->fields.end(), [&](const FieldDef& f) {
        return f.name == name && f.hasPlace && f.offset == setting.offset && f.size == setting.size;
      });
  return fieldThere && check->items.size() == before.items.size() + 2 + (newPage ? 1 : 0);
}

}  // namespace

std::vector<KnownPlace> DescribedPlaces(std::string_view description) {
  std::vector<Diagnostic> errors;
  std::vector<KnownPlace> places;
  if (auto d = ParseDescription(description, errors))
    for (const FieldDef& f : d->fields)
      if (f.hasPlace) places.push_back({f.offset, f.size, "field \"" + f.name + "\"", f.name});
  return places;
}

EditResult AddLearnedSetting(std::string_view description, const LearnedSetting& setting,
                             const LearnedItem& item, std::uint32_t blockLength) {
  EditResult result;
  auto fail = [&](std::uint32_t line, std::string message) {
    result.errors.push_back({line, 0, std::move(message)});
    return result;
  };
  if (auto why = SettingRefusal(setting, blockLength)) return fail(0, *why);
  if (auto why = TextRefusal(item)) return fail(0, *why);
  std::vector<Diagnostic> parseErrors;
  const auto parsed = ParseDescription(description, parseErrors);
  if (!parsed) {
    result.errors = parseErrors;
    return result;
  }
  for (const FieldDef& f : parsed->fields)
    if (f.hasPlace && Overlap(f.offset, f.size, setting.offset, setting.size))
      return fail(f.line, "the setting (" + PlaceText(setting) + ") overlaps field \"" + f.name +
                              "\" (" + std::to_string(f.size) + " bytes at block offset " +
                              Hex(f.offset) + "), which the description already defines");
  std::string why;
  const auto choices = ChoicesOf(setting, item, why);
  if (!choices) return fail(0, why);

  // The raw TOML, for where things stand in the text.
  toml::table root;
  try {
    root = toml::parse(description);
  } catch (const toml::parse_error& e) {
    return fail(e.source().begin.line, std::string(e.description()));
  }
  const std::string name = UniqueFieldName(*parsed, item.label);
  const toml::array* items = root.get_as<toml::array>("item");
  const std::optional<PageSpan> page = FindPage(items, item.page);
  const std::string lines =
      ItemLines(setting, item, name, *choices, !page, NewRowPlaces(items, page, item.at));
  // After the page's last item, or as a new page at the end.
  const std::uint32_t itemsAfter =
      page ? LastLineOf(*items->get(page->last)->as_table())
           : LineCount(description) + (description.empty() || description.back() == '\n' ? 0 : 1);
  const std::string fieldLine = FieldLine(setting, item, name);
  const auto field = FieldPlace(root, fieldLine, itemsAfter);
  if (!field)
    return fail(
        root.get_as<toml::table>("fields")->source().begin.line,
        "[fields] is written as an inline table; add the field to it by hand: " + fieldLine);

  // The later place first, so that the earlier line number still holds; in the file's own
  // line ends.
  const std::string_view eol = LineEndOf(description);
  const std::string itemText = WithLineEnd(lines, eol), fieldText = WithLineEnd(field->lines, eol);
  std::string text(description);
  if (itemsAfter >= field->after) {
    text = InsertAfterLine(text, itemsAfter, itemText, eol);
    text = InsertAfterLine(text, field->after, fieldText, eol);
  } else {
    text = InsertAfterLine(text, field->after, fieldText, eol);
    text = InsertAfterLine(text, itemsAfter, itemText, eol);
  }
  if (std::vector<Diagnostic> after; !ReadsAsMeant(text, *parsed, setting, name, !page, after)) {
    result.errors = after;
    return fail(0, "the description is written in a way this tool cannot add to; add by hand: " +
                       fieldLine + " and" + lines);
  }
  result.text = std::move(text);
  result.field = name;
  // The label's own line: after a blank line and its [[item]] (and a new page's three lines).
  result.line =
      itemsAfter + (field->after <= itemsAfter ? LineCount(field->lines) : 0) + (page ? 3 : 6);
  return result;
}

LearnedEdit AddLearnedSettings(std::string_view description,
                               const std::vector<LearnedAddition>& additions,
                               std::uint32_t blockLength) {
  LearnedEdit edit;
  std::vector<Diagnostic> parseErrors;
  if (!ParseDescription(description, parseErrors)) {
    for (Diagnostic& d : parseErrors) edit.errors.push_back({std::nullopt, std::move(d)});
    return edit;
  }
  if (additions.empty()) {
    edit.errors.push_back({std::nullopt, {0, 0, "no setting to add; nothing was added"}});
    return edit;
  }
  // Each as it would be added alone, and each against the ones before it: every reason, not
  // just the first.
  for (std::size_t i = 0; i < additions.size(); ++i) {
    const LearnedAddition& a = additions[i];
    const EditResult alone = AddLearnedSetting(description, a.setting, a.item, blockLength);
    for (const Diagnostic& d : alone.errors) edit.errors.push_back({i, d});
    for (std::size_t j = 0; j < i; ++j) {
      const LearnedSetting& other = additions[j].setting;
      if (Overlap(a.setting.offset, a.setting.size, other.offset, other.size))
        edit.errors.push_back(
            {i,
             {0, 0,
              "the setting (" + PlaceText(a.setting) + ") overlaps \"" + additions[j].item.label +
                  "\" (" + PlaceText(other) + "), added with it"}});
    }
  }
  if (!edit.ok()) return edit;

  std::string text(description);
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < additions.size(); ++i) {
    const LearnedAddition& a = additions[i];
    EditResult one = AddLearnedSetting(text, a.setting, a.item, blockLength);
    if (!one.ok()) {
      for (const Diagnostic& d : one.errors) edit.errors.push_back({i, d});
      return edit;
    }
    text = std::move(one.text);
    fields.push_back(std::move(one.field));
  }
  // The labels' lines in the finished text (a later field line moves the earlier items down):
  // each label is the item before its control, its caption on the line after its [[item]].
  std::vector<Diagnostic> errors;
  const auto done = ParseDescription(text, errors);
  for (const std::string& field : fields) {
    AddedSetting added{field, 0};
    for (std::size_t k = 1; done && k < done->items.size(); ++k) {
      const ItemDef& control = done->items[k];
      if ((control.kind == itFixedList || control.kind == itText) &&
          done->fields[control.field].name == field)
        added.line = done->items[k - 1].line + 1;
    }
    edit.added.push_back(std::move(added));
  }
  edit.text = std::move(text);
  return edit;
}

}  // namespace zarn::tool
