// SPDX-License-Identifier: MIT
#include "description/Description.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "image/Fields.h"
#include "image/Limits.h"
#include "settings/Defaults.h"
#include "settings/SettingsFile.h"
#include "settings/Text1252.h"
#include "settings/TomlShape.h"

namespace zarn::tool {
namespace {

// Largest image the image command makes and largest settings file the compiler writes; the
// editor reads no settings file above 64 MiB and only the first 4 MiB of an image.
constexpr auto kMaxImageSize = static_cast<std::int64_t>(kMaxMadeImage);

std::string_view TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a text";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "a boolean";
    default:
      return "a date or time";
  }
}

class Parser {
 public:
  explicit Parser(std::vector<Diagnostic>& errors) : errors_(errors) {}

  std::optional<Description> Run(std::string_view text) {
    if (auto shape = FindTomlShapeProblem(text)) {
      Error(shape->line, shape->column, TooDeepText());
      return std::nullopt;
    }
    toml::table root;
    try {
      root = toml::parse(text);
    } catch (const toml::parse_error& e) {
      Error(e.source().begin.line, e.source().begin.column,
            TomlErrorText(e.description(), text, e.source().begin.line));
      return std::nullopt;
    }
    Description d;
    bool hasTitle = false;
    for (auto&& [key, node] : root) {
      const std::string_view k = key.str();
      if (k == "title") {
        if (auto t = Text(node, "the title")) d.title = *t;
        hasTitle = true;
      } else if (k == "eeprom") {
        ReadEeprom(node, d);
      } else if (k == "fields") {
        ReadFields(node, d);
      } else if (k == "image") {
        ReadImage(node, d);
      } else if (k == "item") {
        // Items need the fields, which may come later in the text.
      } else {
        UnknownKey(key, "at the top level (known: title, eeprom, fields, item, image)");
      }
    }
    if (!hasTitle) Error(1, 0, "the description has no title (title = \"...\")");
    if (const toml::node* items = root.get("item")) ReadItems(*items, d);
    if (!errors_.empty()) return std::nullopt;
    return d;
  }

 private:
  void Error(std::uint32_t line, std::uint32_t column, std::string message) {
    errors_.push_back({line, column, std::move(message)});
  }
  void Error(const toml::node& node, std::string message) {
    Error(node.source().begin.line, node.source().begin.column, std::move(message));
  }
  void UnknownKey(const toml::key& key, std::string_view where) {
    Error(key.source().begin.line, key.source().begin.column,
          "unknown key \"" + std::string(key.str()) + "\" " + std::string(where));
  }

  const toml::table* Table(const toml::node& node, std::string_view what) {
    if (const toml::table* t = node.as_table()) return t;
    Error(node, std::string(what) + " must be a table, not " + std::string(TypeName(node)));
    return nullptr;
  }

  std::optional<std::int64_t> Integer(const toml::node& node, std::string_view what,
                                      std::int64_t min, std::int64_t max) {
    const auto* v = node.as_integer();
    if (!v) {
      Error(node, std::string(what) + " must be an integer, not " + std::string(TypeName(node)));
      return std::nullopt;
    }
    const std::int64_t n = v->get();
    if (n < min || n > max) {
      Error(node, std::string(what) + " " + std::to_string(n) + " is out of range (" +
                      std::to_string(min) + " to " + std::to_string(max) + ")");
      return std::nullopt;
    }
    return n;
  }
  std::optional<std::uint32_t> U32(const toml::node& node, std::string_view what) {
    auto n = Integer(node, what, 0, 0xFFFFFFFF);
    if (!n) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
  }
  std::optional<std::int32_t> I32(const toml::node& node, std::string_view what) {
    auto n = Integer(node, what, INT32_MIN, INT32_MAX);
    if (!n) return std::nullopt;
    return static_cast<std::int32_t>(*n);
  }

  // A text as the single-byte bytes the file stores.
  std::optional<std::string> Text(const toml::node& node, std::string_view what) {
    const auto* v = node.as_string();
    if (!v) {
      Error(node, std::string(what) + " must be a text, not " + std::string(TypeName(node)));
      return std::nullopt;
    }
    const std::string& utf8 = v->get();
    if (auto bytes = EncodeText(utf8)) return bytes;
    // Name the first character that cannot be stored.
    std::size_t i = 0;
    while (i < utf8.size()) {
      const auto c = NextCodePoint(utf8, i);
      if (!c) break;
      if (!CanEncodeChar(*c)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
        Error(node, std::string(what) + " holds the character " + code +
                        ", which a single-byte (Windows-1252) text cannot store");
        return std::nullopt;
      }
    }
    Error(node, std::string(what) + " cannot be stored as a single-byte text");
    return std::nullopt;
  }

  std::optional<std::pair<std::int32_t, std::int32_t>> Pair(const toml::node& node,
                                                            std::string_view what) {
    const toml::array* a = node.as_array();
    if (!a || a->size() != 2) {
      Error(node, std::string(what) + " must be an array of two integers, [x, y]");
      return std::nullopt;
    }
    auto x = I32(*a->get(0), std::string(what) + " x");
    auto y = I32(*a->get(1), std::string(what) + " y");
    if (!x || !y) return std::nullopt;
    return std::make_pair(*x, *y);
  }

  std::optional<std::string> Hex(const toml::node& node, std::string_view what) {
    const auto* v = node.as_string();
    if (!v) {
      Error(node, std::string(what) + " must be a text of hexadecimal digits");
      return std::nullopt;
    }
    std::string bytes;
    int high = -1;
    for (char c : v->get()) {
      if (c == ' ' || c == ':' || c == '-' || c == '\t' || c == '\n' || c == '\r') {
        if (high >= 0) break;
        continue;
      }
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) {
        Error(node, std::string(what) + " holds \"" + std::string(1, c) +
                        "\", which is not a hexadecimal digit");
        return std::nullopt;
      }
      if (high < 0) {
        high = digit;
      } else {
        bytes.push_back(static_cast<char>(high << 4 | digit));
        high = -1;
      }
    }
    if (high >= 0) {
      Error(node, std::string(what) + " must hold whole bytes (two hexadecimal digits each)");
      return std::nullopt;
    }
    return bytes;
  }

  void ReadEeprom(const toml::node& node, Description& d) {
    const toml::table* t = Table(node, "[eeprom]");
    if (!t) return;
    d.eepromLine = node.source().begin.line;
    bool marker = false;
    for (auto&& [key, value] : *t) {
      const std::string_view k = key.str();
      if (k == "image_size") {
        if (auto n = U32(value, "eeprom image_size")) d.eepromImageSize = *n;
      } else if (k == "offset") {
        if (auto n = U32(value, "eeprom offset")) d.eepromOffset = *n;
      } else if (k == "marker" || k == "marker_hex") {
        if (marker) Error(value, "give the marker once, as marker or as marker_hex");
        marker = true;
        auto bytes = k == "marker" ? Text(value, "the marker") : Hex(value, "marker_hex");
        if (bytes) d.marker = *bytes;
      } else {
        UnknownKey(key, "in [eeprom] (known: image_size, offset, marker, marker_hex)");
      }
    }
  }

  void ReadImage(const toml::node& node, Description& d) {
    const toml::table* t = Table(node, "[image]");
    if (!t) return;
    ImageDef image;
    image.line = node.source().begin.line;
    bool size = false, offset = false, id = false;
    for (auto&& [key, value] : *t) {
      const std::string_view k = key.str();
      if (k == "size") {
        size = true;
        if (auto n = Integer(value, "image size", 1, kMaxImageSize)) {
          image.size = static_cast<std::uint32_t>(*n);
        }
      } else if (k == "block_offset") {
        offset = true;
        auto n = Integer(value, "block_offset", 0, kSetupScanLimit - kSetupScanStep);
        if (n && *n % kSetupScanStep != 0) {
          Error(value,
                "block_offset must be a multiple of 16: the editor looks for the setup "
                "block only there");
        } else if (n) {
          image.blockOffset = static_cast<std::uint32_t>(*n);
        }
      } else if (k == "block_id") {
        id = true;
        if (auto n = U32(value, "block_id")) {
          image.blockId = *n;
        }
      } else if (k == "block_length") {
        if (auto n = Integer(value, "block_length", kSetupHeaderSize, kImageBufferSize))
          image.blockLength = static_cast<std::uint32_t>(*n);
      } else if (k == "fill") {
        if (auto n = Integer(value, "fill", 0, 255)) image.fill = static_cast<std::uint8_t>(*n);
      } else {
        UnknownKey(key, "in [image] (known: size, block_offset, block_id, block_length, fill)");
      }
    }
    if (!size || !offset || !id) {
      Error(node, "[image] needs size, block_offset and block_id");
      return;
    }
    d.image = image;
  }

  void ReadFields(const toml::node& node, Description& d) {
    const toml::table* t = Table(node, "[fields]");
    if (!t) return;
    for (auto&& [key, value] : *t) {
      FieldDef f;
      f.name = std::string(key.str());
      f.line = key.source().begin.line;
      const std::string what = "field \"" + f.name + "\"";
      const toml::table* ft = Table(value, what);
      if (!ft) continue;
      bool hasOffset = false, hasSize = false, none = false;
      const toml::node* def = nullptr;
      for (auto&& [fk, fv] : *ft) {
        const std::string_view k = fk.str();
        if (k == "offset") {
          if (auto n = U32(fv, what + " offset")) f.offset = *n;
          hasOffset = true;
        } else if (k == "size") {
          if (auto n = U32(fv, what + " size")) f.size = *n;
          hasSize = true;
        } else if (k == "default") {
          def = &fv;
        } else if (k == "none") {
          const auto* b = fv.as_boolean();
          if (!b || !b->get()) Error(fv, what + ": none can only be true");
          none = true;
        } else {
          UnknownKey(fk, "in " + what + " (known: offset, size, default, none)");
        }
      }
      if (none) {
        if (hasOffset || hasSize || def)
          Error(value, what +
                           " has no place (none = true), so it takes no offset, size or "
                           "default");
        f.hasPlace = false;
      } else if (!hasOffset || !hasSize) {
        Error(value, what + " needs an offset and a size");
      } else if (def) {
        ReadDefault(*def, f, what);
      }
      d.fields.push_back(std::move(f));
    }
    // Tables are kept sorted by key; the file keeps the fields in the order they were written.
    std::stable_sort(d.fields.begin(), d.fields.end(),
                     [](const FieldDef& a, const FieldDef& b) { return a.line < b.line; });
  }

  void ReadDefault(const toml::node& def, FieldDef& f, const std::string& what) {
    if (f.size == kNumberFieldSize) {
      // A number; -1 and the other negative numbers stand for their 32-bit two's complement.
      if (auto n = Integer(def, what + " default", INT32_MIN, 0xFFFFFFFF))
        f.defaultValue = static_cast<std::uint32_t>(*n);
      return;
    }
    if (!def.is_string()) {
      Error(def, what + " is a text field (size " + std::to_string(f.size) +
                     "), so its default must be a text");
      return;
    }
    auto bytes = Text(def, what + " default");
    if (!bytes) return;
    if (f.size == 0 || bytes->size() > f.size - 1) {
      Error(def, what + " default is " + std::to_string(bytes->size()) +
                     " characters long, but the field holds at most " +
                     std::to_string(f.size == 0 ? 0 : f.size - 1));
      return;
    }
    f.defaultValue = *bytes;
  }

  std::optional<std::size_t> FieldIndex(const toml::node& node, const Description&,
                                        std::string_view what) {
    const auto* v = node.as_string();
    if (!v) {
      Error(node, std::string(what) + " must name a field of [fields]");
      return std::nullopt;
    }
    if (auto it = fieldIndex_.find(v->get()); it != fieldIndex_.end()) return it->second;
    Error(node, "field \"" + v->get() + "\" is not defined in [fields]");
    return std::nullopt;
  }

  void ReadItems(const toml::node& node, Description& d) {
    // The fields are all read (and in their final order) before any item names one.
    fieldIndex_.reserve(d.fields.size());
    for (std::size_t i = 0; i < d.fields.size(); ++i) fieldIndex_.emplace(d.fields[i].name, i);
    const toml::array* items = node.as_array();
    if (!items || !items->is_array_of_tables()) {
      Error(node, "the items must be written as [[item]] tables");
      return;
    }
    for (const toml::node& n : *items) ReadItem(*n.as_table(), d);
  }

  // One [[item]] table: its kind by its one main key, the keys that kind takes, its position,
  // what the kind holds, and a control's help line.
  void ReadItem(const toml::table& t, Description& d) {
    ItemDef item;
    item.line = t.source().begin.line;
    std::string_view mainKey;
    const toml::node* main = ReadItemKind(t, item, mainKey);
    if (!main) return;
    CheckItemKeys(t, item.kind, mainKey);
    bool ok = true;
    if (IsControlKind(item.kind)) ok = ReadPosition(t, item, mainKey);
    switch (item.kind) {
      case itPage:
      case itLabel:
        if (auto text = Text(*main, std::string(mainKey) + " caption"))
          item.text = *text;
        else
          ok = false;
        break;
      case itOrigin:
      case itShift:
        if (auto p = Pair(*main, mainKey)) {
          item.a = p->first;
          item.b = p->second;
        } else {
          ok = false;
        }
        break;
      case itFixedList:
        ok = ReadSelection(*main, d, item, mainKey) && ok;
        ok = ReadListTexts(t, item) && ok;
        break;
      case itNameList:
        ok = ReadSelection(*main, d, item, mainKey) && ok;
        ok = ReadListNames(t, d, item) && ok;
        break;
      case itText:
        ok = ReadSelection(*main, d, item, mainKey) && ok;
        break;
      default:
        ok = ReadRawRecord(t, *main, item) && ok;
        break;
    }
    if (IsControlKind(item.kind)) ok = ReadHelp(t, item) && ok;
    if (ok) d.items.push_back(std::move(item));
  }

  // The item's one main key (page, origin ... or kind for a record given as its bytes), or
  // null with the error told.
  const toml::node* ReadItemKind(const toml::table& t, ItemDef& item, std::string_view& mainKey) {
    static const std::vector<KindNameEntry> kKinds = [] {
      std::vector<KindNameEntry> kinds(std::begin(kKindNames), std::end(kKindNames));
      kinds.push_back({"kind", kRawKind});
      return kinds;
    }();
    const toml::node* main = nullptr;
    for (const auto& [name, kind] : kKinds) {
      const toml::node* n = t.get(name);
      if (!n) continue;
      if (main) {
        Error(*n, "an item has one kind, but this one is both " + std::string(mainKey) + " and " +
                      std::string(name));
        return nullptr;
      }
      main = n;
      mainKey = name;
      item.kind = kind;
    }
    if (!main)
      Error(t,
            "an item needs one of page, origin, shift, label, fixed_list, name_list, text "
            "or kind");
    return main;
  }

  // Tells every key the kind does not take besides its main key.
  void CheckItemKeys(const toml::table& t, std::uint8_t kind, std::string_view mainKey) {
    std::vector<std::string_view> extra;
    switch (kind) {
      case itLabel:
      case itText:
        extra = {"at", "help"};
        break;
      case itFixedList:
        extra = {"at", "texts", "help"};
        break;
      case itNameList:
        extra = {"at", "names", "help"};
        break;
      case kRawKind:
        extra = {"data"};
        break;
      default:
        break;
    }
    for (auto&& [key, value] : t) {
      if (key.str() == mainKey) continue;
      if (std::find(extra.begin(), extra.end(), key.str()) != extra.end()) continue;
      std::string known;
      for (auto e : extra) known += (known.empty() ? "" : ", ") + std::string(e);
      UnknownKey(key, "in a " + std::string(mainKey) + " item" +
                          (known.empty() ? " (it takes no other key)"
                                         : " (it also takes: " + known + ")"));
    }
  }

  bool ReadPosition(const toml::table& t, ItemDef& item, std::string_view mainKey) {
    const toml::node* at = t.get("at");
    if (!at) {
      Error(t, "a " + std::string(mainKey) + " item needs its position, at = [left, top]");
      return false;
    }
    auto p = Pair(*at, "at");
    if (!p) return false;
    item.a = p->first;
    item.b = p->second;
    return true;
  }

  // The array under key, or null with the error told (needs: what the item needs it for).
  const toml::array* ItemArray(const toml::table& t, const char* key, std::string_view needs) {
    const toml::node* node = t.get(key);
    const toml::array* a = node ? node->as_array() : nullptr;
    if (!a) Error(node ? *node : static_cast<const toml::node&>(t), std::string(needs));
    return a;
  }

  bool ReadListTexts(const toml::table& t, ItemDef& item) {
    const toml::array* a =
        ItemArray(t, "texts", "a fixed_list item needs its item texts, texts = [\"...\", ...]");
    if (!a) return false;
    bool ok = true;
    for (const toml::node& n : *a) {
      auto text = Text(n, "a list text");
      if (!text) {
        ok = false;
      } else if (text->empty()) {
        Error(n, "a list text cannot be empty: the empty text ends the list");
        ok = false;
      } else {
        item.texts.push_back(*text);
      }
    }
    return ok;
  }

  bool ReadListNames(const toml::table& t, const Description& d, ItemDef& item) {
    const toml::array* a = ItemArray(
        t, "names", "a name_list item needs the text fields holding its names, names = [\"...\"]");
    if (!a) return false;
    bool ok = true;
    for (const toml::node& n : *a) {
      if (auto f = FieldIndex(n, d, "a name"))
        item.names.push_back(*f);
      else
        ok = false;
    }
    return ok;
  }

  // A record of a kind the editor skips, given as kind = N and its bytes after the kind.
  bool ReadRawRecord(const toml::table& t, const toml::node& main, ItemDef& item) {
    bool ok = true;
    auto kind = Integer(main, "kind", 0, 255);
    if (kind && *kind >= itPage && *kind <= itHelp) {
      Error(main, "kind " + std::to_string(*kind) + " is a known kind: write it as " +
                      (*kind == itDefault ? "a field's default = ..."
                       : *kind == itHelp  ? "a control's help = \"...\""
                                          : "page, origin, shift, label, fixed_list, name_list "
                                            "or text"));
      ok = false;
    } else if (kind) {
      item.kind = static_cast<std::uint8_t>(*kind);
    } else {
      ok = false;
    }
    if (const toml::node* data = t.get("data")) {
      if (auto bytes = Hex(*data, "data"))
        item.text = *bytes;
      else
        ok = false;
    }
    return ok;
  }

  // help = "...": one line of at most kMaxHelpLength single-byte characters.
  bool ReadHelp(const toml::table& t, ItemDef& item) {
    const toml::node* help = t.get("help");
    if (!help) return true;
    auto bytes = Text(*help, "help");
    if (!bytes) return false;
    if (auto why = WhyNotAHelpLine(*bytes)) {
      Error(*help, "help " + *why);
      return false;
    }
    item.help = *bytes;
    return true;
  }

  bool ReadSelection(const toml::node& node, const Description& d, ItemDef& item,
                     std::string_view what) {
    auto f = FieldIndex(node, d, what);
    if (f) item.field = *f;
    return f.has_value();
  }

  std::vector<Diagnostic>& errors_;
  std::unordered_map<std::string, std::size_t> fieldIndex_;  // a field's name -> its index
};

void Put32(Bytes& b, std::size_t at, std::uint32_t v) { PutU32(b.data() + at, v); }
void Append32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}
void AppendText(Bytes& b, std::string_view text) {
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
}

}  // namespace

Bytes DefaultBytes(const FieldDef& field) {
  if (const auto* n = std::get_if<std::uint32_t>(&field.defaultValue)) return NumberDefault(*n);
  if (const auto* text = std::get_if<std::string>(&field.defaultValue))
    return TextDefault(*text, field.size);
  return {};
}

std::optional<Description> ParseDescription(std::string_view text,
                                            std::vector<Diagnostic>& errors) {
  try {
    auto d = Parser(errors).Run(text);
    std::stable_sort(errors.begin(), errors.end(), [](const Diagnostic& a, const Diagnostic& b) {
      return a.line < b.line || (a.line == b.line && a.column < b.column);
    });
    return d;
  } catch (const std::exception& e) {
    errors.push_back({0, 0, std::string("cannot read the description: ") + e.what()});
    return std::nullopt;
  }
}

Bytes Assemble(const Description& d, std::vector<RecordSource>* sources) {
  Bytes b(kSettingsHeaderSize, 0);
  std::copy(std::begin(kSettingsMagic), std::end(kSettingsMagic), b.begin());
  Put32(b, kTitleOffsetField, static_cast<std::uint32_t>(b.size()));
  AppendText(b, d.title);
  Put32(b, kEepromField, static_cast<std::uint32_t>(b.size()));
  Append32(b, d.eepromImageSize);
  Append32(b, d.eepromOffset);
  Append32(b, static_cast<std::uint32_t>(d.marker.size()));
  b.insert(b.end(), d.marker.begin(), d.marker.end());

  // Descriptors of the fields in use, in the order of definition.
  std::vector<bool> used(d.fields.size(), false);
  for (const ItemDef& item : d.items) {
    if (item.kind == itFixedList || item.kind == itNameList || item.kind == itText)
      used[item.field] = true;
    for (std::size_t n : item.names) used[n] = true;
  }
  std::vector<std::uint32_t> refs(d.fields.size(), kNoPlaceReference);
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    if (!used[i] || !d.fields[i].hasPlace) continue;
    refs[i] = static_cast<std::uint32_t>(b.size());
    Append32(b, d.fields[i].offset);
    Append32(b, d.fields[i].size);
  }

  Put32(b, kFirstItemField, static_cast<std::uint32_t>(b.size()));
  if (sources) sources->clear();
  // A record of its kind with body after the kind, its size word set.
  auto record = [&](std::uint8_t kind, RecordSource source, auto body) {
    const std::size_t start = b.size();
    Append32(b, 0);
    b.push_back(kind);
    body();
    Put32(b, start, static_cast<std::uint32_t>(b.size() - start));
    if (sources) sources->push_back(source);
  };
  for (std::size_t index = 0; index < d.items.size(); ++index) {
    const ItemDef& item = d.items[index];
    const std::size_t start = b.size();
    Append32(b, 0);  // size, set below
    b.push_back(item.kind);
    switch (item.kind) {
      case itPage:
        Append32(b, 0);  // link word, not read
        AppendText(b, item.text);
        break;
      case itOrigin:
      case itShift:
        Append32(b, static_cast<std::uint32_t>(item.a));
        Append32(b, static_cast<std::uint32_t>(item.b));
        break;
      case itLabel:
      case itFixedList:
      case itNameList:
      case itText:
        Append32(b, 0);  // link word, not read
        Append32(b, static_cast<std::uint32_t>(item.a));
        Append32(b, static_cast<std::uint32_t>(item.b));
        if (item.kind == itLabel) {
          AppendText(b, item.text);
          break;
        }
        Append32(b, refs[item.field]);
        if (item.kind == itFixedList) {
          for (const std::string& t : item.texts) AppendText(b, t);
          b.push_back(0);
        } else if (item.kind == itNameList) {
          for (std::size_t n : item.names) Append32(b, refs[n]);
          Append32(b, kEndOfReferences);
        }
        break;
      default:
        b.insert(b.end(), item.text.begin(), item.text.end());
        break;
    }
    Put32(b, start, static_cast<std::uint32_t>(b.size() - start));
    if (sources) sources->push_back({RecordSource::kItem, index});
    if (item.help) record(itHelp, {RecordSource::kItem, index}, [&] { AppendText(b, *item.help); });
    if (b.size() > kMaxSettingsFile) return {};
  }
  // The defaults last: the items' records keep the offsets they have in a file without them
  // (the "#0x..." names of controls without a label).
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const FieldDef& f = d.fields[i];
    if (refs[i] == kNoPlaceReference || std::holds_alternative<std::monostate>(f.defaultValue))
      continue;
    // A text default is as long as its field, which may be far larger than any file.
    if (f.size > kMaxSettingsFile - b.size()) return {};
    record(itDefault, {RecordSource::kFieldDefault, i}, [&] {
      Append32(b, refs[i]);
      const Bytes bytes = DefaultBytes(f);
      b.insert(b.end(), bytes.begin(), bytes.end());
    });
  }
  Append32(b, static_cast<std::uint32_t>(kEndOfItems));
  return b;
}

}  // namespace zarn::tool
