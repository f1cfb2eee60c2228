// Settings of an image by name: listing, lookup, setting and comparing, all read from the page
// plan.
#include "tools/ImageSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "image/Fields.h"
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

// The next code point of valid UTF-8 at i (i moves past it), or nothing for invalid UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  std::size_t len = b0 < 0x80             ? 1
                    : (b0 & 0xE0) == 0xC0 ? 2
                    : (b0 & 0xF0) == 0xE0 ? 3
                    : (b0 & 0xF8) == 0xF0 ? 4
                                          : 0;
  if (len == 0 || i + len > s.size()) return std::nullopt;
  char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000) ||
      c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return std::nullopt;
  i += len;
  return c;
}

// Why a value cannot be stored as a single-byte text, or nothing when it can.
std::optional<std::string> Unstorable(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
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

// ASCII letters folded to lower case; other bytes kept.
std::string FoldAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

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
  if (shown.empty()) return {std::nullopt, "the list offers no choices"};
  auto pick = [&](auto same) -> std::optional<Choice> {
    std::vector<std::uint32_t> hits;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (same(shown[i])) hits.push_back(static_cast<std::uint32_t>(i));
    if (hits.empty()) return std::nullopt;
    if (hits.size() == 1) return Choice{hits[0], {}};
    std::string which;
    for (std::size_t k = 0; k < hits.size(); ++k)
      which += (k ? " and #" : "#") + std::to_string(hits[k]);
    return Choice{std::nullopt, Quoted(value) + " is choice " + which + "; give #index"};
  };
  if (auto exact = pick([&](const std::string& s) { return s == value; })) return *exact;
  if (value.size() > 1 && value[0] == '#') {
    const std::string_view digits = value.substr(1);
    if (digits.size() <= 10 &&
        std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      const std::uint64_t n = std::stoull(std::string(digits));
      if (n < shown.size()) return {static_cast<std::uint32_t>(n), {}};
      return {std::nullopt, Quoted(value) + " is out of range: the choices are " + all()};
    }
  }
  const std::string folded = FoldAscii(value);
  if (auto loose = pick([&](const std::string& s) { return FoldAscii(s) == folded; }))
    return *loose;
  return {std::nullopt, Quoted(value) + " is not one of the choices " + all()};
}

}  // namespace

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
          if (c.selection) out.PutShown(ListedName(c.items[*c.selection]));
          break;
      }
      if (out.Size() == valueAt + 1) out.DropLast();  // no value: no space after the colon
      out.Put('\n');
      if (c.kind != ControlKind::kFixedList && c.kind != ControlKind::kNameList) continue;
      out.Put("    choices:");
      for (std::size_t k = 0; k < c.items.size(); ++k) {
        out.Put(k ? " | " : " ");
        out.PutShown(ListedName(c.items[k]));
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
        out += (k ? ", " : "") + JsonString(DecodeText(ListedName(c.items[k])));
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
        if (auto why = Unstorable(value)) {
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

}  // namespace zarn::tool
