// Arbitrary bytes as a session in the editor's window: an image loaded from a file, then edits,
// undos, redos, saves and writes by another program, in any order, each made through the call
// the window makes on the document (a list's choice, a text, the EEPROM, Apply Settings, revert,
// an edit of raw bytes, undo, redo, save). The board puts a tagged block before the setup block
// that fails its checksum and covers the setup block's first bytes, and an EEPROM place over
// that block's header, so that some edits would make a load take it; and controls over the
// setup block's header, and controls whose fields overlap.
//
// What must hold after every call:
//   - a refused call, or one that changed nothing, leaves the bytes and the history as they were;
//   - a done call that changed bytes is one new step, and no redo is left;
//   - undo and redo give exactly the bytes after the step before and after;
//   - the header's bytes are never written (a save writes the checksum byte);
//   - the bytes, their checksum fixed as a save fixes it, load as the same block;
//   - IsModified says whether the bytes differ from the file as loaded or last saved, the
//     checksum byte aside;
//   - the plan shows what a load of the bytes as they are would show;
//   - reverting every setting when only setting bytes differ leaves nothing modified;
//   - a save writes the bytes with the checksum fixed, and refuses when another program changed
//     the file, leaving that program's bytes.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "Builders.h"
#include "FuzzBoard.h"
#include "document/Document.h"
#include "document/ProfileApply.h"
#include "eeprom/Eeprom.h"
#include "image/ImageBuffer.h"
#include "image/SetupHeader.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "settings/SettingsFile.h"

using namespace zarn;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kImageSize = 0x1000;
constexpr std::uint32_t kBlockAt = 0x200;
constexpr std::uint32_t kBlockLength = 0x200;
constexpr std::uint32_t kBlockId = 0x5eed0042;
// The block that fails: it covers its own header, the setup block's header and the first
// kCovered bytes of the setup block.
constexpr std::uint32_t kOtherAt = 0x100;
constexpr std::uint32_t kCovered = 0x80;
// The EEPROM place: its marker and 256 bytes run over the other block's header.
constexpr std::uint32_t kEepromAt = 0x40;
// The settings lie past the header, from here on; the input's first bytes fill them.
constexpr std::uint32_t kBody = 0x20;
constexpr std::size_t kBodyBytes = 64;
constexpr std::uint32_t kChecksumAt = kBlockAt + kSetupChecksumOffset;
// Calls of one run: a longer session finds nothing that a few shorter ones do not.
constexpr int kMaxCalls = 256;

// The board's pages with their overlapping controls and the names at 0xA0, past the covered
// bytes; on Boot also a long text far along the block, and a page of controls over the header.
const SettingsFile& Settings() {
  static const SettingsFile settings = [] {
    test::SettingsBuilder b;
    b.Eeprom(kImageSize, kEepromAt, {0xEE, 0x11});
    fuzz::AddBoardPages(b, 0xA0, true);
    b.LabelledText("Far", b.Field(0x180, 0x60));
    b.Page("Header")
        .LabelledText("Length", b.Field(12, 8))
        .LabelledText("Checksum", b.Field(16, 8))
        .LabelledList("Id top", b.Field(20, 4), {"x", "y"})
        .LabelledText("Past the end", b.Field(kBlockLength - 8, 16));
    return fuzz::LoadedSettings(b);
  }();
  return settings;
}

// A file of this process's own on a memory file system: saves rename over it.
// Made at the start of each run and removed at its end.
const std::string& ImagePath() {
  static const std::string path = "/dev/shm/zarn-fuzz-undo-" + std::to_string(getpid()) + ".bin";
  return path;
}

void WriteWhole(const std::string& path, const Bytes& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  close(fd);
}

Bytes ReadWhole(const std::string& path) {
  Bytes bytes(kImageSize + 1);
  const int fd = open(path.c_str(), O_RDONLY);
  const ssize_t got = fd < 0 ? -1 : read(fd, bytes.data(), bytes.size());
  if (got < 0) std::abort();
  close(fd);
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

// The board's image with body in its settings, both blocks as described above.
Bytes BoardImage(const std::uint8_t* body, std::size_t size) {
  Bytes bytes = test::MakeImage(kImageSize, kBlockAt, kBlockId, kBlockLength);
  std::copy_n(body, std::min(size, kBodyBytes), bytes.begin() + kBlockAt + kBody);
  bytes[kEepromAt] = 0xEE;
  bytes[kEepromAt + 1] = 0x11;
  test::FixChecksum(bytes, kBlockAt);
  test::PutSetupBlock(bytes, kOtherAt, 0x0dec0de5, kBlockAt + kCovered - kOtherAt, false);
  return bytes;
}

using Span = std::span<const std::uint8_t>;

// The image's bytes as the document holds them now.
Span Now(const Document& doc) { return Span(doc.Image().Data(), kImageSize); }

bool Same(Span a, Span b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Equal but for the setup block's checksum byte.
bool SameButChecksum(Span a, Span b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), kChecksumAt) == 0 &&
         std::memcmp(a.data() + kChecksumAt + 1, b.data() + kChecksumAt + 1,
                     a.size() - kChecksumAt - 1) == 0;
}

// Whether the document's plan shows what a plan made afresh from its image shows.
bool PlanFollows(const Document& doc) {
  const PagePlan fresh = PlanPages(doc.Settings(), doc.Image());
  const PagePlan& plan = doc.Plan();
  for (std::size_t i = 0; i < fresh.controls.size(); ++i) {
    const PlannedControl &a = plan.controls[i], &f = fresh.controls[i];
    if (a.items != f.items || a.selection != f.selection || a.text != f.text ||
        a.editable != f.editable || a.maxLength != f.maxLength)
      return false;
  }
  return plan.controls.size() == fresh.controls.size();
}

// Whether a load of bytes, their checksum fixed, takes the setup block.
bool LoadsTheBlock(Span bytes) {
  static Bytes fixed;
  fixed.assign(bytes.begin(), bytes.end());
  test::FixChecksum(fixed, kBlockAt);
  const auto block = LocateSetupBlock(ByteView(fixed.data(), fixed.size()));
  return block && block->offset == kBlockAt && block->blockId == kBlockId;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SettingsFile& settings = Settings();
  static auto* docp = new Document;
  Document& doc = *docp;
  // What a watcher of the history sees: each move's bytes, made on a copy of the image, give the
  // image, so a view that follows them always shows what the image holds.
  static auto* seen = new ImageBuffer;
  [[maybe_unused]] static const std::size_t watch =
      doc.WatchHistory([](const Document::HistoryMove& move) {
        Check((move.patch == nullptr) == (move.kind == Document::HistoryMove::kReset));
        if (move.kind == Document::HistoryMove::kReset)
          *seen = docp->Image();
        else if (move.kind == Document::HistoryMove::kUndo)
          move.patch->Undo(*seen);
        else
          move.patch->Redo(*seen);
      });
  const std::size_t body = std::min(size, kBodyBytes);
  WriteWhole(ImagePath(), BoardImage(data, body));
  if (!doc.ReadImage(ImagePath()) || !doc.FindSetupBlock()) std::abort();
  doc.AdoptSettings(settings, "/dev/shm/zarn-fuzz-undo-settings.dat");
  Check(doc.Image().SetupBlockOffset() == static_cast<std::int32_t>(kBlockAt));
  const PagePlan& plan = doc.Plan();
  const std::size_t controls = plan.controls.size();
  // The names Apply Settings finds the settings by, one per control (empty for a label).
  static const std::vector<std::string> names = [&] {
    std::vector<std::string> out(plan.controls.size());
    const ExportedProfile all = ExportProfile(plan, settings, doc.Image(), "", "");
    std::size_t k = 0;
    for (std::size_t i = 0; i < plan.controls.size(); ++i)
      if (plan.controls[i].kind != ControlKind::kLabel) out[i] = all.profile.entries[k++].name;
    return out;
  }();
  // Every byte that a setting's field holds, but the header's: what a revert puts back.
  std::vector<bool> fieldByte(kImageSize, false);
  std::vector<std::size_t> every;
  for (std::size_t i = 0; i < controls; ++i) {
    every.push_back(i);
    const PlannedControl& c = plan.controls[i];
    if (c.kind == ControlKind::kLabel || !c.place || doc.WhyReadOnly(i)) continue;
    for (std::uint32_t k = 0; k < c.place->size; ++k) fieldByte[c.place->imageOffset + k] = true;
  }

  // The bytes after each step in effect or undone: states[done] is what the image holds.
  const Span loaded = Now(doc);
  std::vector<Bytes> states{Bytes(loaded.begin(), loaded.end())};
  std::size_t done = 0;
  Bytes saved = states[0];
  Bytes header(states[0].begin() + kBlockAt, states[0].begin() + kBlockAt + kSetupHeaderSize);
  bool otherWrote = false;  // another program changed the file since the last save
  int raws = 0, injects = 0, saves = 0, others = 0;

  // What a step call must leave: refused or unchanged, everything as it was; else one step.
  auto stepped = [&](const Outcome& outcome, const Bytes& before) {
    const Span now = Now(doc);
    if (!outcome || SameButChecksum(now, before)) {
      Check(Same(now, before) && doc.StepsDone() == done);
      return;
    }
    Check(doc.StepsDone() == done + 1 && !doc.CanRedo());
    Check(LoadsTheBlock(now));
    states.resize(++done);
    states.emplace_back(now.begin(), now.end());
  };

  std::size_t i = body;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  for (int calls = 0; i < size && calls < kMaxCalls; ++calls) {
    const std::uint8_t op = next();
    const std::size_t control = next() % controls;
    static Bytes before;
    before.assign(Now(doc).begin(), Now(doc).end());
    switch (op % 10) {
      case 0: {  // a list's choice
        const std::uint8_t pick = next();
        const std::uint32_t index = pick % 8 == 7 ? 0xFFFFFFFF : pick % 8;
        const Outcome stored = doc.StoreChoice(control, index, "choice");
        if (doc.WhyReadOnly(control)) Check(stored.refusal == Refusal::kHeader);
        stepped(stored, before);
        break;
      }
      case 1: {  // a text, in any bytes
        std::string text;
        for (std::uint8_t n = next() % 24; n > 0 && i < size; --n)
          text.push_back(static_cast<char>(next()));
        const Outcome stored = doc.StoreText(control, text, "text");
        if (doc.WhyReadOnly(control)) Check(stored.refusal == Refusal::kHeader);
        stepped(stored, before);
        break;
      }
      case 2:
        if (done > 0) {
          Check(doc.NextUndo() != nullptr && doc.Undo() != nullptr);
          --done;
        } else {
          Check(doc.Undo() == nullptr);
        }
        Check(doc.StepsDone() == done && SameButChecksum(Now(doc), states[done]));
        break;
      case 3:
        if (done + 1 < states.size()) {
          Check(doc.NextRedo() != nullptr && doc.Redo() != nullptr);
          ++done;
        } else {
          Check(doc.Redo() == nullptr);
        }
        Check(doc.StepsDone() == done && SameButChecksum(Now(doc), states[done]));
        break;
      case 4: {  // Inject EEProm: the copy in the image, some of its bytes changed
        if (injects++ >= 3) break;
        EepromBytes eeprom{};
        if (auto held = ExtractEeprom(doc.Image(), settings)) eeprom = *held;
        const std::uint8_t at = next();
        for (std::uint8_t n = next() % 28, k = 0; k < n && i < size; ++k)
          eeprom[static_cast<std::uint8_t>(at + k)] = next();
        stepped(doc.InjectEeprom(eeprom, "Inject EEProm"), before);
        break;
      }
      case 5: {  // revert some settings, or every one
        const std::uint8_t mask = next();
        std::vector<std::size_t> some;
        for (std::size_t k = 0; k < controls; ++k)
          if (mask == 0 || (mask >> (k % 8)) & 1) some.push_back(k);
        const bool onlySettings = [&] {
          for (std::uint32_t k = 0; k < kImageSize; ++k)
            if (k != kChecksumAt && before[k] != saved[k] && !fieldByte[k]) return false;
          return true;
        }();
        const Outcome reverted = doc.RevertSettings(mask == 0 ? every : some, "revert");
        stepped(reverted, before);
        if (mask == 0 && onlySettings) Check(reverted && !doc.IsModified());
        if (reverted && mask == 0)
          for (std::uint32_t k = 0; k < kImageSize; ++k)
            if (k != kChecksumAt) Check(Now(doc)[k] == (fieldByte[k] ? saved[k] : before[k]));
        break;
      }
      case 6: {  // Apply Settings of a profile of a few settings
        Profile profile;
        for (std::uint8_t n = next() % 4 + 1; n > 0; --n) {
          const std::size_t c = next() % controls;
          if (names[c].empty()) continue;
          const std::uint8_t kind = next();
          std::string value;
          const PlannedControl& pc = plan.controls[c];
          if (kind % 3 == 0 && !pc.items.empty()) {
            value = std::string(pc.items[next() % pc.items.size()]);
          } else if (kind % 3 == 1) {
            value = "#" + std::to_string(next() % 5);
          } else {
            for (std::uint8_t m = next() % 16; m > 0 && i < size; --m)
              value.push_back(static_cast<char>(next()));
          }
          profile.entries.push_back({names[c], value, 0});
        }
        bool changed = false;
        const ProfileReport report = ApplyProfile(doc, profile, "Apply Settings", true, &changed);
        Check(report.results.size() == profile.entries.size());
        if (report.refused) Check(Same(Now(doc), before) && doc.StepsDone() == done);
        stepped(Outcome{}, before);
        Check(changed == !SameButChecksum(Now(doc), before));
        break;
      }
      case 7: {  // an edit of raw bytes anywhere, header included, as a tool makes
        if (raws++ >= 1) break;
        const std::uint32_t at = (std::uint32_t{next()} << 8 | next()) % (kImageSize - 8);
        const std::uint8_t value = next();
        bool overHeader = false;
        for (std::uint32_t k = std::max(at, kBlockAt);
             k < std::min(at + 8, kBlockAt + kSetupHeaderSize); ++k)
          overHeader |= before[k] != value;
        Document::Step step = doc.Begin("raw");
        Outcome edited =
            step.Raw([&](ImageBuffer& im) { std::memset(im.Bytes().data() + at, value, 8); });
        Check(edited.refusal == (overHeader ? Refusal::kHeader : Refusal::kNone));
        if (edited) edited = step.Commit();
        stepped(edited, before);
        break;
      }
      case 8: {  // Save BIOS, or Save BIOS over the other program's change when asked
        if (saves++ >= 2) break;
        const bool overwrite = control % 4 == 0;
        const Bytes onDisk = ReadWhole(ImagePath());
        if (control % 4 == 1) {  // Save BIOS As onto the settings file in use
          Check(doc.SaveAs(doc.SettingsPath()).refusal == Refusal::kOutputIsInput);
          Check(access(doc.SettingsPath().c_str(), F_OK) != 0 && Same(Now(doc), before));
          break;
        }
        const Outcome written = doc.Save(overwrite);
        Check(SameButChecksum(Now(doc), before));
        if (otherWrote && !overwrite) {
          Check(written.refusal == Refusal::kChangedOnDisk && ReadWhole(ImagePath()) == onDisk);
          break;
        }
        Check(bool(written));
        Bytes fixed = before;
        test::FixChecksum(fixed, kBlockAt);
        Check(ReadWhole(ImagePath()) == fixed && Same(Now(doc), fixed) && LoadsTheBlock(fixed));
        saved = fixed;
        header.assign(fixed.begin() + kBlockAt, fixed.begin() + kBlockAt + kSetupHeaderSize);
        otherWrote = false;
        break;
      }
      default: {  // another program writes the file: in place, or a new file renamed over it
        if (others++ >= 2) break;
        Bytes other = ReadWhole(ImagePath());
        other[(std::uint32_t{next()} << 4 | control) % kImageSize] ^=
            static_cast<std::uint8_t>(next() | 1);
        if (op & 0x10) {
          const int fd = open(ImagePath().c_str(), O_WRONLY);
          if (fd < 0 ||
              pwrite(fd, other.data(), other.size(), 0) != static_cast<ssize_t>(other.size()))
            std::abort();
          close(fd);
        } else {
          const std::string fresh = ImagePath() + ".new";
          WriteWhole(fresh, other);
          if (rename(fresh.c_str(), ImagePath().c_str()) != 0) std::abort();
        }
        // Flipped back by a second write, the file holds what was saved again.
        otherWrote = other != saved;
        Check(doc.ChangedOnDisk() == otherWrote && Same(Now(doc), before));
        break;
      }
    }
    // After every call.
    const Span now = Now(doc);
    Check(std::equal(header.begin(), header.end(), now.begin() + kBlockAt));
    Check(doc.IsModified() == !SameButChecksum(now, saved));
    Check(PlanFollows(doc));
    Check(SameButChecksum(now, Span(seen->Data(), kImageSize)));
    Check(doc.StepsDone() == done && doc.CanUndo() == (done > 0) &&
          doc.CanRedo() == (done + 1 < states.size()));
  }
  // Undo of everything gives the bytes as loaded; redo of everything, those after the last step.
  while (doc.Undo() != nullptr) {
  }
  Check(SameButChecksum(Now(doc), states.front()));
  while (doc.Redo() != nullptr) {
  }
  Check(SameButChecksum(Now(doc), states.back()));
  unlink(ImagePath().c_str());
  return 0;
}
