// A settings file written back as the description that compiles to it.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <map>
#include <set>

#include "description/Descriptions.h"
#include "image/Fields.h"
#include "image/Hex.h"
#include "settings/Defaults.h"
#include "settings/Profile.h"
#include "settings/SettingsFile.h"
#include "settings/Text1252.h"

namespace zarn::tool {
namespace {

// A TOML basic string holding the stored text's characters; control characters (C0, DEL and
// C1) are escaped so that every byte of the file survives and stays visible.
std::string Quote(std::string_view bytes) { return TomlQuoted(DecodeText(bytes)); }

std::string QuotedHex(ByteView bytes) {
  return "\"" + HexBytes(std::span(bytes.data(), bytes.size())) + "\"";
}

std::string Position(std::int32_t a, std::int32_t b) {
  return "[" + std::to_string(a) + ", " + std::to_string(b) + "]";
}

class Dumper {
 public:
  explicit Dumper(const SettingsFile& file) : file_(file) {}

  std::string Run() {
    NameFields();
    TakeDefaults();
    std::string out = "# Settings file description; compile it with: zarn-settings compile\n";
    out += "title = " + Quote(file_.SettingsTitle()) + "\n\n";

    const EepromDescriptor e = file_.Eeprom();
    out += "[eeprom]\n";
    out += "image_size = " + Hex(e.imageSize) + "\n";
    out += "offset = " + Hex(e.offset) + "\n";
    bool printable = true;
    for (std::size_t i = 0; i < e.marker.size(); ++i)
      printable = printable && e.marker.data()[i] >= 0x20 && e.marker.data()[i] < 0x7F;
    if (printable)
      out +=
          "marker = " +
          Quote(std::string_view(reinterpret_cast<const char*>(e.marker.data()), e.marker.size())) +
          "\n";
    else
      out += "marker_hex = " + QuotedHex(e.marker) + "\n";

    if (!names_.empty() || noPlace_) {
      out += "\n[fields]\n";
      for (const auto& [ref, name] : names_) {
        const ByteView data = file_.Data();
        const std::uint32_t size = *data.U32(std::uint64_t{ref} + 4);
        out += name + " = { offset = " + Hex(*data.U32(ref)) + ", size = " + std::to_string(size) +
               Default(ref, size) + " }\n";
      }
      if (noPlace_)
        out += std::string(kNoPlaceName) +
               " = { none = true }  # the file refers to no descriptor: nothing is read or "
               "written through it\n";
    }

    for (const auto& [offset, why] : leftOut_)
      out += "# the default record at " + Hex(offset) + " is left out: " + why + "\n";

    // Defaults went with their fields; a help record goes with the control just before it.
    const std::vector<ItemRecord> items = file_.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].kind == itDefault || items[i].kind == itHelp) continue;
      const bool help = i + 1 < items.size() && items[i + 1].kind == itHelp;
      out += Item(items[i], help ? &items[i + 1] : nullptr);
    }
    return out;
  }

 private:
  static constexpr std::string_view kNoPlaceName = "no_place";

  bool HasPlace(std::uint32_t ref) const { return file_.Data().Contains(ref, 8); }

  // Names every descriptor the items refer to, after its kind and place in the setup block;
  // descriptors are kept apart by where they lie in the file, so a shared one stays shared.
  void NameFields() {
    std::set<std::uint32_t> refs;
    for (const ItemRecord& r : file_.Items()) {
      if (r.kind != itFixedList && r.kind != itNameList && r.kind != itText) continue;
      std::vector<std::uint32_t> used = {file_.U32(r, kControlField)};
      if (r.kind == itNameList) {
        auto names = file_.NameListReferences(r);
        used.insert(used.end(), names.begin(), names.end());
      }
      for (std::uint32_t ref : used) {
        if (HasPlace(ref))
          refs.insert(ref);
        else
          noPlace_ = true;
      }
    }
    std::set<std::string> taken = {std::string(kNoPlaceName)};
    for (std::uint32_t ref : refs) {
      const std::uint32_t size = *file_.Data().U32(std::uint64_t{ref} + 4);
      char base[32];
      std::snprintf(base, sizeof base, "%s_%04x", size == 4 ? "number" : "text",
                    *file_.Data().U32(ref));
      std::string name = base;
      for (int n = 2; !taken.insert(name).second; ++n) name = base + ("_" + std::to_string(n));
      names_[ref] = name;
    }
  }

  // Takes the default records of the fields named, and sets aside those a description cannot
  // give: for no field in use, or bytes that do not fit their field.
  void TakeDefaults() {
    for (const ItemRecord& r : file_.Items()) {
      if (r.kind != itDefault) continue;
      const std::uint32_t ref = file_.U32(r, kDefaultField);
      const ByteView bytes = file_.DefaultBytes(r);
      if (!names_.count(ref)) {
        leftOut_.emplace_back(r.offset, "it is for " + Hex(ref) + ", no field in use");
        continue;
      }
      const std::uint32_t size = *file_.Data().U32(std::uint64_t{ref} + 4);
      if (auto why = WhyDefaultDoesNotFit(size, bytes)) {
        leftOut_.emplace_back(r.offset, *why);
        continue;
      }
      defaults_[ref] = bytes;
    }
  }

  // ", default = ..." for a field that has one, else nothing.
  std::string Default(std::uint32_t ref, std::uint32_t size) const {
    auto it = defaults_.find(ref);
    if (it == defaults_.end()) return {};
    if (size == kNumberFieldSize)
      return ", default = " + std::to_string(*DefaultNumber(it->second));
    return ", default = " + Quote(DefaultText(it->second));
  }

  std::string FieldName(std::uint32_t ref) const {
    auto it = names_.find(ref);
    return "\"" + (it == names_.end() ? std::string(kNoPlaceName) : it->second) + "\"";
  }

  // The item of record r; help: the help record right after it, if any.
  std::string Item(const ItemRecord& r, const ItemRecord* help) const {
    std::string out = "\n[[item]]\n";
    switch (r.kind) {
      case itPage:
        return out + "page = " + Quote(file_.Text(r, kPageCaption)) + "\n";
      case itOrigin:
        return out + "origin = " + Position(file_.I32(r, kOriginX), file_.I32(r, kOriginY)) + "\n";
      case itShift:
        return out + "shift = " + Position(file_.I32(r, kOriginX), file_.I32(r, kOriginY)) + "\n";
      case itLabel:
        out += "label = " + Quote(file_.Text(r, kControlField)) + "\n";
        break;
      case itFixedList:
        out += "fixed_list = " + FieldName(file_.U32(r, kControlField)) + "\n";
        break;
      case itNameList:
        out += "name_list = " + FieldName(file_.U32(r, kControlField)) + "\n";
        break;
      case itText:
        out += "text = " + FieldName(file_.U32(r, kControlField)) + "\n";
        break;
      default: {
        out += "kind = " + std::to_string(r.kind) + "  # skipped by the editor\n";
        const ByteView data = *file_.Data().Sub(std::uint64_t{r.offset} + 5, r.size - 5);
        if (data.size() > 0) out += "data = " + QuotedHex(data) + "\n";
        return out;
      }
    }
    out += "at = " + Position(file_.I32(r, kControlLeft), file_.I32(r, kControlTop)) + "\n";
    if (r.kind == itFixedList) {
      out += "texts = [";
      bool first = true;
      for (std::string_view t : file_.FixedListTexts(r)) {
        out += (first ? "" : ", ") + Quote(t);
        first = false;
      }
      out += "]\n";
    } else if (r.kind == itNameList) {
      out += "names = [";
      bool first = true;
      for (std::uint32_t ref : file_.NameListReferences(r)) {
        out += (first ? "" : ", ") + FieldName(ref);
        first = false;
      }
      out += "]\n";
    }
    if (help) {
      // A help text that compile would refuse stays visible, but as a comment.
      const std::string_view text = file_.Text(*help, kHelpText);
      if (auto why = WhyNotAHelpLine(text))
        out += "# help left out, it " + *why + ": " + Quote(text) + "\n";
      else
        out += "help = " + Quote(text) + "\n";
    }
    return out;
  }

  const SettingsFile& file_;
  std::map<std::uint32_t, std::string> names_;                  // by descriptor offset in the file
  std::map<std::uint32_t, ByteView> defaults_;                  // by descriptor offset in the file
  std::vector<std::pair<std::uint32_t, std::string>> leftOut_;  // record offset, why
  bool noPlace_ = false;
};

}  // namespace

DumpResult Dump(ByteView settings) {
  DumpResult result;
  if (auto problem = SettingsFile::Validate(settings)) {
    result.errorOffset = problem->offset;
    result.error = problem->message;
    return result;
  }
  try {
    SettingsFile file;
    file.Load(Bytes(settings.data(), settings.data() + settings.size()));
    result.text = Dumper(file).Run();
  } catch (const std::exception& e) {
    result.errorOffset = 0;
    result.error = std::string("cannot dump the file: ") + e.what();
  }
  return result;
}

}  // namespace zarn::tool
