// SPDX-License-Identifier: MIT
#include "description/Learn.h"

#include <toml++/toml.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "description/Description.h"
#include "image/Fields.h"
#include "image/Hex.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "settings/Text1252.h"

namespace zarn::tool {
namespace {

// A list's index is a small number: a list of more choices than this is not a list a person
// picks from, so a larger value is taken for something else.
constexpr std::uint32_t kMaxIndex = 255;
// A text's field is guessed to end at the next multiple of this many bytes from its start
// (where those bytes are free), and is never guessed longer than kMaxGuessedText.
constexpr std::uint32_t kTextStep = 16;
constexpr std::uint32_t kMaxGuessedText = 256;

// Whether a stored byte shows as a printable Windows-1252 character.
bool Printable(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  const std::string utf8 = DecodeText(std::string_view(&c, 1));
  std::size_t i = 0;
  const auto code = NextCodePoint(utf8, i);
  return code && *code >= 0x20 && *code != 0x7F && !(*code >= 0x80 && *code < 0xA0);
}

// The bytes of one image as the editor reads them: past the end of the file they are zero.
struct ImageBytes {
  ByteView file;
  std::uint32_t blockOffset;
  std::uint8_t At(std::uint64_t blockIndex) const {
    const std::uint64_t at = blockOffset + blockIndex;
    return at < file.size() && at < kImageBufferSize ? file.data()[at] : 0;
  }
  std::uint32_t U32At(std::uint32_t blockIndex) const {
    return static_cast<std::uint32_t>(At(blockIndex)) |
           static_cast<std::uint32_t>(At(blockIndex + 1)) << 8 |
           static_cast<std::uint32_t>(At(blockIndex + 2)) << 16 |
           static_cast<std::uint32_t>(At(blockIndex + 3)) << 24;
  }
};

// The end (one past the NUL) of the text starting at from, when every byte before its NUL is
// printable and the NUL comes before limit.
std::optional<std::uint32_t> TextEnd(const ImageBytes& image, std::uint32_t from,
                                     std::uint32_t limit) {
  for (std::uint32_t i = from; i < limit; ++i) {
    const std::uint8_t b = image.At(i);
    if (b == 0) return i + 1;
    if (!Printable(b)) return std::nullopt;
  }
  return std::nullopt;
}

class Learner {
 public:
  Learner(ByteView base, const std::vector<ByteView>& changed, const SetupBlockPlace& block,
          const std::vector<KnownPlace>& known)
      : block_(block), known_(known) {
    images_.push_back({base, block.offset});
    for (ByteView c : changed) images_.push_back({c, block.offset});
    // The bytes a setting can lie in: the checksummed ones, within the 4 MiB a load reads.
    length_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(block.length, kImageBufferSize - std::uint64_t{block.offset}));
    length_ = std::max(length_, kSetupHeaderSize);
    Cover();
  }

  // The block and what differs in each image; its settings come one by one from Next.
  Learned Head() {
    Learned learned;
    learned.block = block_;
    differs_.assign(length_, false);
    for (std::size_t k = 1; k < images_.size(); ++k) {
      ImageDifference d;
      bool inRun = false;
      for (std::uint32_t i = 0; i < length_; ++i) {
        const bool here = i != kSetupChecksumOffset && images_[k].At(i) != images_[0].At(i);
        if (here) {
          ++d.blockBytes;
          differs_[i] = true;
          if (!inRun) ++d.runs;
        }
        inRun = here;
      }
      d.checksumBefore = images_[0].At(kSetupChecksumOffset);
      d.checksumAfter = images_[k].At(kSetupChecksumOffset);
      d.checksumDiffers = d.checksumBefore != d.checksumAfter;
      d.outside = DifferingOutside(images_[0].file, images_[k].file);
      learned.images.push_back(d);
    }
    return learned;
  }

  // The next setting by block offset, after Head; nothing after the last.
  std::optional<LearnedSetting> Next() {
    for (; next_ < length_; ++next_) {
      const std::uint32_t i = next_;
      if (!differs_[i] || i < covered_) continue;
      std::uint32_t end = i;
      while (end < length_ && differs_[end]) ++end;
      LearnedSetting s = Classify(i, end);
      // A field wider than its run takes in the runs that follow inside it.
      std::uint32_t runEnd = end;
      for (std::uint32_t j = end; j < s.offset + s.size && j < length_; ++j)
        if (differs_[j]) runEnd = j + 1;
      s.runOffset = i;
      s.runSize = runEnd - i;
      // Bytes before covered_ belong to a setting already learned.
      covered_ = std::max(runEnd, s.offset + s.size);
      Fill(s);
      ++next_;
      return s;
    }
    return std::nullopt;
  }

 private:
  std::uint64_t DifferingOutside(ByteView a, ByteView b) const {
    const std::uint64_t from = block_.offset, to = std::uint64_t{block_.offset} + length_;
    const std::uint64_t shared = std::min(a.size(), b.size());
    std::uint64_t n = std::max(a.size(), b.size()) - shared;
    for (std::uint64_t i = 0; i < shared; ++i)
      if ((i < from || i >= to) && a.data()[i] != b.data()[i]) ++n;
    return n;
  }

  LearnedSetting Classify(std::uint32_t start, std::uint32_t end) {
    LearnedSetting s;
    s.offset = start;
    s.size = end - start;
    if (auto part = HeaderPartOverlapped(start, end - start)) {
      s.header = part;
      return s;
    }
    // A run inside a described setting is that setting, as described.
    if (const KnownPlace* k = CoverAt(start); k && std::uint64_t{k->offset} + k->size >= end) {
      s.offset = k->offset;
      s.size = std::min<std::uint32_t>(k->size, length_ - k->offset);
      if (s.size == kNumberFieldSize)
        s.kind = LearnedKind::kNumber;
      else if (TextsFit(s.offset, s.offset + s.size))
        s.kind = LearnedKind::kText;
      return s;
    }
    const auto number = NumberAt(start, end);
    // An index below the first printable character cannot be the start of a text.
    bool small = number.has_value();
    if (number)
      for (const ImageBytes& im : images_) small = small && im.U32At(*number) < 0x20;
    if (small) return Number(s, *number);
    // One character in every image reads as well as an index of a long list (a ratio, a
    // year): the list is the likelier.
    if (TextField(s, start, end) && (!number || LongestText(s) > 1)) return s;
    if (number) return Number(s, *number);
    s.kind = LearnedKind::kRaw;
    s.offset = start;
    s.size = end - start;
    return s;
  }

  LearnedSetting Number(LearnedSetting s, std::uint32_t at) {
    s.kind = LearnedKind::kNumber;
    s.offset = at;
    s.size = kNumberFieldSize;
    return s;
  }

  // The run's start, when the 4 bytes there hold the whole run and a small number in every
  // image. An index no larger than kMaxIndex changes its low byte, which comes first; its other
  // bytes stay zero, so a run never starts inside one.
  std::optional<std::uint32_t> NumberAt(std::uint32_t start, std::uint32_t end) const {
    if (end - start > kNumberFieldSize || start < kSetupHeaderSize ||
        start + kNumberFieldSize > length_)
      return std::nullopt;
    for (const ImageBytes& im : images_)
      if (im.U32At(start) > kMaxIndex) return std::nullopt;
    return start;
  }

  std::uint32_t LongestText(const LearnedSetting& s) const {
    std::uint32_t longest = 0;
    for (const ImageBytes& im : images_)
      if (auto e = TextEnd(im, s.offset, s.offset + s.size))
        longest = std::max(longest, *e - s.offset - 1);
    return longest;
  }

  // Whether every image holds a printable text with its NUL in [from, to).
  bool TextsFit(std::uint32_t from, std::uint32_t to) const {
    for (const ImageBytes& im : images_)
      if (!TextEnd(im, from, to)) return false;
    return true;
  }

  bool TextField(LearnedSetting& s, std::uint32_t start, std::uint32_t end) const {
    // Back to the text's first character: past every byte printable in all images.
    // A text is no longer than the longest field guessed, and starts after a setting described
    // before it.
    std::uint32_t first = start;
    while (first > kSetupHeaderSize && start - first < kMaxGuessedText && !CoverAt(first - 1)) {
      bool printable = true;
      for (const ImageBytes& im : images_) printable = printable && Printable(im.At(first - 1));
      if (!printable) break;
      --first;
    }
    const std::uint32_t limit = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(length_, std::uint64_t{first} + kMaxGuessedText));
    std::uint32_t textEnd = 0;
    for (const ImageBytes& im : images_) {
      const auto e = TextEnd(im, first, limit);
      if (!e) return false;
      textEnd = std::max(textEnd, *e);
    }
    if (end > textEnd) return false;
    // The field ends at the next multiple of kTextStep from its start, as far as the bytes are
    // free (zero in every image, described by nothing) and the block lasts.
    const std::uint32_t want = first + std::min(kMaxGuessedText, (textEnd - first + kTextStep - 1) /
                                                                     kTextStep * kTextStep);
    std::uint32_t fieldEnd = textEnd;
    while (fieldEnd < want && fieldEnd < length_ && !CoverAt(fieldEnd)) {
      bool zero = true;
      for (const ImageBytes& im : images_) zero = zero && im.At(fieldEnd) == 0;
      if (!zero) break;
      ++fieldEnd;
    }
    s.kind = LearnedKind::kText;
    s.offset = first;
    s.size = fieldEnd - first;
    return true;
  }

  void Fill(LearnedSetting& s) const {
    for (const ImageBytes& im : images_) {
      Bytes b;
      for (std::uint32_t i = 0; i < s.size; ++i) b.push_back(im.At(s.offset + i));
      if (s.kind == LearnedKind::kNumber) s.numbers.push_back(im.U32At(s.offset));
      if (s.kind == LearnedKind::kText) {
        std::string text;
        for (std::uint8_t c : b) {
          if (c == 0) break;
          text.push_back(static_cast<char>(c));
        }
        s.texts.push_back(std::move(text));
      }
      s.bytes.push_back(std::move(b));
    }
    const KnownPlace* at = CoverAt(s.offset);
    if (at && std::uint64_t{s.offset} + s.size <= std::uint64_t{at->offset} + at->size) {
      s.name = at->name;
      s.shownName = at->shown;
      return;
    }
    for (std::uint32_t i = s.offset; i < s.offset + s.size && i < length_; ++i)
      if (const KnownPlace* k = CoverAt(i)) {
        s.overlaps = k->name;
        s.shownOverlaps = k->shown;
        return;
      }
  }

  // For each byte of the block, the described place over it that reaches furthest, if any: one
  // sweep over the places by offset, so that every question about a byte costs one look.
  void Cover() {
    cover_.assign(length_, -1);
    std::vector<std::size_t> order(known_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return known_[a].offset < known_[b].offset; });
    std::size_t next = 0;
    std::int64_t best = -1;
    std::uint64_t bestEnd = 0;
    for (std::uint32_t i = 0; i < length_; ++i) {
      for (; next < order.size() && known_[order[next]].offset <= i; ++next) {
        const KnownPlace& k = known_[order[next]];
        if (std::uint64_t{k.offset} + k.size > bestEnd) {
          bestEnd = std::uint64_t{k.offset} + k.size;
          best = static_cast<std::int64_t>(order[next]);
        }
      }
      if (best >= 0 && bestEnd > i) cover_[i] = static_cast<std::int32_t>(best);
    }
  }
  const KnownPlace* CoverAt(std::uint32_t i) const {
    return i < length_ && cover_[i] >= 0 ? &known_[static_cast<std::size_t>(cover_[i])] : nullptr;
  }

  SetupBlockPlace block_;
  const std::vector<KnownPlace>& known_;
  std::vector<ImageBytes> images_;
  std::uint32_t length_ = 0;
  std::vector<std::int32_t> cover_;  // index into known_, or -1
  std::vector<bool> differs_;        // each byte of the block: whether some image differs there
  std::uint32_t next_ = 0, covered_ = 0;
};

}  // namespace

struct SettingsLearner::Work : Learner {
  using Learner::Learner;
};

SettingsLearner::SettingsLearner(ByteView base, const std::vector<ByteView>& changed,
                                 const SetupBlockPlace& block, const std::vector<KnownPlace>& known)
    : work_(std::make_unique<Work>(base, changed, block, known)), head_(work_->Head()) {}

SettingsLearner::~SettingsLearner() = default;

std::optional<LearnedSetting> SettingsLearner::Next() { return work_->Next(); }

Learned LearnSettings(ByteView base, const std::vector<ByteView>& changed,
                      const SetupBlockPlace& block, const std::vector<KnownPlace>& known) {
  SettingsLearner learner(base, changed, block, known);
  Learned learned = learner.Head();
  while (auto s = learner.Next()) learned.settings.push_back(std::move(*s));
  return learned;
}

std::string_view LearnedKindName(LearnedKind kind) {
  switch (kind) {
    case LearnedKind::kNumber:
      return "a number";
    case LearnedKind::kText:
      return "a text";
    case LearnedKind::kRaw:
      break;
  }
  return "raw bytes";
}

}  // namespace zarn::tool

// ---------------------------------------------------------------------------------------------
// Adding a learned setting to a description's text.

namespace zarn::tool {
namespace {

constexpr std::int32_t kRowStep = 32;  // from one row of a page to the next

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

std::optional<std::pair<std::int32_t, std::int32_t>> AtOf(const toml::table& item) {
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

std::uint32_t LineCount(std::string_view text, std::size_t upTo) {
  return static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + upTo, '\n'));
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
  const std::string place =
      std::to_string(setting.size) + " bytes at block offset " + Hex(setting.offset);
  if (setting.kind == LearnedKind::kRaw)
    return fail(0, "the bytes that differ (" + place +
                       ") are neither a list's index nor a text; describe them by hand");
  if (auto part = HeaderPartOverlapped(setting.offset, setting.size))
    return fail(0, "the setting (" + place + ") lies over the setup block's " +
                       std::string(HeaderPartName(*part)) +
                       ", which no setting may be written over");
  if (std::uint64_t{setting.offset} + setting.size > blockLength)
    return fail(0, "the setting (" + place + ") lies outside the " + Hex(blockLength) +
                       " bytes the setup block's checksum covers");

  std::vector<Diagnostic> parseErrors;
  const auto parsed = ParseDescription(description, parseErrors);
  if (!parsed) {
    result.errors = parseErrors;
    return result;
  }
  for (const FieldDef& f : parsed->fields)
    if (f.hasPlace && std::uint64_t{f.offset} < std::uint64_t{setting.offset} + setting.size &&
        std::uint64_t{setting.offset} < std::uint64_t{f.offset} + f.size)
      return fail(f.line, "the setting (" + place + ") overlaps field \"" + f.name + "\" (" +
                              std::to_string(f.size) + " bytes at block offset " + Hex(f.offset) +
                              "), which the description already defines");

  std::vector<std::string> choices = item.choices;
  if (setting.kind == LearnedKind::kNumber) {
    const std::uint32_t most = *std::max_element(setting.numbers.begin(), setting.numbers.end());
    if (!choices.empty() && choices.size() <= most)
      return fail(0, "the images hold index " + std::to_string(most) + ", but " +
                         std::to_string(choices.size()) + " choices were given");
    if (choices.empty())
      for (std::uint32_t i = 0; i <= most; ++i) choices.push_back("#" + std::to_string(i));
  }

  // The raw TOML, for where things stand in the text.
  toml::table root;
  try {
    root = toml::parse(description);
  } catch (const toml::parse_error& e) {
    return fail(e.source().begin.line, std::string(e.description()));
  }
  std::string name = FieldNameOf(item.label);
  for (int n = 2;; ++n) {
    const std::string candidate = n == 2 ? name : name + "_" + std::to_string(n - 1);
    const bool taken = std::any_of(parsed->fields.begin(), parsed->fields.end(),
                                   [&](const FieldDef& f) { return f.name == candidate; });
    if (!taken) {
      name = candidate;
      break;
    }
  }

  // The items: after the last item of the page, or as a new page at the end.
  const toml::array* items = root.get_as<toml::array>("item");
  std::optional<std::size_t> pageAt, lastOfPage;
  if (items) {
    for (std::size_t i = 0; i < items->size(); ++i) {
      const toml::table* t = items->get(i)->as_table();
      if (!t) continue;
      if (const auto caption = t->get_as<std::string>("page")) {
        if (pageAt && !lastOfPage) lastOfPage = i - 1;
        if (!pageAt) {
          const auto stored = EncodeText(caption->get());
          const auto wanted = EncodeText(item.page);
          if (caption->get() == item.page ||
              (stored && wanted && ShownCaption(*stored) == ShownCaption(*wanted)))
            pageAt = i;
        }
      }
    }
    if (pageAt && !lastOfPage) lastOfPage = items->size() - 1;
  }
  std::pair<std::int32_t, std::int32_t> labelAt{0, kLabelDrop}, controlAt{kControlGap, 0};
  if (pageAt) {
    // Plain pairs with flags: GCC takes optional pairs filled in a loop for unset.
    bool hasLabel = false, hasControl = false;
    std::pair<std::int32_t, std::int32_t> lastLabel{0, 0}, lastControl{0, 0};
    for (std::size_t i = *pageAt; i <= *lastOfPage; ++i) {
      const toml::table& t = *items->get(i)->as_table();
      const auto at = AtOf(t);
      if (!at) continue;
      if (t.contains("label")) {
        hasLabel = true;
        lastLabel = *at;
      }
      if (t.contains("fixed_list") || t.contains("name_list") || t.contains("text")) {
        hasControl = true;
        lastControl = *at;
      }
    }
    // A new row under the lowest of the page's last label and last control, the label in the
    // column of labels and the control in the column of controls.
    std::int64_t rowTop = INT64_MIN;
    if (hasLabel) rowTop = std::int64_t{lastLabel.second} - kLabelDrop;
    if (hasControl) rowTop = std::max<std::int64_t>(rowTop, lastControl.second);
    if (hasLabel || hasControl) {
      auto clamped = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
      };
      const std::int64_t top = rowTop + kRowStep;
      const std::int64_t labelLeft =
          hasLabel ? lastLabel.first : std::int64_t{lastControl.first} - kControlGap;
      const std::int64_t controlLeft = hasControl ? lastControl.first : labelLeft + kControlGap;
      labelAt = {clamped(labelLeft), clamped(top + kLabelDrop)};
      controlAt = {clamped(controlLeft), clamped(top)};
    }
  }
  if (item.at) {
    // A place too near the edge of 32 bits for its control is refused by the command line; here
    // the control stops at the edge.
    labelAt = *item.at;
    controlAt = {static_cast<std::int32_t>(
                     std::min<std::int64_t>(std::int64_t{item.at->first} + kControlGap, INT32_MAX)),
                 static_cast<std::int32_t>(std::max<std::int64_t>(
                     std::int64_t{item.at->second} - kLabelDrop, INT32_MIN))};
  }
  auto atText = [](std::pair<std::int32_t, std::int32_t> p) {
    return "at = [" + std::to_string(p.first) + ", " + std::to_string(p.second) + "]\n";
  };
  std::string lines;
  if (!pageAt) lines += "\n[[item]]\npage = " + TomlQuoted(item.page) + "\n";
  lines += "\n[[item]]\nlabel = " + TomlQuoted(item.label) + "\n" + atText(labelAt);
  if (setting.kind == LearnedKind::kNumber) {
    lines += "[[item]]\nfixed_list = \"" + name + "\"\n" + atText(controlAt) + "texts = [";
    for (std::size_t i = 0; i < choices.size(); ++i)
      lines += (i ? ", " : "") + TomlQuoted(choices[i]);
    lines += "]\n";
  } else {
    lines += "[[item]]\ntext = \"" + name + "\"\n" + atText(controlAt);
  }
  const std::uint32_t itemsAfter =
      pageAt ? LastLineOf(*items->get(*lastOfPage)->as_table())
             : LineCount(description, description.size()) +
                   (description.empty() || description.back() == '\n' ? 0 : 1);

  // The field: after the last field of [fields], or in a [fields] table of its own before the
  // first item.
  const std::string fieldLine = name + " = { offset = " + Hex(setting.offset) +
                                ", size = " + std::to_string(setting.size) + " }\n";
  std::uint32_t fieldAfter = 0;
  std::string fieldLines = fieldLine;
  if (const toml::table* fields = root.get_as<toml::table>("fields")) {
    if (fields->is_inline())
      return fail(fields->source().begin.line,
                  "[fields] is written as an inline table; add the field to it by hand: " +
                      fieldLine.substr(0, fieldLine.size() - 1));
    fieldAfter = LastLineOf(*fields);
  } else if (items && !items->empty() && items->get(0)->is_table()) {
    fieldAfter = items->get(0)->as_table()->source().begin.line - 1;
    fieldLines = "[fields]\n" + fieldLine + "\n";
  } else {
    fieldAfter = itemsAfter;
    fieldLines = "\n[fields]\n" + fieldLine;
  }

  // The later place first, so that the earlier line number still holds; in the file's own
  // line ends.
  const std::string_view eol = LineEndOf(description);
  const std::string itemText = WithLineEnd(lines, eol), fieldText = WithLineEnd(fieldLines, eol);
  std::string text(description);
  if (itemsAfter >= fieldAfter) {
    text = InsertAfterLine(text, itemsAfter, itemText, eol);
    text = InsertAfterLine(text, fieldAfter, fieldText, eol);
  } else {
    text = InsertAfterLine(text, fieldAfter, fieldText, eol);
    text = InsertAfterLine(text, itemsAfter, itemText, eol);
  }

  // What was meant is what the text now says: the description reads back with the new field in
  // place and the items on the page.
  std::vector<Diagnostic> after;
  const auto check = ParseDescription(text, after);
  const bool fieldThere =
      check && std::any_of(check->fields.begin(), check->fields.end(), [&](const FieldDef& f) {
        return f.name == name && f.hasPlace && f.offset == setting.offset && f.size == setting.size;
      });
  if (!check || !fieldThere || check->items.size() != parsed->items.size() + 2 + (pageAt ? 0 : 1)) {
    result.errors = after;
    return fail(0, "the description is written in a way this tool cannot add to; add by hand: " +
                       fieldLine.substr(0, fieldLine.size() - 1) + " and" + lines);
  }
  result.text = std::move(text);
  result.field = name;
  // The label's own line: after a blank line and its [[item]] (and a new page's three lines).
  result.line = itemsAfter +
                (fieldAfter <= itemsAfter ? LineCount(fieldLines, fieldLines.size()) : 0) +
                (pageAt ? 3 : 6);
  return result;
}

}  // namespace zarn::tool
