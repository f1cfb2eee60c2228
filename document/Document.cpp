// The document and its one write rule.
// SPDX-License-Identifier: MIT
#include "document/Document.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "image/Fields.h"
#include "image/Hex.h"
#include "image/SetupHeader.h"
#include "settings/Defaults.h"
#include "settings/ListedText.h"
#include "settings/SettingValue.h"
#include "settings/Text1252.h"

namespace zarn {

namespace {

// Why a text field takes no input, in a few words.
std::string WhyNotEditable(const PlannedControl& c, const ImageBuffer& image) {
  // The tests run in the same order as those in TakesText, so the reason names the first one that
  // failed. The kind is not tested: CheckType has already turned away controls that are not text
  // fields.
  if (!c.place) return "its field cannot be reached in this image";
  if (c.place->IsNumber()) return "its field holds a number, not a text";
  if (c.place->size == 0) return "its field has no bytes";
  (void)image;
  return "it holds a text longer than the editor edits";
}

// Whether a text field takes a text now: a field of its own bytes whose text is short enough to
// be edited (a longer one is shown, never replaced).
bool TakesText(const PlannedControl& c, const ImageBuffer& image) {
  if (c.kind != ControlKind::kText || !c.place || c.place->IsNumber() || c.place->size == 0)
    return false;
  const auto text = TextAt(image, *c.place);
  return text && text->size() <= kMaxEditLength;
}

// Why size bytes at imageOffset may not be written: they lie over the loaded block's header.
std::optional<std::string> HeaderRefusal(const ImageBuffer& image, std::uint64_t imageOffset,
                                         std::uint64_t size, std::string_view what) {
  // An empty result means the range may be written. With no block loaded there is no header to
  // keep, so no range is refused.
  if (!image.HasSetupBlock()) return std::nullopt;
  const auto block = static_cast<std::uint64_t>(image.SetupBlockOffset());
  // A place that starts before the block covers the header when it reaches into it.
  std::uint64_t from = imageOffset, count = size;
  // The range is cut to the part from the block on, because HeaderPartOverlapped takes offsets
  // relative to the block. With the block at 0x1000, 4 bytes at 0xFFE become 2 bytes at block
  // offset 0, while 2 bytes at 0xFFE end right at the block and pass.
  if (from < block) {
    if (from + size <= block) return std::nullopt;
    count = from + size - block;
    from = block;
  }
  auto part = HeaderPartOverlapped(from - block, count);
  if (!part) return std::nullopt;
  // The reported offset is clamped through std::min: a place that starts before the block is shown
  // at block offset 0, where the plain unsigned difference would wrap to a huge number.
  return std::string(what) + " (block offset " +
         std::to_string(imageOffset - std::min(imageOffset, block)) + ", " + std::to_string(size) +
         (size == 1 ? " byte" : " bytes") + ") lies over the setup block's " +
         std::string(HeaderPartName(*part)) + "; the header is never written";
}

// Whether image, its checksum byte fixed as a save fixes it, loads the block at offset first.
// The checksum byte in memory stays as it was.
bool LoadsBlockAt(ImageBuffer& image, std::uint32_t offset) {
  // A reference into the image, so that the byte can be put back after FixSetupChecksum has
  // rewritten it for the test.
  std::uint8_t& checksum = image.Bytes()[offset + kSetupChecksumOffset];
  const std::uint8_t kept = checksum;
  image.FixSetupChecksum();
  const std::optional<SetupBlockPlace> first = image.FirstGoodBlock();
  checksum = kept;
  // Finding some good block is not enough: a load takes the first one, so another block that
  // passes earlier in the image makes the answer false.
  return first && first->offset == offset;
}

}  // namespace

Document::Document() = default;
Document::~Document() = default;

// Any failed read returns before the history and the settings are touched, so those outlive it. A
// successful read starts the document over: no steps, no settings, and the bytes just read as the
// saved state.
FileStatus Document::ReadImage(const std::string& path) {
  const FileStatus read = image_.ReadImage(path);
  // A name with no file behind it becomes the save target: there is nothing on disk to keep.
  if (read.kind == FileStatus::kMissing) {
    identity_.reset();
    ForgetBytesAsRead(false);
  }
  if (!read) return read;
  steps_.clear();
  done_ = 0;
  wroteBeforeBlock_ = false;
  ForgetBytesAsRead(true);
  DropSettings();
  MarkSaved(image_.ReadIdentity());
  // The watchers are told last, when the image, the history and the saved state already agree with
  // each other.
  Moved(HistoryMove::kReset);
  return read;
}

// Each stage needs the one before it: the image gives the block, the block gives the id, and the
// id picks the settings file from the folders. The first stage that fails sets the kind and ends
// the opening, but the image itself stays loaded when only a later stage failed.
OpenOutcome Document::Open(const std::string& path, const std::vector<SettingsFolder>& folders) {
  using Kind = OpenOutcome::Kind;
  OpenOutcome out;
  out.status = ReadImage(path);
  if (!out.status) {
    out.kind = Kind::kUnreadable;
    return out;
  }
  // ReadImage dropped the settings: every outcome from here on but loaded leaves none.
  if (!FindSetupBlock()) {
    out.kind = Kind::kNoBlock;
    return out;
  }
  out.blockId = image_.BlockId();
  out.lookup = FindSettingsFile(folders, out.blockId);
  if (!out.lookup.found) {
    out.kind = Kind::kNoSettingsFile;
    return out;
  }
  // A loaded file returns from inside the switch. The two failures break out to the shared tail,
  // which reports the read status and drops the settings.
  switch (settings_.ReadSettingsFile(out.lookup.Path())) {
    case SettingsResult::kLoaded:
      SettingsLoaded(out.lookup.Path());
      out.kind = Kind::kLoaded;
      return out;
    case SettingsResult::kMissing:
      out.kind = Kind::kSettingsUnreadable;
      break;
    case SettingsResult::kCorrupt:
      out.kind = Kind::kCorruptSettings;
      out.problem = settings_.Problem();
      break;
  }
  // The status, like the problem text above, is taken before DropSettings clears the object it
  // comes from.
  out.status = settings_.ReadStatus();
  DropSettings();
  return out;
}

// Works on the caller's image and settings alone and touches nothing of the open document, so a
// failure here costs the user nothing. What it has filled can then go to Adopt or
// AdoptKeepingSteps. A null imageBytes means the image is left as it is and no block id is
// reported.
OpenOutcome Document::Prepare(const ByteView* imageBytes, std::vector<std::uint8_t> settingsBytes,
                              ImageBuffer& image, SettingsFile& settings) {
  OpenOutcome out;
  if (imageBytes != nullptr) {
    image.LoadBytes(*imageBytes);
    if (!image.FindSetupBlock()) {
      out.kind = OpenOutcome::Kind::kNoBlock;
      return out;
    }
    out.blockId = image.BlockId();
  }
  if (settings.Load(std::move(settingsBytes)) != SettingsResult::kLoaded) {
    out.kind = OpenOutcome::Kind::kCorruptSettings;
    out.problem = settings.Problem();
  }
  return out;
}

// The order matters: MarkSaved copies from image_, and SettingsLoaded plans the pages from both
// settings_ and image_, so each must already be in place. Since the bytes are not taken as read
// from a file here, WriteBackup makes no backup for them.
void Document::Adopt(ImageBuffer image, SettingsFile settings, std::string settingsPath) {
  image_ = std::move(image);
  ForgetBytesAsRead(false);
  steps_.clear();
  done_ = 0;
  wroteBeforeBlock_ = false;
  MarkSaved(IdentityOf(image_.ImagePath()));
  settings_ = std::move(settings);
  SettingsLoaded(std::move(settingsPath));
  Moved(HistoryMove::kReset);
}

// The steps are first worked out on copies by Rebase, and the document changes only once that has
// succeeded. The image and the settings come by reference, so after a refusal the caller still
// holds both unmoved.
Outcome Document::AdoptKeepingSteps(ImageBuffer& image, SettingsFile& settings,
                                    std::string settingsPath) {
  if (steps_.empty()) {
    Adopt(std::move(image), std::move(settings), std::move(settingsPath));
    return {};
  }
  std::vector<BytePatch> rebased;
  ImageBuffer edited;
  if (auto why = Rebase(image, rebased, edited))
    return Outcome::Refused(Refusal::kOtherBlock, *why);
  // The new image is the state as loaded; the edits stand on it as steps.
  image_ = std::move(image);
  ForgetBytesAsRead(false);
  // Called between the two assignments to image_ on purpose: the saved copy must hold the new
  // image without the edits. Marked after the edited image is in place, the edits would count as
  // already saved and IsModified would miss them.
  MarkSaved(IdentityOf(image_.ImagePath()));
  image_ = std::move(edited);
  const auto block = static_cast<std::uint64_t>(image_.SetupBlockOffset());
  wroteBeforeBlock_ = false;
  // All steps are looked at, undone ones too, because Redo can bring their writes before the block
  // back without passing through Push, where the flag is otherwise set.
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    steps_[i].patch = std::move(rebased[i]);
    wroteBeforeBlock_ = wroteBeforeBlock_ || steps_[i].patch.Touches(0, block);
  }
  // The recorded checksum change belongs to the bytes of the replaced image, so it is emptied.
  checksumFixed_ = BytePatch();
  settings_ = std::move(settings);
  SettingsLoaded(std::move(settingsPath));
  Moved(HistoryMove::kReset);
  return {};
}

// Replays the whole history on a copy of next and gives each step a new patch whose old bytes are
// those of the new image. Returns the reason when the steps cannot be carried over. On success,
// done is next with the first done_ steps applied, which is the same place in the history as
// before.
std::optional<std::string> Document::Rebase(const ImageBuffer& next,
                                            std::vector<BytePatch>& rebased,
                                            ImageBuffer& done) const {
  if (!image_.HasSetupBlock() || !next.HasSetupBlock())
    return std::string("there is no setup block to keep them in");
  const auto at = static_cast<std::uint32_t>(image_.SetupBlockOffset());
  const auto nextAt = static_cast<std::uint32_t>(next.SetupBlockOffset());
  // Patches hold offsets from the start of the image, so a block at another place would leave the
  // steps writing to the wrong bytes.
  if (nextAt != at)
    return "its setup block is at " + PaddedHex(nextAt) + ", not at " + PaddedHex(at);
  const auto header = [](const ImageBuffer& image, std::uint32_t offset) {
    // A header field that cannot be read counts as 0, so two images that both lack it compare as
    // equal.
    return image.View().U32(offset).value_or(0);
  };
  const std::uint32_t length = header(image_, at + kSetupLengthOffset),
                      nextLength = header(next, at + kSetupLengthOffset);
  if (nextLength != length)
    return "its setup block is " + Hex(nextLength) + " bytes long, not " + Hex(length);
  const std::uint32_t id = header(image_, at + kSetupBlockIdOffset),
                      nextId = header(next, at + kSetupBlockIdOffset);
  if (nextId != id)
    return "its setup block's id is " + PaddedHex(nextId) + ", not " + PaddedHex(id);

  // The image each step was made on, from the start of the history on.
  ImageBuffer was = image_;
  // Newest first, since a later step may have written over an earlier one's bytes: with done_ at
  // 3, the steps at 2, 1 and 0 are taken back. Steps from done_ on are not in the image and need
  // no undoing.
  for (std::size_t i = done_; i-- > 0;) steps_[i].patch.Undo(was);
  done = next;
  rebased.clear();
  rebased.reserve(steps_.size());
  for (const HistoryStep& step : steps_) {
    // The bytes a step gives again: its own, widened to the whole of each field they lie in, so
    // that a field keeps the value it showed rather than a mix with the new image's bytes.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (const BytePatch::Run& run : step.patch.Runs()) {
      // A run of one byte at 0x102 inside a field at 0x100 to 0x104 grows to the whole 0x100 to
      // 0x104. The ends are exclusive and held in 64 bits, so the sum cannot wrap.
      std::uint64_t from = run.offset, to = run.offset + std::uint64_t{run.after.size()};
      // Fields are compared with the run as the step wrote it, not with the range as it grows.
      // Otherwise a field pulled in by widening could pull in its overlapping neighbour, although
      // the step wrote to none of the neighbour's bytes.
      const std::uint64_t runEnd = to;
      for (const PlannedControl& c : plan_.controls) {
        if (c.kind == ControlKind::kLabel || !c.place || c.place->size == 0) continue;
        const std::uint64_t a = c.place->imageOffset, b = a + c.place->size;
        // Fields apart from the run are passed over, and so are fields that lie over the header:
        // widening to one of those would bring header bytes into the patch.
        if (a >= runEnd || run.offset >= b || HeaderRefusal(image_, a, c.place->size, "")) continue;
        from = std::min(from, a);
        to = std::max(to, b);
      }
      ranges.emplace_back(from, to);
    }
    // Sorting by start lets one pass join ranges that overlap or meet, so that no byte enters the
    // patch twice. For example, 0x10 to 0x14 and 0x12 to 0x18 become 0x10 to 0x18, while 0x20 to
    // 0x21 stays apart.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    for (const auto& r : ranges) {
      if (!merged.empty() && r.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, r.second);
      else
        merged.push_back(r);
    }
    // From here on, was holds the old image after this step and supplies the new bytes, while done
    // still holds the new image before it and supplies the old ones.
    step.patch.Redo(was);
    BytePatch patch;
    for (const auto& [from, to] : merged) {
      // Tested before the bytes are read, so that a step made on a larger image is refused instead
      // of reaching past the end of this one.
      if (to > next.ImageSize())
        return "\"" + step.name + "\" writes past its end (" + Hex(next.ImageSize()) + " bytes)";
      const auto offset = static_cast<std::uint32_t>(from);
      patch.Add(
          offset,
          std::span<const std::uint8_t>(done.Data() + offset, static_cast<std::size_t>(to - from)),
          was.Data() + offset);
    }
    // The runs themselves could cover header bytes even though the widening leaves header fields
    // out, so the finished patch is tested as well.
    if (patch.Touches(at, kSetupHeaderSize))
      return "\"" + step.name + "\" would change its setup block's header";
    // Applied at once, because the next step takes its old bytes from done and must find this
    // step's bytes there.
    patch.Redo(done);
    // Bytes before the block can make an earlier block pass as good, so only a step that wrote
    // there needs the search. It runs after each such step, undone ones included, because Undo and
    // Redo can stop at any of them.
    if (patch.Touches(0, at) && !LoadsBlockAt(done, at))
      return "after \"" + step.name + "\" a load would take another block than the one at " +
             PaddedHex(at);
    rebased.push_back(std::move(patch));
  }
  // The loop above applied every step, including the undone ones. These are taken back from the
  // end: with 5 steps and done_ at 3, those at 4 and 3 are undone.
  for (std::size_t i = steps_.size(); i-- > done_;) rebased[i].Undo(done);
  return std::nullopt;
}

// Gives the image away and leaves the document without history or settings. The watchers are told
// while image_ still holds the bytes, since the move comes last.
ImageBuffer Document::Release() {
  ForgetBytesAsRead(false);
  DropSettings();
  steps_.clear();
  done_ = 0;
  Moved(HistoryMove::kReset);
  return std::move(image_);
}

// The bytes as they stand become the new starting point, so earlier writes before the block no
// longer force the full search in WhyNotLoading. The saved copy is searched too, because Revert
// and ChangesSinceSaved need a block in it.
bool Document::FindSetupBlock() {
  const bool found = image_.FindSetupBlock();
  wroteBeforeBlock_ = false;
  if (saved_) saved_->FindSetupBlock();
  return found;
}

// Expects settings_ and image_ to be in place, because the plan is made from both. The plan of the
// saved state was made with the former settings and is dropped; SavedPlan makes it again when
// asked.
void Document::SettingsLoaded(std::string settingsPath) {
  settingsPath_ = std::move(settingsPath);
  plan_ = PlanPages(settings_, image_);
  savedPlan_.reset();
}

void Document::AdoptSettings(SettingsFile settings, std::string settingsPath) {
  settings_ = std::move(settings);
  SettingsLoaded(std::move(settingsPath));
}

// With the plan empty, no control index is valid any more, so CheckSetting refuses every one until
// settings are loaded again.
void Document::DropSettings() {
  plan_ = {};
  savedPlan_.reset();
  settings_.Clear();
  settingsPath_.clear();
}

// Answers only for the header. A label, an unknown index or a field with no place gives no reason
// here; the other checks report those in their own words.
std::optional<std::string> Document::WhyReadOnly(std::size_t control) const {
  if (control >= plan_.controls.size()) return std::nullopt;
  const PlannedControl& c = plan_.controls[control];
  if (c.kind == ControlKind::kLabel || !c.place) return std::nullopt;
  return HeaderRefusal(image_, c.place->imageOffset, c.place->size, "its field");
}

// --- Steps ------------------------------------------------------------------------------------

Document::Step::Step(Document& doc, std::string name) : doc_(&doc), name_(std::move(name)) {}

Document::Step::Step(Step&& other) noexcept
    : doc_(other.doc_),
      name_(std::move(other.name_)),
      open_(other.open_),
      anywhere_(other.anywhere_),
      from_(other.from_),
      before_(std::move(other.before_)),
      ledger_(std::move(other.ledger_)) {
  // The step moved from must count as closed, or its destructor would put the old bytes back under
  // the step that now owns them.
  other.open_ = false;
}

Document::Step::~Step() {
  // A step dropped without Commit leaves no trace. StoreChoice and its siblings rely on this when
  // they return early after a refused edit.
  if (open_) Cancel();
}

Document::Step Document::Begin(std::string name) {
  // A step edits image_ in place, so the original bytes must be set aside before the first one can
  // write.
  KeepBytesAsRead();
  return Step(*this, std::move(name));
}

// Must be called before the bytes are written, since it takes the old bytes from the image itself.
// It keeps one unbroken range: covering 4 bytes at 0x20 and then 4 at 0x10 leaves 0x10 to 0x24,
// the gap included. That works only as long as every write in the step is covered first.
void Document::Step::Cover(std::uint32_t offset, std::uint32_t size) {
  const std::uint8_t* image = doc_->image_.Data();
  const std::uint64_t end = std::uint64_t{offset} + size;
  if (before_.empty()) {
    from_ = offset;
    before_.assign(image + offset, image + end);
    return;
  }
  const std::uint64_t haveEnd = from_ + std::uint64_t{before_.size()};
  // Bytes outside the range are still as the step found them.
  if (end > haveEnd) before_.insert(before_.end(), image + haveEnd, image + end);
  if (offset < from_) {
    before_.insert(before_.begin(), image + offset, image + from_);
    from_ = offset;
  }
}

// Compares contents, not whether anything was written: a value set and then set back counts as no
// change.
bool Document::Step::Changed() const {
  return !before_.empty() &&
         std::memcmp(before_.data(), doc_->image_.Data() + from_, before_.size()) != 0;
}

Outcome Document::Step::Writable(std::size_t control) const {
  if (!open_) return Outcome::Refused(Refusal::kNotASetting, "a label, not a setting");
  return doc_->CheckSetting(control);
}

// The test the other checks start from. A setting whose field has no place passes it, so callers
// that need a place must test for that themselves.
Outcome Document::CheckSetting(std::size_t control) const {
  if (control >= plan_.controls.size() || plan_.controls[control].kind == ControlKind::kLabel)
    return Outcome::Refused(Refusal::kNotASetting, "a label, not a setting");
  if (auto why = WhyReadOnly(control)) return Outcome::Refused(Refusal::kHeader, *why);
  return {};
}

// When this succeeds, the control has a place that holds a number; Choose reads the place without
// testing it again.
Outcome Document::CheckChoose(std::size_t control) const {
  if (Outcome ok = CheckSetting(control); !ok) return ok;
  const PlannedControl& c = plan_.controls[control];
  if (c.kind != ControlKind::kFixedList && c.kind != ControlKind::kNameList)
    return Outcome::Refused(Refusal::kNotASetting, "a text field, not a list");
  if (!c.place || !c.place->IsNumber())
    return Outcome::Refused(Refusal::kNoNumberField,
                            "the list's selection field is not a 4-byte number in this image; "
                            "a choice cannot be stored");
  return {};
}

// The image is a parameter because whether a field takes a text depends on the text it holds
// there. The encoded text is handed out through stored only on success; a null stored asks for the
// verdict alone.
Outcome Document::CheckType(std::size_t control, std::string_view utf8, const ImageBuffer& image,
                            std::string* stored) const {
  if (Outcome ok = CheckSetting(control); !ok) return ok;
  const PlannedControl& c = plan_.controls[control];
  if (c.kind != ControlKind::kText)
    return Outcome::Refused(Refusal::kNotASetting, "a list, not a text field");
  if (!TakesText(c, image))
    return Outcome::Refused(Refusal::kNotEditable,
                            "the text cannot be set: " + WhyNotEditable(c, image));
  if (auto why = WhyUnstorable(utf8))
    return Outcome::Refused(Refusal::kUnstorable, "the text " + *why);
  // Can be dereferenced because WhyUnstorable has just found nothing against the text. Lengths are
  // counted after encoding, so an accented letter that takes two bytes in UTF-8 counts as one.
  std::string text = *EncodeText(utf8);
  // One byte of the field is held back from the text, so a field of 16 bytes takes 15 characters.
  // TakesText has refused fields of size 0, so the subtraction cannot wrap.
  const std::uint32_t room = c.place->size - 1;
  if (text.size() > room)
    return Outcome::Refused(Refusal::kTooLong, "the text has " + std::to_string(text.size()) +
                                                   " characters; the field holds at most " +
                                                   std::to_string(room));
  if (stored) *stored = std::move(text);
  return {};
}

bool Document::Keeps(std::size_t control) const {
  if (!CheckSetting(control)) return false;
  const std::optional<FieldPlace> place = plan_.controls[control].place;
  return place && place->size != 0;
}

// Success promises that the default and the place both exist and that the default fits the field.
// Reset and ChangesFromDefaults copy place.size bytes from the default on the strength of it.
Outcome Document::CheckReset(std::size_t control) const {
  if (Outcome ok = CheckSetting(control); !ok) return ok;
  const PlannedControl& c = plan_.controls[control];
  if (!c.defaultValue)
    return Outcome::Refused(Refusal::kNoDefault, "the settings file gives it no default");
  if (!c.place)
    return Outcome::Refused(Refusal::kNoDefault,
                            "its field cannot be reached in this image; its default cannot be "
                            "stored");
  if (auto why = WhyDefaultDoesNotFit(c.place->size, *c.defaultValue))
    return Outcome::Refused(Refusal::kNoDefault, "its default does not fit: " + *why);
  return {};
}

Outcome Document::Step::Choose(std::size_t control, std::uint32_t index) {
  if (!open_) return Outcome::Refused(Refusal::kNotASetting, "a label, not a setting");
  if (Outcome ok = doc_->CheckChoose(control); !ok) return ok;
  const PlannedControl& c = doc_->plan_.controls[control];
  const FieldPlace place = *c.place;
  // The old bytes are saved twice for different ends: Cover keeps them to undo the step, and prior
  // keeps the value just before this choice for the ledger, which may already be a value from
  // earlier in the same step.
  Cover(place.imageOffset, place.size);
  std::uint8_t prior[kNumberFieldSize];
  std::memcpy(prior, doc_->image_.Data() + place.imageOffset, place.size);
  SetField(doc_->image_, doc_->settings_.Data(), c.field, index);
  ledger_.Note(control, place.imageOffset, place.imageOffset + place.size, prior,
               doc_->image_.Data() + place.imageOffset);
  return {};
}

Outcome Document::Step::Type(std::size_t control, std::string_view utf8) {
  // The text is judged against the image as the step has left it so far, so an earlier edit in the
  // same step counts.
  if (!open_) return Outcome::Refused(Refusal::kNotASetting, "a label, not a setting");
  std::string stored;
  if (Outcome ok = doc_->CheckType(control, utf8, doc_->image_, &stored); !ok) return ok;
  const PlannedControl& c = doc_->plan_.controls[control];
  const FieldPlace place = *c.place;
  Cover(place.imageOffset, place.size);
  const std::uint8_t* at = doc_->image_.Data() + place.imageOffset;
  // A copy is needed because at points into the image: after StoreText, the same pointer reads the
  // new bytes.
  const std::vector<std::uint8_t> prior(at, at + place.size);
  zarn::StoreText(doc_->image_, doc_->settings_.Data(), c.field, stored);
  ledger_.Note(control, place.imageOffset, place.imageOffset + place.size, prior.data(), at);
  return {};
}

// Enters the field in the ledger with its present bytes as both old and new value. Nothing is
// written, but the control's value now stands beside the others in the step when Judge looks for
// conflicts.
void Document::Step::Keep(std::size_t control) {
  if (!open_ || !doc_->Keeps(control)) return;
  const FieldPlace place = *doc_->plan_.controls[control].place;
  Cover(place.imageOffset, place.size);
  const std::uint8_t* at = doc_->image_.Data() + place.imageOffset;
  ledger_.Note(control, place.imageOffset, place.imageOffset + place.size, at, at);
}

Outcome Document::Step::Inject(const EepromBytes& eeprom) {
  if (!open_) return Outcome::Refused(Refusal::kNoEeprom, "the step is over");
  const ImageBuffer& image = doc_->image_;
  if (!EepromState(doc_->settings_, image).inject)
    return Outcome::Refused(Refusal::kNoEeprom,
                            "this BIOS file holds no EEPROM place that the "
                            "settings file names");
  const EepromDescriptor d = doc_->settings_.Eeprom();
  // The place holds the marker followed by the EEPROM bytes, and the header test and Cover must
  // both span the two together.
  const std::uint64_t size = std::uint64_t{d.marker.size()} + kEepromSize;
  if (auto why = HeaderRefusal(image, d.offset, size, "the EEPROM place"))
    return Outcome::Refused(Refusal::kHeader, *why);
  Cover(d.offset, static_cast<std::uint32_t>(size));
  zarn::InjectEeprom(doc_->image_, doc_->settings_, eeprom);
  // The place comes from the settings file as an image offset and may lie outside the setup block,
  // so Judge must search for the first good block in full.
  anywhere_ = true;
  return {};
}

Outcome Document::Step::Revert(const std::vector<std::size_t>& controls) {
  // With no saved block or no settings there is nothing to go back to; the step stays unchanged
  // and Commit then adds nothing to the history.
  if (!open_ || !doc_->saved_ || !doc_->saved_->HasSetupBlock() || !doc_->HasSettings()) return {};
  return Take(controls, *doc_->saved_, doc_->SavedPlan());
}

// Expects bytes to point at place.size bytes or more. Reset has that from CheckReset, and Take
// compares the sizes of both fields first.
void Document::Step::Put(std::size_t control, const FieldPlace& place, const std::uint8_t* bytes) {
  Cover(place.imageOffset, place.size);
  std::uint8_t* at = doc_->image_.Bytes().data() + place.imageOffset;
  const std::vector<std::uint8_t> prior(at, at + place.size);
  std::memcpy(at, bytes, place.size);
  ledger_.Note(control, place.imageOffset, place.imageOffset + place.size, prior.data(), at);
}

Outcome Document::Step::Reset(const std::vector<std::size_t>& controls) {
  if (!open_) return Outcome::Refused(Refusal::kNotASetting, "the step is over");
  for (std::size_t i : controls) {
    if (Outcome can = doc_->CheckReset(i); !can) {
      // A single control that cannot be reset gives its reason. In a larger selection such
      // controls are skipped: of three, one without a default, the other two are still reset.
      if (controls.size() == 1) return can;
      continue;
    }
    const PlannedControl& c = doc_->plan_.controls[i];
    Put(i, *c.place, c.defaultValue->data());
  }
  return {};
}

Outcome Document::Step::Take(const std::vector<std::size_t>& controls, const ImageBuffer& was,
                             const PagePlan& saved) {
  if (!open_ || !doc_->HasSettings()) return {};
  // The same control index and field reference are used on both images below, which only makes
  // sense when the two can be compared at all.
  if (auto why = WhyNotComparable(doc_->image_, was))
    return Outcome::Refused(Refusal::kOtherBlock, *why);
  const PagePlan& now = doc_->plan_;
  // A field's bytes as was holds them, so that its setting shows what it shows there.
  auto putBack = [&](std::size_t control, const std::optional<FieldPlace>& from,
                     const std::optional<FieldPlace>& to) {
    // A field that cannot be reached on one side, or has another size there, is left as it is;
    // copying it would cut the value or run past the field.
    if (!from || !to || from->size != to->size) return;
    Put(control, *to, was.Data() + from->imageOffset);
  };
  for (std::size_t i : controls) {
    if (i >= saved.controls.size() || i >= now.controls.size() || !Writable(i)) continue;
    const PlannedControl& then = saved.controls[i];
    putBack(i, then.place, now.controls[i].place);
    // A name list showed the name its choice named: that name comes back too.
    if (then.kind == ControlKind::kNameList && then.selection &&
        *then.selection < then.nameFields.size()) {
      const std::uint32_t ref = then.nameFields[*then.selection];
      const auto from = ResolveField(was, doc_->settings_.Data(), ref);
      const auto to = ResolveField(doc_->image_, doc_->settings_.Data(), ref);
      // The name field is not the control's own place, so the Writable test above has not covered
      // it and the header must be ruled out here.
      if (to && HeaderRefusal(doc_->image_, to->imageOffset, to->size, "")) continue;
      putBack(i, from, to);
    }
  }
  return {};
}

Outcome Document::Step::Raw(const std::function<void(ImageBuffer&)>& edit) {
  if (!open_) return {};
  ImageBuffer& image = doc_->image_;
  // The edit may write anywhere, so the whole buffer is kept. This also sets from_ to 0, which
  // lets before_ be indexed by image offset below.
  Cover(0, kImageBufferSize);
  anywhere_ = true;
  edit(image);
  if (image.HasSetupBlock()) {
    const auto block = static_cast<std::uint32_t>(image.SetupBlockOffset());
    if (std::memcmp(before_.data() + block, image.Data() + block,
                    std::min(kSetupHeaderSize, kImageBufferSize - block)) != 0) {
      // Takes back the whole step, including edits made before this call, and closes it.
      Cancel();
      return Outcome::Refused(Refusal::kHeader,
                              "the edit changes the setup block's header; the header is never "
                              "written");
    }
  }
  return {};
}

// Restoring the bytes is enough: a step does not touch the plan, which is refreshed only when Push
// takes the step in. A second call finds the step closed and does nothing.
void Document::Step::Cancel() {
  if (!open_) return;
  open_ = false;
  if (!before_.empty())
    std::memcpy(doc_->image_.Bytes().data() + from_, before_.data(), before_.size());
}

// Gives the verdict without closing the step or changing it, so it can be asked before Commit.
// Conflicts come first and are refused even where the bytes end up as they were; only the first
// pair is named.
Outcome Document::Step::Judge() {
  if (!open_) return {};
  const PagePlan& plan = doc_->plan_;
  if (!ledger_.Conflicts().empty()) {
    const auto [a, b] = ledger_.Conflicts().front();
    return Outcome::Refused(Refusal::kConflict,
                            "\"" + OneLine(SettingName(plan, a)) + "\" and \"" +
                                OneLine(SettingName(plan, b)) +
                                "\" share bytes of the image and were given different values");
  }
  if (!Changed()) return {};
  if (auto why = doc_->WhyNotLoading(anywhere_))
    return Outcome::Refused(Refusal::kOtherBlock, *why);
  return {};
}

Outcome Document::Step::Commit() {
  if (!open_) return {};
  if (Outcome ok = Judge(); !ok) {
    Cancel();
    return ok;
  }
  if (!Changed()) {
    // The bytes already equal the old ones, so this only closes the step. No empty entry reaches
    // the history, and steps that were undone stay available to Redo.
    Cancel();
    return {};
  }
  // Closed before the push, so that the destructor does not take back the bytes that now belong to
  // the history.
  open_ = false;
  BytePatch patch = BytePatch::Between(from_, before_, doc_->image_.Data() + from_);
  doc_->Push(std::move(name_), std::move(patch));
  return {};
}

std::optional<std::string> Document::WhyNotLoading(bool anywhere) {
  if (!image_.HasSetupBlock()) return std::nullopt;
  const auto offset = static_cast<std::uint32_t>(image_.SetupBlockOffset());
  // Judged on the bytes as a save writes them; the checksum byte in memory stays as it was.
  std::uint8_t& checksum = image_.Bytes()[offset + kSetupChecksumOffset];
  const std::uint8_t kept = checksum;
  image_.FixSetupChecksum();
  // The full search is made when this step may have written anywhere, or when an earlier one wrote
  // before the block. Otherwise only fields were edited, and the search meant for that case is
  // used.
  const std::optional<SetupBlockPlace> first = anywhere || wroteBeforeBlock_
                                                   ? image_.FirstGoodBlock()
                                                   : image_.FirstGoodBlockAfterFieldEdits();
  checksum = kept;
  // A load takes the first good block: the header must still pass, and no block before it may
  // pass now over changed bytes.
  if (first && first->offset == offset && first->blockId == image_.BlockId()) return std::nullopt;
  // With the setup block at 0x8000 and a tagged block at 0x2000 that passes with the new bytes, a
  // load would stop at 0x2000. If no such earlier block is found, the loaded block no longer
  // passes as itself, which the last message reports.
  if (first && first->offset < offset)
    return "the image would no longer load with these settings: the new bytes make the tagged "
           "block at " +
           PaddedHex(first->offset) +
           " pass its checksum test, and a load would take it before the setup block at " +
           PaddedHex(offset);
  return "the image would no longer load with these settings: the new bytes overwrite the "
         "setup block's header";
}

Outcome Document::StoreChoice(std::size_t control, std::uint32_t index, std::string name) {
  // The pattern the calls below share: begin a step, make the edit, commit. A refused edit returns
  // with the step still open, and its destructor puts the bytes back.
  Step step = Begin(std::move(name));
  if (Outcome done = step.Choose(control, index); !done) return done;
  return step.Commit();
}

Outcome Document::StoreText(std::size_t control, std::string_view utf8, std::string name) {
  Step step = Begin(std::move(name));
  if (Outcome done = step.Type(control, utf8); !done) return done;
  return step.Commit();
}

Outcome Document::InjectEeprom(const EepromBytes& eeprom, std::string name) {
  Step step = Begin(std::move(name));
  if (Outcome done = step.Inject(eeprom); !done) return done;
  return step.Commit();
}

Outcome Document::RevertSettings(const std::vector<std::size_t>& controls, std::string name) {
  Step step = Begin(std::move(name));
  step.Revert(controls);
  return step.Commit();
}

Outcome Document::TakeSettings(const std::vector<std::size_t>& controls, const ImageBuffer& other,
                               const PagePlan& otherPlan, std::string name) {
  Step step = Begin(std::move(name));
  if (Outcome taken = step.Take(controls, other, otherPlan); !taken) return taken;
  return step.Commit();
}

Outcome Document::ResetToDefaults(const std::vector<std::size_t>& controls, std::string name) {
  Step step = Begin(std::move(name));
  if (Outcome reset = step.Reset(controls); !reset) return reset;
  return step.Commit();
}

// --- History ----------------------------------------------------------------------------------

void Document::Push(std::string name, BytePatch patch) {
  if (patch.Empty()) return;
  const std::int32_t block = image_.SetupBlockOffset();
  // The flag stays set even if the step is undone later, since Redo can bring the bytes back. A
  // block at offset 0 has nothing before it.
  if (block > 0 && patch.Touches(0, static_cast<std::uint64_t>(block))) wroteBeforeBlock_ = true;
  // A new step ends the undone ones: with 5 steps and done_ at 3, the last two are dropped and the
  // new one becomes the fourth. The bytes are already in the image, so the patch is only recorded,
  // not applied.
  steps_.resize(done_);
  steps_.push_back({std::move(name), std::move(patch)});
  done_ = steps_.size();
  // The plan is refreshed before the watchers are told, so that they read the new values. Undo and
  // Redo keep the same order.
  FollowBytes(steps_.back().patch);
  Moved(HistoryMove::kStep, &steps_.back().patch);
}

std::size_t Document::WatchHistory(HistoryWatcher watcher) {
  // Numbers only count up, so one that was given back with Unwatch is not handed to a later
  // watcher.
  watchers_.emplace_back(++lastWatch_, std::move(watcher));
  return lastWatch_;
}

void Document::Unwatch(std::size_t watch) {
  std::erase_if(watchers_, [watch](const auto& w) { return w.first == watch; });
}

void Document::Moved(HistoryMove::Kind kind, const BytePatch* patch) {
  // A copy: a watcher may stop watching, or add another, while it is told.
  const auto watchers = watchers_;
  // Because the list was copied, a watcher removed during this round is still called in it, and
  // one added is first called at the next move.
  for (const auto& [watch, watcher] : watchers) watcher({kind, patch});
}

const BytePatch* Document::Undo() {
  if (!CanUndo()) return nullptr;
  // done_ counts the applied steps, so the last applied one is at done_ - 1: from 3, Undo takes
  // the step at 2 and leaves done_ at 2, where Redo finds it again. The returned pointer leads
  // into steps_ and holds only until the history is changed by a new step or cleared.
  const BytePatch& patch = steps_[--done_].patch;
  patch.Undo(image_);
  FollowBytes(patch);
  Moved(HistoryMove::kUndo, &patch);
  return &patch;
}

const BytePatch* Document::Redo() {
  if (!CanRedo()) return nullptr;
  const BytePatch& patch = steps_[done_++].patch;
  patch.Redo(image_);
  FollowBytes(patch);
  Moved(HistoryMove::kRedo, &patch);
  return &patch;
}

void Document::FollowBytes(const BytePatch& changed) {
  for (PlannedControl& c : plan_.controls) {
    if (c.kind == ControlKind::kLabel) continue;
    // Only controls whose bytes were touched are planned again. A name list also shows texts from
    // other fields, so when its own field is untouched, its name fields are tried until one is
    // found that was.
    bool touched = c.place && changed.Touches(c.place->imageOffset, c.place->size);
    for (std::size_t k = 0; !touched && c.kind == ControlKind::kNameList && k < c.nameFields.size();
         ++k) {
      const auto place = ResolveField(image_, settings_.Data(), c.nameFields[k]);
      touched = place && changed.Touches(place->imageOffset, place->size);
    }
    if (touched) PlanValues(c, settings_, image_);
  }
}

void Document::FixChecksum() {
  KeepBytesAsRead();
  // The change is recorded here and not in steps_, so Undo does not stop at it and the watchers
  // are not told of it. The former record is emptied even if no block is loaded.
  checksumFixed_ = BytePatch();
  if (!image_.HasSetupBlock()) return;
  const auto at = static_cast<std::uint32_t>(image_.SetupBlockOffset()) + kSetupChecksumOffset;
  checksumFixed_ =
      BytePatch::Record(image_, at, 1, [](ImageBuffer& image) { image.FixSetupChecksum(); });
  FollowBytes(checksumFixed_);
}

// --- Saved state ------------------------------------------------------------------------------

void Document::MarkSaved(std::optional<FileIdentity> identity) {
  identity_ = identity;
  // ChangedOnDisk compares this time with the file's own to tell whether the identity alone can be
  // relied on.
  identityTakenAt_ = static_cast<std::int64_t>(std::time(nullptr));
  savedSize_ = image_.ImageSize();
  savedPlan_.reset();
  // Without a kept copy, only the size and the identity describe the saved state; Revert and
  // ChangesSinceSaved then have nothing to compare with.
  if (!keepSaved_) return;
  if (!saved_) saved_ = std::make_unique<ImageBuffer>();
  std::memcpy(saved_->Bytes().data(), image_.Data(), kImageBufferSize);
  // Found in the copy itself: a load copies the bytes before it looks for the block.
  saved_->FindSetupBlock();
}

bool Document::IsModified() const {
  const ByteView now = image_.Loaded();
  if (now.size() != savedSize_) return true;
  // With no copy to compare, the applied steps are the only measure.
  if (!saved_) return done_ > 0;
  // The checksum byte is written afresh by every save: with all other bytes as saved, a save
  // would write the file as it is, whatever the byte holds now.
  const std::size_t checksum =
      image_.HasSetupBlock() && saved_->SetupBlockOffset() == image_.SetupBlockOffset()
          ? static_cast<std::size_t>(image_.SetupBlockOffset()) + kSetupChecksumOffset
          : now.size();
  const std::uint8_t* saved = saved_->Data();
  auto differ = [&](std::size_t from, std::size_t to) {
    return to > from && std::memcmp(now.data() + from, saved + from, to - from) != 0;
  };
  // The image is compared in two parts around that byte: with 0x100 bytes and the checksum at
  // 0x40, these are 0 to 0x40 and 0x41 to 0x100. When nothing is left out, the second part is
  // empty and the first covers everything.
  const std::size_t split = std::min(checksum, now.size());
  return differ(0, split) || differ(std::min(split + 1, now.size()), now.size());
}

// Needs saved_ to be set, which the callers test. The plan is made on first use and kept until the
// settings or the saved state change, so the returned reference should not be held across either.
const PagePlan& Document::SavedPlan() {
  if (!savedPlan_) savedPlan_ = PlanPages(settings_, *saved_);
  return *savedPlan_;
}

std::optional<ImageChanges> Document::ChangesSinceSaved() {
  if (!HasSettings() || !saved_ || !saved_->HasSetupBlock()) return std::nullopt;
  const PagePlan now = PlanPages(settings_, image_);
  // The saved side is limited to savedSize_, because MarkSaved copies the full buffer, which can
  // be longer than the image.
  return CompareImages(settings_, {SavedPlan(), *saved_, ByteView(saved_->Data(), savedSize_)},
                       {now, image_, image_.Loaded()});
}

std::optional<ImageChanges> Document::ChangesFromDefaults() {
  if (!HasSettings()) return std::nullopt;
  // A copy of the present image in which each setting with a usable default is set to it. The
  // others keep their present value and so show no difference of their own.
  ImageBuffer defaults = image_;
  for (std::size_t i = 0; i < plan_.controls.size(); ++i) {
    if (!CheckReset(i)) continue;
    const PlannedControl& c = plan_.controls[i];
    std::memcpy(defaults.Bytes().data() + c.place->imageOffset, c.defaultValue->data(),
                c.place->size);
  }
  const PagePlan now = PlanPages(settings_, image_);
  const PagePlan then = PlanPages(settings_, defaults);
  auto changes =
      CompareImages(settings_, {then, defaults, defaults.Loaded()}, {now, image_, image_.Loaded()});
  // A setting without a default of its own may show another value too (a name list whose names
  // have defaults): it is not one that differs from its default.
  if (changes)
    std::erase_if(changes->changes, [&](const SettingChange& c) { return !CheckReset(c.control); });
  return changes;
}

// --- Files ------------------------------------------------------------------------------------

void Document::AddInput(std::string path, std::string what) {
  // Paths are compared as written, and the first description given for a path is the one
  // CheckOutput will quote.
  for (const Input& input : inputs_)
    if (input.path == path) return;
  inputs_.push_back({std::move(path), std::move(what)});
}

// allowImage lifts only the test against the open image; the settings file and the other inputs
// are still refused. SaveAs uses it, since writing over the open image is an ordinary save.
Outcome Document::CheckOutput(const std::string& path, bool allowImage) const {
  const bool image = !image_.ImagePath().empty() && SameFile(path, image_.ImagePath());
  if (image && !allowImage)
    return Outcome::Refused(Refusal::kOutputIsInput,
                            "it is the open BIOS file; it would be replaced");
  if (!settingsPath_.empty() && SameFile(path, settingsPath_))
    return Outcome::Refused(Refusal::kOutputIsInput,
                            "it is the settings file in use; it would be replaced");
  for (const Input& input : inputs_)
    if (SameFile(path, input.path))
      return Outcome::Refused(Refusal::kOutputIsInput,
                              "it is " + input.what + "; it would be replaced");
  return {};
}

// The same rule for output redirected by the shell, where there is no path to compare. Here the
// open image has no exception.
Outcome Document::CheckStandardOutput() const {
  if (!image_.ImagePath().empty() && StandardOutputIsFile(image_.ImagePath()))
    return Outcome::Refused(Refusal::kOutputIsInput,
                            "it is the open BIOS file; it would be written into");
  if (!settingsPath_.empty() && StandardOutputIsFile(settingsPath_))
    return Outcome::Refused(Refusal::kOutputIsInput,
                            "it is the settings file in use; it would be written into");
  for (const Input& input : inputs_)
    if (StandardOutputIsFile(input.path))
      return Outcome::Refused(Refusal::kOutputIsInput,
                              "it is " + input.what + "; it would be written into");
  return {};
}

bool Document::ChangedOnDisk() const {
  const std::optional<FileIdentity> now = IdentityOf(image_.ImagePath());
  // Gone, the file holds nothing of another program's that a save could lose.
  if (!now) return false;
  // The same identity settles it, unless the file was modified so shortly before it was
  // taken that a write in place since then may have kept its time: file times advance by a
  // coarse tick (and come from another clock on a network share). The bytes then tell, where a
  // copy of them is kept.
  constexpr std::int64_t kUnsureSeconds = 2;
  const bool same = now == identity_;
  // With a file modified at second 100, an identity taken at 103 settles it, since 102 is less
  // than 103. Taken at 101 it does not, and the bytes are compared below.
  if (same &&
      (!identity_ || !saved_ || identity_->modifiedSeconds + kUnsureSeconds < identityTakenAt_))
    return false;
  // Touched, but with the same bytes (a copy over it, a backup tool): nothing was lost.
  if (!identity_ || !saved_ || now->size != identity_->size) return true;
  if (now->size != savedSize_) return !same;  // the bytes past the buffer are not kept
  const FileBytes onDisk = ReadRegularFile(image_.ImagePath(), kImageBufferSize);
  // A file that cannot be read, or that has another length by the time it is read, counts as
  // changed: in doubt the save is refused.
  return !onDisk.status || onDisk.bytes.size() != savedSize_ ||
         std::memcmp(onDisk.bytes.data(), saved_->Data(), savedSize_) != 0;
}

// Called whenever the document gets another image. Only bytes read from a file are worth a backup,
// so fromFile decides whether WriteBackup does anything later, and the backup counts as not yet
// dealt with.
void Document::ForgetBytesAsRead(bool fromFile) {
  asRead_.clear();
  asRead_.shrink_to_fit();
  asReadKept_ = false;
  readFromFile_ = fromFile;
  backupSettled_ = false;
}

void Document::KeepBytesAsRead() {
  // The copy is put off until something is about to write, so an image that is only viewed costs
  // no second buffer. Only the first call copies; a later one would take edited bytes for the
  // original.
  if (!readFromFile_ || asReadKept_) return;
  const ByteView read = image_.Loaded();
  asRead_.assign(read.data(), read.data() + read.size());
  asReadKept_ = true;
}

namespace {

// The last part of a path: the backup is named beside the image, so its name says where it is.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(
#ifdef _WIN32
      "/\\"
#else
      "/"
#endif
  );
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Outcome Document::WriteBackup() {
  lastBackup_ = {};
  // One backup is enough for each image read: after the first save, the file on disk is no longer
  // the original.
  if (!keepBackups_ || !readFromFile_ || backupSettled_) return {};
  KeepBytesAsRead();
  const std::string path = BackupPathOf(image_.ImagePath());
  SaveGuard guard;
  // A backup that already exists must not be replaced, as it may hold an older original. Finding
  // one counts as settled, and it is noted as kept.
  guard.createOnly = true;
  // The bytes kept before the first edit are joined by the tail of the image, which lies past the
  // edited buffer, so the backup is the whole file.
  const FileStatus written = WriteFileAtomically(path, {asRead_, image_.Tail()}, guard);
  if (written.kind == FileStatus::kExists) {
    backupSettled_ = true;
    lastBackup_ = {BackupNote::kKeptExisting, path};
    return {};
  }
  // Ends the save before the image file is touched. backupSettled_ stays false, so the next save
  // tries again.
  if (!written)
    return {Refusal::kNoBackup,
            "the backup of the original, " + FileNameOf(path) + ", cannot be written (" +
                written.Message() + "); not saved",
            written};
  backupSettled_ = true;
  lastBackup_ = {BackupNote::kWritten, path};
  return {};
}

Outcome Document::Save(bool overwrite) {
  const Outcome changed = Outcome::Refused(
      Refusal::kChangedOnDisk, "changed by another program since it was read; not saved");
  lastBackup_ = {};
  // Asked before the backup is made, so that a save refused here writes no file at all. With
  // overwrite set, neither this question nor the one under the lock is asked.
  if (!overwrite && ChangedOnDisk()) return changed;
  // Before the first replacement: once the file is replaced, the original is nowhere else.
  if (Outcome backup = WriteBackup(); !backup) return backup;
  FixChecksum();
  // Asked again under the save's lock: another writer may have saved since the question above.
  FileIdentity written;
  SaveGuard guard;
  guard.saved = &written;
  if (!overwrite) guard.mayReplace = [this] { return !ChangedOnDisk(); };
  if (const FileStatus saved = image_.SaveBios(image_.ImagePath(), guard); !saved) {
    if (saved.kind == FileStatus::kChangedMeanwhile) return changed;
    return {Refusal::kFileError, saved.Message(), saved};
  }
  // The identity filled in by the save becomes the one to compare with, so the program's own write
  // is not taken for another's. The steps are kept, and Undo can still go back past the save.
  MarkSaved(written);
  return {};
}

Outcome Document::SaveAs(const std::string& path, bool overwrite) {
  if (Outcome ok = CheckOutput(path, true); !ok) return ok;
  // Writing to the open image under any spelling of its path must go through Save, which brings
  // the backup and the test for changes by others.
  if (!image_.ImagePath().empty() && SameFile(path, image_.ImagePath())) return Save(overwrite);
  lastBackup_ = {};
  FixChecksum();
  // The copy gets no MarkSaved: the document still belongs to its own image, and unsaved edits
  // stay unsaved with respect to that file. The checksum byte fixed above does not count, since
  // IsModified leaves it out.
  if (const FileStatus saved = image_.SaveBios(path); !saved)
    return {Refusal::kFileError, saved.Message(), saved};
  return {};
}

std::array<std::span<const std::uint8_t>, 2> Document::BytesToSave() {
  // Fixed first, so that the bytes handed out are those a save would write. The spans own nothing
  // and should be used before the image changes again.
  FixChecksum();
  return image_.BytesToSave();
}

}  // namespace zarn
