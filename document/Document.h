// One open image as everything that writes into it sees it: the image, its settings file and
// page plan, the file as loaded or last saved, the history of edits, and every operation that
// writes (a list's choice, a text, the EEPROM, a profile, revert, undo, save). Each write goes
// through one rule, so the window, set, apply, eeprom-inject and image refuse the same things:
//   - no byte of the setup block's header (tag, length, checksum byte, block id);
//   - no image whose next load, its checksum fixed as a save fixes it, takes another block;
//   - no two overlapping controls given different values in one step;
//   - no output that is one of the inputs (the image's file, the settings file in use, and any
//     other file the document was told it is shown from, such as a preview's description),
//     standard output included;
//   - no save over a file that another program changed since it was read or saved.
// No Qt here.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/WriteLedger.h"
#include "eeprom/Eeprom.h"
#include "image/BytePatch.h"
#include "image/FileIo.h"
#include "image/ImageBuffer.h"
#include "settings/Changes.h"
#include "settings/PagePlan.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFolders.h"

namespace zarn {

// Why a write or a save was not done.
enum class Refusal {
  kNone,
  kNotASetting,    // no such control, or a label
  kNoNumberField,  // a list whose selection field is not a 4-byte number in this image
  kNotEditable,    // a text field that takes no text in this image
  kUnstorable,     // a character that a single-byte text cannot hold, or not UTF-8
  kTooLong,        // more characters than the field holds
  kHeader,         // the field or place lies over the setup block's header
  kOtherBlock,     // a load of the image would take another block than the one loaded
  kConflict,       // two overlapping controls given different values in one step
  kNoDefault,      // the settings file gives the control no default, or one that does not fit
  kNoEeprom,       // the image has no EEPROM place the settings file names
  kOutputIsInput,  // the output is the open image's file, the settings file in use or an input
  kChangedOnDisk,  // another program changed or replaced the file since it was read or saved
  kNoBackup,       // the first save over the file could not keep the original beside it
  kFileError,      // the file layer failed: status says why
};

struct Outcome {
  Refusal refusal = Refusal::kNone;
  std::string why;    // in a few words for a message; empty when done
  FileStatus status;  // kFileError: what the file layer said
  explicit operator bool() const { return refusal == Refusal::kNone; }
  static Outcome Refused(Refusal refusal, std::string why) { return {refusal, std::move(why), {}}; }
};

// What opening an image came to, with all a message about it needs. The window and the
// command line each say it in their own words; nobody learns it from a message's text.
struct OpenOutcome {
  enum class Kind {
    kLoaded,
    kUnreadable,          // the image's file cannot be read: status (kMissing: nothing there)
    kNoBlock,             // no setup block with a good checksum
    kNoSettingsFile,      // no settings folder holds the block's file: lookup says where
    kSettingsUnreadable,  // the file found, or a folder that may hold it, cannot be read: status
    kCorruptSettings,     // the settings file cannot be walked: problem (and status when it is
                          // too large to be read)
  };
  Kind kind = Kind::kLoaded;
  FileStatus status;
  std::uint32_t blockId = 0;  // from kNoSettingsFile on
  SettingsLookup lookup;      // from kNoSettingsFile on: every path looked for, and the one taken
  std::optional<SettingsProblem> problem;
  explicit operator bool() const { return kind == Kind::kLoaded; }
  // The settings file taken, or empty when none was found.
  std::string SettingsPath() const { return lookup.Path(); }
};

// What a save did about the copy of the original that the first save over an image file keeps
// beside it.
struct BackupNote {
  enum Kind {
    kNone,          // none wanted, or kept by an earlier save
    kWritten,       // written now
    kKeptExisting,  // a file of that name was there already and was left alone
  };
  Kind kind = kNone;
  std::string path;
};

// One step of the history: the bytes it changed and the name it is undone by.
struct HistoryStep {
  std::string name;
  BytePatch patch;
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // --- Loading -----------------------------------------------------------------------------
  // Opens the image at path: reads it (see ReadImage), takes its first good setup block and
  // reads the block's settings file from the first of folders that holds it (see
  // FindSettingsFile), then plans the pages. A file that cannot be read changes nothing (but a
  // missing one still becomes the image's path); past the read, the history is gone, and an
  // outcome other than loaded leaves no settings.
  OpenOutcome Open(const std::string& path, const std::vector<SettingsFolder>& folders);
  // Makes an image and settings that are in memory ready for Adopt, as Open would take them
  // from files: the image's setup block found (when an image is given) and the settings
  // walked. kNoBlock or kCorruptSettings (with its problem) when they cannot be shown; loaded
  // otherwise. The document itself does not change.
  static OpenOutcome Prepare(const ByteView* imageBytes, std::vector<std::uint8_t> settingsBytes,
                             ImageBuffer& image, SettingsFile& settings);
  // Reads the file at path as the image (see ImageBuffer::ReadImage). On success the history is
  // empty, the settings are dropped, and the file as read is the saved state; on failure
  // nothing changes (but a missing file still becomes the image's path).
  FileStatus ReadImage(const std::string& path);
  // Takes the first good setup block of the image read; whether there is one.
  bool FindSetupBlock();
  // Takes settings for the image in memory, its edits and history kept: the pages are planned
  // against the image. settingsPath: the file they were read from, or empty.
  void AdoptSettings(SettingsFile settings, std::string settingsPath = {});
  // No settings (a missing or corrupt file): nothing can be edited.
  void DropSettings();
  // Keeps no copy of the file as loaded (the command line, which never asks for the changes
  // since saved): set before ReadImage.
  void KeepNoSavedCopy() { keepSaved_ = false; }

  const ImageBuffer& Image() const { return image_; }
  const SettingsFile& Settings() const { return settings_; }
  const std::string& SettingsPath() const { return settingsPath_; }
  bool HasSettings() const { return settings_.IsLoaded() && image_.HasSetupBlock(); }
  // The plan of the pages. Its records, places and fields are those of the load; the values it
  // shows (selections, name lists' names, texts and whether they take edits) follow every step,
  // undo and redo, and the checksum byte a save writes. Within a step, before it is committed,
  // they are those before the step.
  const PagePlan& Plan() const { return plan_; }

  // Why the control cannot be edited whatever the value (its field lies over the header), or
  // nothing.
  std::optional<std::string> WhyReadOnly(std::size_t control) const;

  // The checks a step makes before it writes, made on image: the document's own, or a copy of
  // it in the state the writes before would leave it in (what a step would find). Nothing when
  // the write may be made. CheckType gives the text as it would be stored.
  Outcome CheckChoose(std::size_t control) const;
  Outcome CheckType(std::size_t control, std::string_view utf8, const ImageBuffer& image,
                    std::string* stored = nullptr) const;
  // Whether Keep takes the control's bytes into a step.
  bool Keeps(std::size_t control) const;
  // Whether the control's default may be written: a setting that is not read-only, whose field
  // can be reached in this image, with a default from the settings file that fits the field
  // (WhyDefaultDoesNotFit).
  Outcome CheckReset(std::size_t control) const;

  // --- Writing -----------------------------------------------------------------------------
  // One step of edits, written into the image as it goes so that each write sees the ones
  // before it (a name list offers the names stored earlier in the step). Commit judges the
  // whole: overlapping writes that disagree, and a load that would take another block, undo
  // every write of the step. A step not committed is taken back when it ends.
  class Step {
   public:
    Step(Step&&) noexcept;
    ~Step();
    // Stores a list's choice (an index; 0xFFFFFFFF for none) as a 32-bit number.
    Outcome Choose(std::size_t control, std::uint32_t index);
    // Stores a text field's text, given in UTF-8: the whole field is cleared, then the text.
    Outcome Type(std::size_t control, std::string_view utf8);
    // Writes the EEPROM place: the marker, then the 256 bytes.
    Outcome Inject(const EepromBytes& eeprom);
    // Writes nothing, but takes the control's bytes into the step as they are, as if it had
    // been given the value it holds: a later write of another control that changes them is a
    // conflict. For a value that is already so.
    void Keep(std::size_t control);
    // Puts the controls' settings back as loaded or last saved.
    Outcome Revert(const std::vector<std::size_t>& controls);
    // Gives the controls' settings their defaults, byte for byte. A control that CheckReset
    // refuses is passed over, unless it is the only one given: then the refusal is returned
    // and nothing is written.
    Outcome Reset(const std::vector<std::size_t>& controls);
    // Gives the controls' settings the values they have in other, another image of the same
    // block id planned with these settings as otherPlan: each field gets other's bytes (a name
    // list's chosen name too), as Revert does with the image as loaded or last saved.
    Outcome Take(const std::vector<std::size_t>& controls, const ImageBuffer& other,
                 const PagePlan& otherPlan);
    // Runs edit, which may write any byte of the image but the header's (for tools and tests
    // that write bytes by hand); a changed header byte refuses the whole step.
    Outcome Raw(const std::function<void(ImageBuffer&)>& edit);
    // The controls of overlapping writes that disagreed so far, in the order found.
    const std::vector<std::pair<std::size_t, std::size_t>>& Conflicts() const {
      return ledger_.Conflicts();
    }
    // Whether a write of this step changed a byte.
    bool Changed() const;
    // Whether the step may be kept: refused for its first conflict, else for a load that would
    // take another block. Nothing is taken back.
    Outcome Judge();
    // Keeps the writes as one history step (none when no byte changed), or refuses as Judge
    // does and takes them all back.
    Outcome Commit();
    // Takes every write of the step back.
    void Cancel();

   private:
    friend class Document;
    Step(Document& doc, std::string name);
    // Makes [offset, offset + size) part of the step's range, copying its bytes as they are
    // before the step writes them.
    void Cover(std::uint32_t offset, std::uint32_t size);
    // Writes bytes (place.size of them) over the control's field at place, for the conflict
    // rule as any write.
    void Put(std::size_t control, const FieldPlace& place, const std::uint8_t* bytes);
    Outcome Writable(std::size_t control) const;

    Document* doc_;
    std::string name_;
    bool open_ = true;
    bool anywhere_ = false;  // wrote outside the fields (the EEPROM place)
    std::uint32_t from_ = 0;
    std::vector<std::uint8_t> before_;  // the image's bytes from from_ as the step found them
    WriteLedger ledger_;                // the controls' writes, for the conflict rule
  };
  Step Begin(std::string name);

  // One step of one write each.
  Outcome StoreChoice(std::size_t control, std::uint32_t index, std::string name);
  Outcome StoreText(std::size_t control, std::string_view utf8, std::string name);
  Outcome InjectEeprom(const EepromBytes& eeprom, std::string name);
  Outcome RevertSettings(const std::vector<std::size_t>& controls, std::string name);
  Outcome TakeSettings(const std::vector<std::size_t>& controls, const ImageBuffer& other,
                       const PagePlan& otherPlan, std::string name);
  // One step that gives the controls their defaults (see Step::Reset: one control that cannot
  // take its default is refused; of several, those are passed over). The write rule holds as
  // for any edit: two overlapping controls whose defaults disagree refuse the whole step. When
  // every control already holds its default, nothing changes and no step is made.
  Outcome ResetToDefaults(const std::vector<std::size_t>& controls, std::string name);

  // --- History -----------------------------------------------------------------------------
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // The step the next undo or redo takes; null when there is none.
  const HistoryStep* NextUndo() const { return CanUndo() ? &steps_[done_ - 1] : nullptr; }
  const HistoryStep* NextRedo() const { return CanRedo() ? &steps_[done_] : nullptr; }
  // Takes back the last step done, or makes the next undone one again; returns its bytes, or
  // null when there is none.
  const BytePatch* Undo();
  const BytePatch* Redo();
  // Opens an image that is already in memory, with its settings: as a load of them would, but
  // with no file behind it (no path to save to unless the image has one).
  void Adopt(ImageBuffer image, SettingsFile settings, std::string settingsPath = {});
  // Opens image (its setup block found) with settings, as Adopt does, but keeps the history:
  // every step, done or undone, is made again onto the new image, so that the edits stay and
  // undo and redo go on. A step gives each field it wrote the bytes it left there, the whole
  // field as it was shown; the bytes no step wrote are the new image's, and the new image is
  // the state as loaded. Refused, with nothing changed and image and settings left as given,
  // when the new image's setup block has another offset, length or id, when a step's bytes lie
  // past the new image's end or over the header, or when a state of the history would load
  // another block.
  Outcome AdoptKeepingSteps(ImageBuffer& image, SettingsFile& settings,
                            std::string settingsPath = {});
  // Gives the image back; the document holds none afterwards.
  ImageBuffer Release();

  // Steps done, and the last step committed (null before the first).
  std::size_t StepsDone() const { return done_; }
  // Steps held, done and undone.
  std::size_t StepCount() const { return steps_.size(); }

  // How the history moved: a step was committed, undone or redone (patch: the bytes it changed,
  // the plan already following them), or the history began afresh or now stands on another
  // image (a load, Adopt, AdoptKeepingSteps, Release; patch is null).
  struct HistoryMove {
    enum Kind { kStep, kUndo, kRedo, kReset };
    Kind kind;
    const BytePatch* patch;
  };
  using HistoryWatcher = std::function<void(const HistoryMove&)>;
  // Calls watcher after every move of the history, until Unwatch is given the number returned.
  // A watcher reads the document; it starts no step of its own.
  std::size_t WatchHistory(HistoryWatcher watcher);
  void Unwatch(std::size_t watch);
  const HistoryStep* LastStep() const { return steps_.empty() ? nullptr : &steps_.back(); }

  // --- What changed since saved ------------------------------------------------------------
  // Whether the image differs from the file as loaded or last saved (the checksum byte aside,
  // which every save writes afresh).
  bool IsModified() const;
  // Every setting whose shown value differs from the file as loaded or last saved, then the
  // other bytes; nothing while no settings are loaded.
  std::optional<ImageChanges> ChangesSinceSaved();
  // The same against the image as it would be with every default written that CheckReset
  // allows (in control order); only settings that CheckReset allows are listed (a name list
  // without a default whose names have one is not).
  std::optional<ImageChanges> ChangesFromDefaults();
  // The image as loaded or last saved, with the plan of its settings.
  const ImageBuffer* Saved() const { return saved_.get(); }
  // Its first bytes (to ImageSize; the bytes past the buffer never change); the image as it is
  // when no copy is kept.
  ByteView SavedBytes() const {
    return saved_ ? ByteView(saved_->Data(), savedSize_) : image_.Loaded();
  }

  // --- Files -------------------------------------------------------------------------------
  // Another file the image is shown from, which no command of this document may write: what
  // says what it is in a refusal ("the description shown in the preview"). It stays an input
  // through every load, for as long as the document lives.
  void AddInput(std::string path, std::string what);
  // Why path may not be written by a command of this document (it is the open image's file, the
  // settings file in use or another input), or a done outcome. allowImage: the image's own file
  // is what a save writes.
  Outcome CheckOutput(const std::string& path, bool allowImage = false) const;
  // Why a command of this document may not write to standard output: it writes into the open
  // image's file or the settings file in use (a shell's ">> FILE" onto one), or a done outcome.
  Outcome CheckStandardOutput() const;
  // Whether the image's file on disk is no longer the one loaded or last saved: changed or
  // replaced by another program. A file that is gone is not: a save puts it back.
  bool ChangedOnDisk() const;
  // Saves to the image's own file, checking first that no other program changed it (unless
  // overwrite). On success the image as it is becomes the saved state.
  // The first save over a file that was read keeps the original: BackupPathOf(the image's
  // path), byte for byte the file as this document first read it, is written atomically and
  // never over an existing file before the image is replaced. A file already there is left
  // alone; a backup that cannot be written refuses the save (kNoBackup) and nothing is written.
  // LastBackup says what the save did about it.
  Outcome Save(bool overwrite = false);
  // Whether saves keep that backup (they do unless told not to).
  void KeepBackups(bool keep) { keepBackups_ = keep; }
  bool KeepsBackups() const { return keepBackups_; }
  const BackupNote& LastBackup() const { return lastBackup_; }
  static std::string BackupPathOf(const std::string& imagePath) { return imagePath + ".orig"; }
  // Saves to path: onto the image's own file it is a save; the settings file in use is refused.
  // Another file does not become the image's file, and the saved state stays.
  Outcome SaveAs(const std::string& path, bool overwrite = false);
  // The image's bytes as a save writes them, for standard output.
  std::array<std::span<const std::uint8_t>, 2> BytesToSave();
  // The checksum byte the last save (or BytesToSave) fixed in the image in memory, as a patch:
  // empty when it held that value already. The plan follows it; the window shows it.
  const BytePatch& ChecksumFixed() const { return checksumFixed_; }

 private:
  // A setting (no label) whose field does not lie over the header: what every write checks.
  Outcome CheckSetting(std::size_t control) const;
  // The image as it is becomes the saved state, with the identity of its file (taken from the
  // descriptor that read or wrote it: the path may name another writer's file by now).
  void MarkSaved(std::optional<FileIdentity> identity);
  // The settings held are loaded from settingsPath: the pages are planned against the image.
  void SettingsLoaded(std::string settingsPath);
  void Push(std::string name, BytePatch patch);
  void Moved(HistoryMove::Kind kind, const BytePatch* patch = nullptr);
  // The plan's values follow the image: every control whose bytes changed (a name list's also
  // when the bytes of its names did) is planned again.
  void FollowBytes(const BytePatch& changed);
  // Fixes the setup block's checksum byte as a save writes it, the plan following it.
  void FixChecksum();
  // Copies the bytes as read before the first write into the image changes them (a step, or the
  // checksum a save fixes), so that a load costs no copy; nothing once they are copied, or when
  // the image was not read from a file.
  void KeepBytesAsRead();
  // A new image is in place: read from a file there (fromFile), or not.
  void ForgetBytesAsRead(bool fromFile);
  // Writes the backup for Save; a refusal when it cannot be written.
  Outcome WriteBackup();
  // Why the image would not load as the block loaded now, its checksum fixed (nothing when it
  // would); anywhere: bytes before the block may have changed.
  std::optional<std::string> WhyNotLoading(bool anywhere);
  // Why the steps cannot be made again onto next (see AdoptKeepingSteps), or nothing; on
  // success rebased holds each step's patch onto next and done says the image they make.
  std::optional<std::string> Rebase(const ImageBuffer& next, std::vector<BytePatch>& rebased,
                                    ImageBuffer& done) const;
  const PagePlan& SavedPlan();

  ImageBuffer image_;
  SettingsFile settings_;
  std::string settingsPath_;
  struct Input {
    std::string path, what;
  };
  std::vector<Input> inputs_;
  PagePlan plan_;
  bool keepSaved_ = true;
  std::unique_ptr<ImageBuffer> saved_;  // as loaded or last saved (ImageSize bytes of it count)
  std::uint32_t savedSize_ = 0;
  std::optional<PagePlan> savedPlan_;
  std::optional<FileIdentity> identity_;  // of the image's file as loaded or last saved
  // When identity_ was taken, by the clock file times come from: a file modified within a
  // clock tick of it may change again with the same time, and its bytes then tell.
  std::int64_t identityTakenAt_ = 0;  // seconds
  std::vector<HistoryStep> steps_;
  std::size_t done_ = 0;
  std::vector<std::pair<std::size_t, HistoryWatcher>> watchers_;
  std::size_t lastWatch_ = 0;
  // A step wrote bytes before the setup block (the EEPROM place, an edit of raw bytes): they may
  // hold tagged blocks that the load never saw, so every later step is judged by a whole scan.
  bool wroteBeforeBlock_ = false;
  BytePatch checksumFixed_;
  // The file as read, for the backup: its first ImageSize bytes once a write would change them
  // (the bytes past the buffer never change). readFromFile_: the image came from a file there.
  std::vector<std::uint8_t> asRead_;
  bool readFromFile_ = false, asReadKept_ = false;
  bool keepBackups_ = true;
  bool backupSettled_ = false;  // written, or found there, for this load
  BackupNote lastBackup_;
};

}  // namespace zarn
