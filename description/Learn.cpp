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
      end = TextSplit(i, end);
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

  // Where a run that starts with bytes 0xFF (erased flash, a list's 0xFFFFFFFF) and goes on
  // into a text is cut, so that the text is learned apart from them: a text never starts on
  // 0xFF. The run's end otherwise.
  std::uint32_t TextSplit(std::uint32_t start, std::uint32_t end) const {
    if (CoverAt(start)) return end;
    std::uint32_t p = start;
    while (p < end && AnyErased(p)) ++p;
    LearnedSetting text;
    return p > start && p < end && TextField(text, p, end) ? p : end;
  }

  bool AnyErased(std::uint32_t i) const {
    return std::any_of(images_.begin(), images_.end(),
                       [&](const ImageBytes& im) { return im.At(i) == 0xFF; });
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
    // Back to the text's first character: past every byte printable in all images. A text
    // starts after a NUL, a byte 0xFF (never on one: ÿ is printable, but erased flash and a
    // list's 0xFFFFFFFF are far likelier than a text that starts with it), a number's bytes
    // (whose last is 0x00 or 0xFF) or a setting described before it, and is no longer than the
    // longest field guessed.
    std::uint32_t first = start;
    while (first > kSetupHeaderSize && start - first < kMaxGuessedText && !CoverAt(first - 1) &&
           !AnyErased(first - 1)) {
      bool printable = true;
      for (const ImageBytes& im : images_) printable = printable && Printable(im.At(first - 1));
      if (!printable) break;
      --first;
    }
    if (AnyErased(first)) return false;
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
