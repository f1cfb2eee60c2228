// Settings of an image by name: listing, lookup, setting and comparing, all read from the page
// plan.
#include "tools/ImageSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "image/Fields.h"
#include "settings/Profile.h"
#include "settings/SettingValue.h"
#include "settings/Text1252.h"

namespace zarn::tool {
namespace {

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string LowerHex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// A name list's names come from text fields of any size: listed, they are cut like a text
// field's text, so that what a listing writes stays bounded by what the records ask for.
std::string_view Listed(std::string_view stored) { return stored.substr(0, kMaxEditLength); }

// Whether a stored single-byte character is listed as it is: printable ASCII (AppendShown).
bool ListsAsStored(char ch) {
  return static_cast<std::uint8_t>(ch) >= 0x20 && static_cast<std::uint8_t>(ch) < 0x7F;
}

// Whether a stored caption is shown and listed just as it is stored, so that neither
// ShownCaption nor AppendShown needs to run on it.
bool Plain(std::string_view stored) {
  return std::all_of(stored.begin(), stored.end(),
                     [](char ch) { return ShowsAsStored(ch) && ListsAsStored(ch); });
}

std::string Quoted(std::string_view utf8) { return "\"" + OneLine(utf8) + "\""; }

std::string RecordName(const PagePlan& plan, std::size_t control) {
  const PlannedControl& c = plan.controls[control];
  return ShownCaption(plan.pages[c.page].caption) + " / #" + Hex(c.record);
}

// The choices a list offers now: a fixed list's texts, a name list's names read afresh.
std::vector<std::string_view> ChoicesNow(const PlannedControl& c, const SettingsFile& settings,
                                         const ImageBuffer& image) {
  if (c.kind == ControlKind::kNameList) return NameListItems(c, settings, image);
  return c.items;
}

// Why a planned text field takes no input, in a few words.
std::string WhyNotEditable(const PlannedControl& c) {
  if (!c.place) return "its field cannot be reached in this image";
  if (c.place->IsNumber()) return "its field holds a number, not a text";
  if (c.place->size == 0) return "its field has no bytes";
  return "it holds a text longer than the editor edits";
}

// The index of value among choices, or why there is none.
struct Choice {
  std::optional<std::uint32_t> index;
  std::string problem;
};
Choice PickChoice(const std::vector<std::string_view>& choices, std::string_view value) {
  std::vector<std::string> shown;
  shown.reserve(choices.size());
  for (std::string_view c : choices) shown.push_back(DecodeText(c));
  auto all = [&] {
    std::string list;
    for (std::size_t i = 0; i < shown.size(); ++i)
      list += (i ? ", " : "") + Quoted(shown[i]) + " (#" + std::to_string(i) + ")";
    return list;
  };
  const ChoiceMatch match = MatchChoice(shown, value);
  switch (match.kind) {
    case ChoiceMatch::Kind::kFound:
      return {match.index, {}};
    case ChoiceMatch::Kind::kNoChoices:
      return {std::nullopt, "the list offers no choices"};
    case ChoiceMatch::Kind::kSeveral: {
      std::string which;
      for (std::size_t k = 0; k < match.hits.size(); ++k)
        which += (k ? " and #" : "#") + std::to_string(match.hits[k]);
      return {std::nullopt, Quoted(value) + " is choice " + which + "; give #index"};
    }
    case ChoiceMatch::Kind::kOutOfRange:
      return {std::nullopt, Quoted(value) + " is out of range: the choices are " + all()};
    case ChoiceMatch::Kind::kNotOffered:
      break;
  }
  return {std::nullopt, Quoted(value) + " is not one of the choices " + all()};
}

void Mark(std::vector<bool>& explained, const std::optional<FieldPlace>& place) {
  if (!place) return;
  const std::uint64_t end =
      std::min<std::uint64_t>(std::uint64_t{place->imageOffset} + place->size, explained.size());
  for (std::uint64_t i = place->imageOffset; i < end; ++i) explained[i] = true;
}

}  // namespace

std::string ListedValue(const PlannedControl& c) {
  if ((c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList) && c.selection)
    return DecodeText(Listed(c.items[*c.selection]));
  return ShownValue(c);
}

std::vector<std::size_t> ListedControls(const PagePlan& plan) {
  std::vector<std::uint8_t> naming(plan.controls.size(), 0);
  for (const PlannedControl& c : plan.controls)
    if (c.label) naming[*c.label] = 1;
  std::vector<std::size_t> listed;
  listed.reserve(plan.controls.size());
  for (std::size_t i = 0; i < plan.controls.size(); ++i)
    if (plan.controls[i].kind != ControlKind::kLabel || !naming[i]) listed.push_back(i);
  return listed;
}

std::string OneLine(std::string_view utf8) {
  std::string out;
  AppendOneLine(out, utf8);
  return out;
}

namespace {

// Whether a byte of UTF-8 text needs a look in AppendOneLine: controls, DEL and the first byte
// of U+0080 .. U+00BF.
bool NeedsLook(std::uint8_t c) { return c < 0x20 || c == 0x7F || c == 0xC2; }

}  // namespace

void AppendOneLine(std::string& out, std::string_view utf8) {
  std::size_t plain = 0;
  while (plain < utf8.size() && !NeedsLook(static_cast<std::uint8_t>(utf8[plain]))) ++plain;
  out.append(utf8.substr(0, plain));
  for (std::size_t i = plain; i < utf8.size(); ++i) {
    auto c = static_cast<std::uint8_t>(utf8[i]);
    // U+0080 .. U+009F are C1 controls, written as C2 80 .. C2 9F.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0)
      c = static_cast<std::uint8_t>(utf8[++i]);
    else if (c >= 0x20 && c != 0x7F) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0xF]);
    }
  }
}

void AppendShown(std::string& out, std::string_view stored) {
  std::size_t i = 0;
  while (i < stored.size()) {
    std::size_t plain = i;
    while (plain < stored.size() && ListsAsStored(stored[plain])) ++plain;
    out.append(stored.substr(i, plain - i));
    if (plain == stored.size()) break;
    AppendOneLine(out, DecodeText(stored.substr(plain, 1)));
    i = plain + 1;
  }
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<std::uint8_t>(utf8[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F ||
               (c == 0xC2 && i + 1 < utf8.size() &&
                static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0)) {
      if (c == 0xC2) c = static_cast<std::uint8_t>(utf8[++i]);
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", c);
      out += code;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string_view ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kFixedList:
      return "fixed_list";
    case ControlKind::kNameList:
      return "name_list";
    case ControlKind::kText:
      return "text";
    case ControlKind::kLabel:
      break;
  }
  return "label";
}

namespace {

// A listing made in one buffer: the small pieces a line is made of are copied in place, with
// one check of the room each, not a call into the string for every one of them.
class Listing {
 public:
  explicit Listing(std::size_t expected) { out_.resize(expected); }

  // Inlined: most pieces are a few bytes, and a call would cost more than their copy.
  [[gnu::always_inline]] void Put(std::string_view s) {
    if (s.empty()) return;
    if (s.size() > out_.size() - used_) Grow(s.size());
    std::memcpy(out_.data() + used_, s.data(), s.size());
    used_ += s.size();
  }
  [[gnu::always_inline]] void Put(char ch) {
    if (used_ == out_.size()) Grow(1);
    out_[used_++] = ch;
  }
  // A stored single-byte text as it is listed: AppendShown.
  void PutShown(std::string_view stored) {
    for (std::size_t i = 0; i < stored.size(); ++i) {
      std::size_t plain = i;
      while (plain < stored.size() && ListsAsStored(stored[plain])) ++plain;
      Put(stored.substr(i, plain - i));
      if (plain == stored.size()) break;
      std::string one;
      AppendShown(one, stored.substr(plain, 1));
      Put(one);
      i = plain;
    }
  }
  std::size_t Size() const { return used_; }
  void DropLast() { --used_; }
  std::string Take() && {
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  void Grow(std::size_t n) { out_.resize(std::max(2 * out_.size(), used_ + n)); }

  std::string out_;
  std::size_t used_ = 0;
};

}  // namespace

std::string ShowText(const PagePlan& plan, const SettingsFile&, const ImageBuffer& image) {
  const std::vector<std::size_t> listed = ListedControls(plan);
  std::vector<std::string> pages, listedPages;
  pages.reserve(plan.pages.size());
  listedPages.reserve(plan.pages.size());
  for (const PlannedPage& p : plan.pages) {
    pages.push_back(ShownCaption(p.caption));
    listedPages.push_back(OneLine(pages.back()));
  }
  std::string name, escaped;
  Listing out(64 * listed.size() + 16 * plan.pages.size());
  std::size_t next = 0;
  for (std::size_t page = 0; page < plan.pages.size(); ++page) {
    if (page > 0) out.Put('\n');
    out.Put('[');
    out.Put(listedPages[page]);
    out.Put("]\n");
    for (; next < listed.size() && plan.controls[listed[next]].page == page; ++next) {
      const std::size_t i = listed[next];
      const PlannedControl& c = plan.controls[i];
      // The name as listed. A label caption of plain characters is its own shown and listed
      // text; any other name is made whole and then escaped.
      const std::string_view label = c.label ? plan.controls[*c.label].caption : std::string_view();
      if (!label.empty() && Plain(label)) {
        out.Put(listedPages[page]);
        out.Put(" / ");
        out.Put(label);
      } else {
        name.clear();
        escaped.clear();
        AppendSettingName(name, plan, i, pages[page]);
        AppendOneLine(escaped, name);
        out.Put(escaped);
      }
      out.Put(':');
      const std::size_t valueAt = out.Size();
      out.Put(' ');
      switch (c.kind) {
        case ControlKind::kLabel:
          escaped.clear();
          AppendOneLine(escaped, ShownCaption(c.caption));
          out.Put(escaped);
          break;
        case ControlKind::kText:
          out.PutShown(c.text);
          break;
        case ControlKind::kFixedList:
        case ControlKind::kNameList:
          if (c.selection) out.PutShown(Listed(c.items[*c.selection]));
          break;
      }
      if (out.Size() == valueAt + 1) out.DropLast();  // no value: no space after the colon
      out.Put('\n');
      if (c.kind != ControlKind::kFixedList && c.kind != ControlKind::kNameList) continue;
      out.Put("    choices:");
      for (std::size_t k = 0; k < c.items.size(); ++k) {
        out.Put(k ? " | " : " ");
        out.PutShown(Listed(c.items[k]));
      }
      if (c.items.empty()) out.Put(" none");
      if (!c.selection) {
        auto number =
            c.place && c.place->IsNumber() ? image.View().U32(c.place->imageOffset) : std::nullopt;
        out.Put(number ? "; the field holds " + std::to_string(*number) + ", no choice"
                       : "; no number field to choose with");
      }
      out.Put('\n');
    }
  }
  return std::move(out).Take();
}

std::string ShowJson(const PagePlan& plan, const SettingsFile& settings, const ImageBuffer& image) {
  std::string out = "{\n  \"title\": " + JsonString(DecodeText(settings.SettingsTitle())) +
                    ",\n  \"block_id\": \"" + LowerHex(image.BlockId()) + "\",\n  \"pages\": [";
  for (std::size_t p = 0; p < plan.pages.size(); ++p)
    out += (p ? ", " : "") + JsonString(ShownCaption(plan.pages[p].caption));
  out += "],\n  \"settings\": [";
  const ByteView view = image.View();
  bool first = true;
  for (std::size_t i : ListedControls(plan)) {
    const PlannedControl& c = plan.controls[i];
    out += first ? "\n    {" : ",\n    {";
    first = false;
    out += "\"page\": " + JsonString(ShownCaption(plan.pages[c.page].caption));
    out += ", \"name\": " + JsonString(SettingName(plan, i));
    out += ", \"kind\": \"" + std::string(ControlKindName(c.kind)) + "\"";
    out += ", \"record\": " + std::to_string(c.record);
    if (c.kind != ControlKind::kLabel) {
      if (c.place) {
        const std::uint32_t blockOffset =
            c.place->imageOffset - static_cast<std::uint32_t>(image.SetupBlockOffset());
        out += ", \"field\": {\"offset\": " + std::to_string(blockOffset) +
               ", \"size\": " + std::to_string(c.place->size) + "}";
      } else {
        out += ", \"field\": null";
      }
      out += ", \"raw\": ";
      if (c.place && c.place->IsNumber()) {
        out += std::to_string(*view.U32(c.place->imageOffset));
      } else if (c.place) {
        const std::uint32_t shown = std::min(c.place->size, kMaxRawBytes);
        std::string hex;
        hex.reserve(shown * 3);
        for (std::uint32_t k = 0; k < shown; ++k) {
          char two[4];
          std::snprintf(two, sizeof two, k ? " %02x" : "%02x",
                        view.data()[c.place->imageOffset + k]);
          hex += two;
        }
        out += "\"" + hex + "\"";
        if (shown < c.place->size) out += ", \"raw_cut\": true";
      } else {
        out += "null";
      }
    }
    out += ", \"value\": " + JsonString(ListedValue(c));
    if (c.kind == ControlKind::kFixedList || c.kind == ControlKind::kNameList) {
      out += ", \"choice\": " + (c.selection ? std::to_string(*c.selection) : std::string("null"));
      out += ", \"choices\": [";
      for (std::size_t k = 0; k < c.items.size(); ++k)
        out += (k ? ", " : "") + JsonString(DecodeText(Listed(c.items[k])));
      out += "]";
    }
    if (c.kind == ControlKind::kText) {
      out += std::string(", \"editable\": ") + (c.editable ? "true" : "false");
      out += ", \"max_length\": " +
             std::to_string(c.place && c.place->size > 0 ? c.place->size - 1 : 0);
    }
    out += "}";
  }
  out += first ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

SettingNames::SettingNames(const PagePlan& plan)
    : plan_(plan), pageStart_(plan.pages.size() + 1, 0) {
  pages_.reserve(plan.pages.size());
  listedPages_.reserve(plan.pages.size());
  for (const PlannedPage& p : plan.pages) {
    pages_.push_back(ShownCaption(p.caption));
    listedPages_.push_back(OneLine(pages_.back()));
  }
  // A plan holds its controls page by page; then the controls of a page are the indexes from
  // its start on, and no list of them is needed.
  bool inOrder = true;
  std::size_t last = 0;
  for (const PlannedControl& c : plan.controls) {
    ++pageStart_[c.page + 1];
    inOrder = inOrder && c.page >= last;
    last = c.page;
  }
  for (std::size_t p = 0; p < plan.pages.size(); ++p) pageStart_[p + 1] += pageStart_[p];
  if (inOrder) return;
  onPage_.resize(plan.controls.size());
  std::vector<std::size_t> at(pageStart_.begin(), pageStart_.end() - 1);
  for (std::size_t i = 0; i < plan.controls.size(); ++i) onPage_[at[plan.controls[i].page]++] = i;
}

bool SettingNames::NameEnds(std::size_t control, std::string_view rest, bool listed) const {
  const PlannedControl& c = plan_.controls[control];
  // A plain label caption is its own shown and listed text.
  const std::string_view label = c.label ? plan_.controls[*c.label].caption : std::string_view();
  if (!label.empty() && Plain(label)) return rest == label;
  if (!c.label) {
    // Named by its record offset, "#0x1F4": upper-case hex digits without leading zeros, as
    // AppendSettingName writes it.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char digits[8];
    std::size_t n = 0;
    std::uint32_t v = c.record;
    do {
      digits[n++] = kDigits[v & 0xF];
      v >>= 4;
    } while (v != 0);
    if (rest.size() != 3 + n || rest.substr(0, 3) != "#0x") return false;
    for (std::size_t k = 0; k < n; ++k)
      if (rest[3 + k] != digits[n - 1 - k]) return false;
    return true;
  }
  // Any other name: made whole, after an empty page caption. Escaping a name escapes its page
  // caption and the rest apart, as both are whole UTF-8 characters.
  std::string name;
  AppendSettingName(name, plan_, control, {});
  const std::string_view end = std::string_view(name).substr(3);  // past " / "
  return listed ? OneLine(end) == rest : end == rest;
}

SettingNames::Found SettingNames::Find(std::string_view name) const {
  // Only the pages whose caption (as shown or as listed) begins the name can hold it.
  std::vector<std::size_t> hits;
  for (std::size_t page = 0; page < pages_.size(); ++page) {
    auto begins = [&](const std::string& caption) {
      return name.size() > caption.size() + 3 && name.substr(0, caption.size()) == caption &&
             name.substr(caption.size(), 3) == " / ";
    };
    const bool shown = begins(pages_[page]), listed = begins(listedPages_[page]);
    if (!shown && !listed) continue;
    const std::string_view shownRest = name.substr(std::min(name.size(), pages_[page].size() + 3));
    const std::string_view listedRest =
        name.substr(std::min(name.size(), listedPages_[page].size() + 3));
    for (std::size_t k = pageStart_[page]; k < pageStart_[page + 1]; ++k) {
      const std::size_t i = onPage_.empty() ? k : onPage_[k];
      if ((shown && NameEnds(i, shownRest, false)) || (listed && NameEnds(i, listedRest, true)))
        hits.push_back(i);
    }
  }
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
  if (hits.size() == 1) return {hits[0], {}};
  if (!hits.empty()) {
    std::string which;
    for (std::size_t k = 0; k < hits.size(); ++k)
      which += (k ? " or " : "") + Quoted(RecordName(plan_, hits[k]));
    return {std::nullopt,
            "names " + std::to_string(hits.size()) + " settings; say which: " + which};
  }
  // "Page / #0x1F4": the record offset after the last " / #0x".
  const std::size_t slash = name.rfind(" / #0x");
  if (slash != std::string_view::npos) {
    const std::string_view digits = name.substr(slash + 6);
    const bool hex = !digits.empty() && digits.size() <= 8 &&
                     std::all_of(digits.begin(), digits.end(), [](char ch) {
                       return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
                     });
    if (hex) {
      const auto record = static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16));
      auto index = plan_.ControlAt(record);
      if (index &&
          ShownCaption(plan_.pages[plan_.controls[*index].page].caption) == name.substr(0, slash))
        return {index, {}};
    }
  }
  return {std::nullopt, "no such setting"};
}

std::string DidYouMean(const PagePlan& plan, std::string_view name) {
  std::vector<std::string> names;
  for (std::size_t i : ListedControls(plan))
    if (plan.controls[i].kind != ControlKind::kLabel) names.push_back(SettingName(plan, i));
  const std::vector<std::string> close = ClosestNames(name, names);
  std::string out;
  for (std::size_t k = 0; k < close.size(); ++k)
    out += (k ? " or " : "; did you mean ") + Quoted(close[k]);
  return close.empty() ? out : out + "?";
}

std::optional<std::string> SetupBlockBroken(ImageBuffer& image) {
  if (!image.HasSetupBlock()) return std::nullopt;
  const auto offset = static_cast<std::uint32_t>(image.SetupBlockOffset());
  const std::uint32_t id = image.BlockId();
  image.FixSetupChecksum();
  // A load takes the first good block: the edited header must still pass, and no block before
  // it may pass now over changed bytes.
  const auto first = image.FirstGoodBlock();
  if (first && first->offset == offset && first->blockId == id) return std::nullopt;
  return "the new bytes overwrite the setup block's header: the image would no longer load "
         "with these settings";
}

std::vector<std::string> ApplySettings(ImageBuffer& image, const SettingsFile& settings,
                                       const PagePlan& plan,
                                       const std::vector<std::string>& assignments) {
  std::vector<std::string> problems;
  const SettingNames names(plan);
  std::set<std::size_t> done;
  for (const std::string& arg : assignments) {
    // A name may hold "=" itself: the first split whose left side is a setting's name counts.
    std::optional<std::size_t> control;
    std::string value;
    std::string problem;
    for (std::size_t eq = arg.find('='); eq != std::string::npos; eq = arg.find('=', eq + 1)) {
      const SettingNames::Found found = names.Find(std::string_view(arg).substr(0, eq));
      if (found.control || found.problem != "no such setting") {
        control = found.control;
        problem = found.problem;
        value = arg.substr(eq + 1);
        break;
      }
    }
    const std::string label = Quoted(arg);
    if (arg.find('=') == std::string::npos) {
      problems.push_back(label + ": not NAME=VALUE");
      continue;
    }
    if (!control) {
      if (problem.empty()) problem = "no such setting";
      const std::string name = problem == "no such setting" ? arg.substr(0, arg.find('=')) : "";
      if (!name.empty()) problem += DidYouMean(plan, name);
      problems.push_back((name.empty() ? label : Quoted(name)) + ": " + problem);
      continue;
    }
    const PlannedControl& c = plan.controls[*control];
    if (!done.insert(*control).second) {
      problems.push_back(label + ": " + Quoted(SettingName(plan, *control)) +
                         " is given more than once");
      continue;
    }
    switch (c.kind) {
      case ControlKind::kLabel:
        problems.push_back(label + ": a label, not a setting");
        break;
      case ControlKind::kFixedList:
      case ControlKind::kNameList: {
        if (!c.place || !c.place->IsNumber()) {
          problems.push_back(label +
                             ": the list's selection field is not a 4-byte number in this image; "
                             "a choice cannot be stored");
          break;
        }
        const Choice choice = PickChoice(ChoicesNow(c, settings, image), value);
        if (!choice.index) {
          problems.push_back(label + ": " + choice.problem);
          break;
        }
        SetField(image, settings.Data(), c.field, *choice.index);
        break;
      }
      case ControlKind::kText: {
        if (!c.editable) {
          problems.push_back(label + ": the text cannot be set: " + WhyNotEditable(c));
          break;
        }
        if (auto why = WhyUnstorable(value)) {
          problems.push_back(label + ": the text " + *why);
          break;
        }
        const std::string stored = *EncodeText(value);
        const std::uint32_t room = c.place->size - 1;
        if (stored.size() > room) {
          problems.push_back(label + ": the text has " + std::to_string(stored.size()) +
                             " characters; the field holds at most " + std::to_string(room));
          break;
        }
        StoreText(image, settings.Data(), c.field, stored);
        // Name lists now offer what the image holds; their selection numbers stay as stored,
        // so nothing more is written.
        break;
      }
    }
  }
  if (problems.empty())
    if (auto broken = SetupBlockBroken(image)) problems.push_back(*broken);
  return problems;
}

ImageDiff DiffImages(const PagePlan& planA, const ImageBuffer& imageA, ByteView a,
                     const PagePlan& planB, const ImageBuffer& imageB, ByteView b) {
  ImageDiff diff;
  const std::size_t length = std::max(a.size(), b.size());
  std::vector<bool> explained(length, false);
  const std::size_t common = std::min(planA.controls.size(), planB.controls.size());
  for (std::size_t i = 0; i < common; ++i) {
    const PlannedControl& ca = planA.controls[i];
    const PlannedControl& cb = planB.controls[i];
    if (ca.kind == ControlKind::kLabel) continue;
    std::string before = ListedValue(ca), after = ListedValue(cb);
    if (before == after) continue;
    Mark(explained, ca.place);
    Mark(explained, cb.place);
    diff.changes.push_back({i, SettingName(planA, i), std::move(before), std::move(after)});
  }
  struct Range {
    std::uint64_t begin, end;
  };
  std::vector<Range> blocks;
  for (const ImageBuffer* image : {&imageA, &imageB}) {
    if (!image->HasSetupBlock()) continue;
    const auto at = static_cast<std::uint64_t>(image->SetupBlockOffset());
    const std::uint32_t covered = *image->View().U32(at + kSetupLengthOffset);
    blocks.push_back({at, at + covered});
    if (at + kSetupChecksumOffset < length) explained[at + kSetupChecksumOffset] = true;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const bool same = i < a.size() && i < b.size() && a.data()[i] == b.data()[i];
    if (same || explained[i]) continue;
    const bool inBlock = std::any_of(blocks.begin(), blocks.end(),
                                     [i](const Range& r) { return i >= r.begin && i < r.end; });
    ++(inBlock ? diff.otherInBlock : diff.otherOutside);
  }
  return diff;
}

std::string DiffText(const ImageDiff& diff) {
  std::string out;
  for (const SettingChange& c : diff.changes)
    out += OneLine(c.name) + ": " + OneLine(c.before) + " \u2192 " + OneLine(c.after) + "\n";
  out += "other bytes changed: " + std::to_string(diff.otherInBlock) + " in the setup block, " +
         std::to_string(diff.otherOutside) + " outside it\n";
  return out;
}

std::string DiffJson(const ImageDiff& diff) {
  std::string out = "{\n  \"changes\": [";
  for (std::size_t i = 0; i < diff.changes.size(); ++i) {
    const SettingChange& c = diff.changes[i];
    out += (i ? ",\n    {" : "\n    {") + std::string("\"name\": ") + JsonString(c.name) +
           ", \"old\": " + JsonString(c.before) + ", \"new\": " + JsonString(c.after) + "}";
  }
  out += diff.changes.empty() ? "]" : "\n  ]";
  out += ",\n  \"other_bytes\": {\"setup_block\": " + std::to_string(diff.otherInBlock) +
         ", \"outside\": " + std::to_string(diff.otherOutside) + "}\n}\n";
  return out;
}

}  // namespace zarn::tool
