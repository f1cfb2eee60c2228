// What the editor would meet in a settings file, record by record.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "description/Descriptions.h"
#include "image/Fields.h"
#include "image/Hex.h"
#include "image/SetupHeader.h"
#include "settings/Defaults.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"
#include "settings/StoredValues.h"
#include "settings/Text1252.h"

namespace zarn::tool {
namespace {

// The checker cannot know the window's font. It takes each character of a page's caption as
// kTabCharWidth pixels and each tab's frame as kTabFrameWidth, a little wider than the usual
// styles draw them, and fills rows of tabs across the page control's 620 pixels as the window
// does: so it assumes at least as many rows as the window shows, and each further row takes
// kTabRowHeight from the page.
constexpr int kTabCharWidth = 8;
constexpr int kTabFrameWidth = 24;
constexpr int kTabBarWidth = kPageWidth + 4;

int TabWidth(std::string_view storedCaption) {
  const std::string shown = ShownCaption(storedCaption);
  // Characters, not bytes: the UTF-8 bytes that do not continue a character.
  const auto chars = std::count_if(shown.begin(), shown.end(), [](char ch) {
    return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  });
  return kTabFrameWidth + static_cast<int>(std::min<std::ptrdiff_t>(chars, 1000)) * kTabCharWidth;
}

class Checker {
 public:
  Checker(const SettingsFile& file, const ByteView* image, std::string_view fileName)
      : file_(file), image_(image), fileName_(fileName) {}

  std::vector<Finding> Run() {
    CheckName();
    if (image_) {
      block_ = LocateSetupBlock(*image_);
      if (!block_) {
        Add(0,
            "the image holds no valid setup block: the editor would say \"Unsupported BIOS "
            "file\" and never read this settings file");
      } else if (namedId_ && block_->blockId != *namedId_) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the image's setup block has block id 0x%08x, but this file is named for "
                      "0x%08x: the editor reads Settings/%08x.dat for that image, not this file",
                      block_->blockId, *namedId_, block_->blockId);
        Add(0, text);
      }
    }
    CheckEeprom();
    // Only the places of the controls matter here, and those do not depend on the image.
    const PagePlan plan = PlanPages(file_);
    AssumeTabRows(plan);
    std::vector<ItemRecord> records = file_.Items();
    auto at = [&](std::uint32_t offset) {
      auto it = std::lower_bound(records.begin(), records.end(), offset,
                                 [](const ItemRecord& r, std::uint32_t o) { return r.offset < o; });
      record_ = *it;
      recordIndex_ = static_cast<std::uint32_t>(it - records.begin());
    };
    for (std::uint32_t offset : plan.unplaced) {
      at(offset);
      AddHere("control before the first page: the editor places it on no page");
      CheckUnplacedFields();
    }
    for (const PlannedPage& p : plan.pages) {
      at(p.record);
      CheckCaption(p.caption);
    }
    for (const PlannedControl& c : plan.controls) {
      at(c.record);
      if (c.kind == ControlKind::kLabel) CheckCaption(c.caption);
      CheckPosition(c);
      CheckFields(c);
    }
    CheckOverlaps(plan, at);
    CheckDefaultsAndHelp(plan, records);
    if (image_ && block_) CheckStoredValues(at);
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    return std::move(findings_);
  }

 private:
  void Add(std::uint32_t offset, std::string message) {
    findings_.push_back({offset, std::nullopt, 0, std::move(message)});
  }
  void AddHere(std::string message) {
    findings_.push_back({record_.offset, recordIndex_, record_.kind, std::move(message)});
  }

  // The loader asks for exactly SettingsFileName(block id). A name that differs from it only in
  // the case of its hex digits is taken by mistake for the right one, and never found.
  void CheckName() {
    const std::size_t slash = fileName_.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? fileName_ : fileName_.substr(slash + 1);
    namedId_ = BlockIdOfSettingsFileName(name);
    if (namedId_) return;
    std::string folded(name);
    for (char& ch : folded)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    namedId_ = BlockIdOfSettingsFileName(folded);
    if (!namedId_) return;
    Add(0, "the file is named " + std::string(name) + ", but the editor looks for Settings/" +
               SettingsFileName(*namedId_) +
               " (lower-case hex digits): on a case-sensitive file system it never finds this "
               "file");
    namedId_.reset();
  }

  void CheckEeprom() {
    const EepromDescriptor e = file_.Eeprom();
    const std::uint32_t at = file_.Data().U32(kEepromField).value_or(0);
    // An image size of 0 names no image at all: no EEPROM place.
    if (e.imageSize == 0) return;
    const std::uint64_t end = std::uint64_t{e.offset} + e.marker.size() + kEepromSize;
    if (end > e.imageSize || end > kImageBufferSize) {
      Add(at, "the EEPROM place (marker at " + Hex(e.offset) + ", " +
                  std::to_string(e.marker.size()) + " marker bytes, then 256 bytes) ends at " +
                  Hex(end) + ", past the image size " + Hex(e.imageSize) +
                  " it is for: the EEPROM commands never apply");
      return;
    }
    if (image_ && block_ &&
        e.imageSize == std::min<std::size_t>(image_->size(), kImageBufferSize)) {
      const std::uint64_t blockEnd =
          std::uint64_t{block_->offset} + std::max<std::uint32_t>(block_->length, kSetupHeaderSize);
      if (e.offset < blockEnd && end > block_->offset)
        Add(at, "the EEPROM place " + Hex(e.offset) + " to " + Hex(end) +
                    " overlaps the setup block at " + Hex(block_->offset) +
                    ": injecting an EEPROM overwrites settings");
    }
  }

  void AssumeTabRows(const PagePlan& plan) {
    int rows = plan.pages.empty() ? 1 : 0, used = 0;
    for (std::size_t i = 0; i < plan.pages.size(); ++i) {
      const int w = TabWidth(plan.pages[i].caption);
      if (i == 0 || used + w > kTabBarWidth) {
        ++rows;
        used = 0;
      }
      used += w;
    }
    pageHeight_ = std::max(0, kPageHeight - (rows - 1) * kTabRowHeight);
    const std::string area = std::to_string(kPageWidth) + " x " + std::to_string(pageHeight_);
    if (rows == 1)
      pageArea_ = area + " page area (with one row of tabs; each further row of tabs leaves " +
                  std::to_string(kTabRowHeight) + " pixels less)";
    else
      pageArea_ = area + " page area (with the " + std::to_string(rows) + " rows of tabs that " +
                  std::to_string(plan.pages.size()) + " page captions take at about " +
                  std::to_string(kTabCharWidth) + " pixels a character; each row of tabs after " +
                  "the first leaves " + std::to_string(kTabRowHeight) + " pixels less)";
  }

  // "&" marks the letter after it, which is underlined and the "&" not shown; "&&" shows "&".
  // A caption whose "&" marks a space or nothing, or that marks more than one letter, does not
  // show what its writer most likely meant.
  void CheckCaption(std::string_view caption) {
    std::vector<std::string> why;
    std::size_t marked = 0;
    bool space = false, end = false;
    for (std::size_t i = 0; i < caption.size(); ++i) {
      if (caption[i] != '&') continue;
      if (i + 1 == caption.size()) {
        end = true;
      } else if (caption[i + 1] == '&') {
        ++i;
      } else {
        if (caption[i + 1] == ' ')
          space = true;
        else
          ++marked;
        ++i;
      }
    }
    if (space) why.push_back("an \"&\" before a space is not shown");
    if (end) why.push_back("the \"&\" at its end is not shown");
    if (marked > 1)
      why.push_back("it marks " + std::to_string(marked) +
                    " letters: only the first is underlined and no \"&\" is shown");
    if (why.empty()) return;
    std::string message = "caption \"" + OneLine(DecodeText(caption)) + "\" shows as \"" +
                          OneLine(ShownCaption(caption)) + "\": ";
    for (std::size_t k = 0; k < why.size(); ++k) message += (k ? "; " : "") + why[k];
    AddHere(message + " (write \"&&\" to show \"&\")");
  }

  void CheckPosition(const PlannedControl& c) {
    // The texts are built only for a finding: most controls have none.
    auto at = [&] { return "(" + std::to_string(c.left) + ", " + std::to_string(c.top) + ")"; };
    if (c.left < 0 || c.top < 0 || c.left >= kPageWidth || c.top >= pageHeight_) {
      AddHere("placed at " + at() + ", outside the " + pageArea_ + ": it cannot be seen");
      return;
    }
    // A label sizes itself to its caption; lists and text fields have fixed sizes.
    if (c.kind == ControlKind::kLabel) return;
    const std::int64_t width = c.kind == ControlKind::kText ? kTextWidth : kListWidth;
    const std::int64_t height = c.kind == ControlKind::kText ? kTextHeight : kListHeight;
    if (c.left + width > kPageWidth)
      AddHere("placed at " + at() + ", " + std::to_string(width) +
              " pixels wide: it reaches past the right edge of the " + pageArea_ +
              " and is cut off");
    else if (c.top + height > pageHeight_)
      AddHere("placed at " + at() + ", " + std::to_string(height) +
              " pixels high: it reaches past the bottom of the " + pageArea_ + " and is cut off");
  }

  enum class Use { kNumber, kText };

  // The fields of the control before the first page at record_, as a placed control's.
  void CheckUnplacedFields() {
    const ItemRecord& r = record_;
    if (r.kind == itLabel) return;
    const std::uint32_t ref = file_.U32(r, kControlField);
    if (r.kind == itText) {
      CheckField(ref, Use::kText, "text field");
      return;
    }
    CheckField(ref, Use::kNumber, "selection field");
    if (r.kind == itNameList)
      for (std::uint32_t name : file_.NameListReferences(r)) CheckField(name, Use::kText, "name");
  }

  // Controls whose fields share bytes: given different values in one step they are refused,
  // and an edit of one changes what the other shows. Each control that overlaps one before it
  // (by block offset) is told, naming the one that reaches furthest. Two lists on one selection
  // field (a fixed list and a name list of one choice, say) show one setting twice by design:
  // they are not told.
  template <typename At>
  void CheckOverlaps(const PagePlan& plan, At at) {
    struct Span {
      std::uint64_t from, to;
      std::size_t control;
    };
    std::vector<Span> spans;
    const ByteView data = file_.Data();
    for (std::size_t i = 0; i < plan.controls.size(); ++i) {
      const PlannedControl& c = plan.controls[i];
      if (c.kind == ControlKind::kLabel || !data.Contains(c.field, 8)) continue;
      const std::uint32_t offset = *data.U32(c.field), size = *data.U32(std::uint64_t{c.field} + 4);
      if (size > 0) spans.push_back({offset, std::uint64_t{offset} + size, i});
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.from < b.from; });
    const Span* furthest = nullptr;
    for (const Span& s : spans) {
      const auto isList = [&](std::size_t i) {
        return plan.controls[i].kind != ControlKind::kText;
      };
      if (furthest && s.from < furthest->to &&
          !(s.from == furthest->from && s.to == furthest->to && isList(s.control) &&
            isList(furthest->control))) {
        const PlannedControl& c = plan.controls[s.control];
        at(c.record);
        AddHere("its field (block offset " + Hex(s.from) + ", size " +
                std::to_string(s.to - s.from) + ") shares bytes with the field of \"" +
                SettingName(plan, furthest->control) + "\" (record " +
                Hex(plan.controls[furthest->control].record) +
                "): an edit of one changes the other, and a profile or set that gives them "
                "different values is refused");
      }
      if (!furthest || s.to > furthest->to) furthest = &s;
    }
  }

  // Each default must fit a field a control uses, and name one of a fixed list's choices; each
  // help text must be a help line.
  void CheckDefaultsAndHelp(const PagePlan& plan, const std::vector<ItemRecord>& records) {
    const ByteView data = file_.Data();
    // The controls by the field they show, so that each default finds its own at once.
    std::vector<std::pair<std::uint32_t, std::size_t>> byField;
    for (std::size_t c = 0; c < plan.controls.size(); ++c)
      if (plan.controls[c].kind != ControlKind::kLabel)
        byField.emplace_back(plan.controls[c].field, c);
    std::sort(byField.begin(), byField.end());
    for (std::uint32_t i = 0; i < records.size(); ++i) {
      record_ = records[i];
      recordIndex_ = i;
      if (record_.kind == itHelp) {
        if (auto why = WhyNotAHelpLine(file_.Text(record_, kHelpText))) AddHere("help " + *why);
        continue;
      }
      if (record_.kind != itDefault) continue;
      const std::uint32_t ref = file_.U32(record_, kDefaultField);
      const ByteView bytes = file_.DefaultBytes(record_);
      std::vector<std::size_t> users;
      for (auto it = std::lower_bound(byField.begin(), byField.end(),
                                      std::make_pair(ref, std::size_t{0}));
           it != byField.end() && it->first == ref; ++it)
        users.push_back(it->second);
      if (users.empty() || !data.Contains(ref, 8)) {
        AddHere("default for the field " + Hex(ref) +
                (users.empty() ? ", which no control on a page uses"
                               : ", which points outside the file") +
                ": nothing shows or writes it");
        continue;
      }
      const std::uint32_t size = *data.U32(std::uint64_t{ref} + 4);
      if (auto why = WhyDefaultDoesNotFit(size, bytes)) {
        AddHere("default for \"" + OneLine(SettingName(plan, users.front())) +
                "\" does not fit its field (descriptor " + Hex(ref) + "): " + *why +
                "; a reset passes it over");
        continue;
      }
      for (std::size_t c : users) {
        const PlannedControl& list = plan.controls[c];
        const auto number = DefaultNumber(bytes);
        if (list.kind != ControlKind::kFixedList || !number || *number < list.items.size())
          continue;
        AddHere("default " + NoChoiceText(*number) + " for \"" + OneLine(SettingName(plan, c)) +
                "\" names none of its " + std::to_string(list.items.size()) +
                " choices: after a reset it shows no selection");
      }
    }
  }

  // Values the image already holds that its controls cannot show as stored.
  template <typename At>
  void CheckStoredValues(At at) {
    auto image = std::make_unique<ImageBuffer>();
    image->LoadBytes(*image_);
    if (!image->FindSetupBlock()) return;
    const PagePlan plan = PlanPages(file_, *image);
    for (const WrongValue& w : WrongStoredValues(plan, *image)) {
      const PlannedControl& c = plan.controls[w.control];
      at(c.record);
      const std::string name = "\"" + OneLine(SettingName(plan, w.control)) + "\" ";
      if (w.kind == WrongValue::Kind::kNoChoice)
        AddHere(name + "holds " + NoChoiceText(w.number) + ": its number names none of its " +
                std::to_string(c.items.size()) +
                " choices, so the editor shows no selection and get fails");
      else
        AddHere(name + "holds no NUL in its " + std::to_string(w.size) +
                "-byte text field: the editor shows only its first " + std::to_string(w.size - 1) +
                " characters");
    }
  }

  void CheckFields(const PlannedControl& c) {
    switch (c.kind) {
      case ControlKind::kLabel:
        return;
      case ControlKind::kText:
        CheckField(c.field, Use::kText, "text field");
        return;
      case ControlKind::kFixedList:
      case ControlKind::kNameList:
        CheckField(c.field, Use::kNumber, "selection field");
        for (std::uint32_t name : c.nameFields) CheckField(name, Use::kText, "name");
        return;
    }
  }

  void CheckField(std::uint32_t ref, Use use, const std::string& role) {
    const ByteView data = file_.Data();
    if (!data.Contains(ref, 8)) {
      AddHere(role + " reference " + Hex(ref) + " points outside the file (" +
              std::to_string(data.size()) +
              " bytes): the editor reads and writes nothing "
              "through it");
      return;
    }
    const std::uint32_t offset = *data.U32(ref);
    const std::uint32_t size = *data.U32(std::uint64_t{ref} + 4);
    auto what = [&] {
      return role + " at block offset " + Hex(offset) + ", size " + std::to_string(size) +
             " (descriptor " + Hex(ref) + ")";
    };
    if (use == Use::kNumber && size != 4)
      AddHere(what() +
              " is not a 4-byte number: the list shows no selection and stores no "
              "choice");
    if (use == Use::kText && size == 4)
      AddHere(what() + " is 4 bytes, which makes it a number where a text is expected");
    if (use == Use::kText && size == 0) AddHere(what() + " has size 0: it holds no text");
    if (use == Use::kText && size == 1)
      AddHere(what() + " has size 1: it holds no character, so whatever is typed is dropped");

    // Each place once, at the first record that uses it.
    if (!placed_.insert(ref).second) return;
    if (auto part = HeaderPartOverlapped(offset, size))
      AddHere(what() + " lies over the setup block's " + std::string(HeaderPartName(*part)) +
              ": no setting is ever written there (the editor shows it and takes no edit, "
              "zarn-settings refuses it)");
    const std::uint64_t end = std::uint64_t{offset} + size;
    if (!image_) {
      if (end > kImageBufferSize)
        AddHere(what() + " ends at " + Hex(end) +
                ", past the 4 MiB image buffer wherever the block lies: the editor cannot use it");
      return;
    }
    if (!block_) return;
    const std::uint64_t imageEnd = block_->offset + end;
    const std::size_t loaded = std::min<std::size_t>(image_->size(), kImageBufferSize);
    if (imageEnd > kImageBufferSize)
      AddHere(what() + " ends at image offset " + Hex(imageEnd) +
              ", past the 4 MiB image buffer: the editor cannot use it");
    else if (imageEnd > loaded)
      AddHere(what() + " ends at image offset " + Hex(imageEnd) + ", past the end of the image (" +
              Hex(loaded) + " bytes): what is edited there is not saved");
    else if (end > block_->length)
      AddHere(what() + " lies outside the " + Hex(block_->length) +
              " bytes the setup block's checksum covers");
  }

  const SettingsFile& file_;
  const ByteView* image_;
  std::string_view fileName_;
  int pageHeight_ = kPageHeight;  // with the rows of tabs assumed
  std::string pageArea_;
  std::optional<std::uint32_t> namedId_;  // the block id fileName_ gives
  std::optional<SetupBlockPlace> block_;
  ItemRecord record_;
  std::uint32_t recordIndex_ = 0;
  std::set<std::uint32_t> placed_;
  std::vector<Finding> findings_;
};

}  // namespace

std::string_view KindName(std::uint8_t kind) {
  for (const KindNameEntry& k : kKindNames)
    if (k.kind == kind) return k.name;
  if (kind == itDefault) return "default";
  if (kind == itHelp) return "help";
  return "skipped kind";
}

std::vector<Finding> Check(ByteView settings, const ByteView* image, std::string_view fileName) {
  if (auto problem = SettingsFile::Validate(settings))
    return {{problem->offset, std::nullopt, 0,
             "the editor refuses this file (\"Corrupt .dat file\"): " + problem->message}};
  try {
    SettingsFile file;
    file.Load(Bytes(settings.data(), settings.data() + settings.size()));
    return Checker(file, image, fileName).Run();
  } catch (const std::exception& e) {
    return {{0, std::nullopt, 0, std::string("cannot check the file: ") + e.what()}};
  }
}

std::string FormatFinding(const Finding& f) {
  std::string line = Hex(f.offset, 4);
  if (f.record)
    line += " record " + std::to_string(*f.record + 1) + " (" + std::string(KindName(f.kind)) + ")";
  return line + ": " + f.message;
}

}  // namespace zarn::tool
