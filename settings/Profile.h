// Settings profiles: the settings of one image written down by name and shown value, so that a
// board's settings can be carried to another image of it, or to an image of a newer firmware
// whose settings file lays the pages out differently. A profile is a TOML text a person can
// read and edit:
//
//   [profile]
//   block_id = 0x5eed0001        # the kind of setup block it was taken from
//   title = "Desk board"         # that settings file's title
//   source = "demo.bin"          # the image it was taken from
//   version = "0.03"             # of the program that wrote it
//
//   [settings]
//   "Boot / Boot mode" = "UEFI"  # a list's shown choice
//   "Main / Owner name" = "Bench 3"   # a text field's text
//
// Applying finds each setting by name in the image at hand (the exact name; else the same label
// on exactly one other page; else the one name equal to it as the find box compares names) and
// sets it with the window's rules. No Qt here; nothing here touches the disk.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/ImageBuffer.h"
#include "image/Limits.h"
#include "settings/PagePlan.h"
#include "settings/SettingValue.h"
#include "settings/SettingsFile.h"

namespace zarn {

// A profile of more settings than this is refused before it is parsed: the parser holds a few
// hundred bytes per setting, whose line in the text may be six bytes long.
inline constexpr std::size_t kMaxProfileSettings = 200000;

struct ProfileEntry {
  std::string name;        // "Page / Label", UTF-8
  std::string value;       // the shown value, UTF-8
  std::uint32_t line = 0;  // where it stands in the profile text (1-based; 0 when not read)
};

struct Profile {
  std::optional<std::uint32_t> blockId;
  std::string title, source, version;
  std::vector<ProfileEntry> entries;  // in the order the text gives them
};

struct ProfileParse {
  std::optional<Profile> profile;      // nothing when the text is refused
  std::string error;                   // why, without the position
  std::uint32_t line = 0, column = 0;  // where (1-based), 0 when unknown
};

// Reads a profile text. Refuses malformed TOML, a text nested too deeply or holding more than
// kMaxProfileSettings settings, a [settings] table that is missing or holds anything but
// texts, and unknown keys of [profile], with the first problem's place.
ProfileParse ParseProfile(std::string_view text);

// The profile as TOML text, with a comment before each list naming its choices.
// choices[i], when not empty, is written as a comment before entries[i].
std::string WriteProfile(const Profile& profile,
                         const std::vector<std::vector<std::string>>& choices = {});

// Every list and text field of the image by name and shown value, in page order. A name that
// two controls share is written in the "Page / #0x1F4" form, which names one of them only.
struct ExportedProfile {
  Profile profile;
  std::vector<std::vector<std::string>> choices;  // a list's shown choices, per entry
  std::vector<std::size_t> controls;              // the plan's control, per entry
};
ExportedProfile ExportProfile(const PagePlan& plan, const SettingsFile& settings,
                              const ImageBuffer& image, std::string_view source,
                              std::string_view version);

// What became of one setting of a profile.
enum class ProfileOutcome {
  kSet,         // written
  kAlreadySo,   // the image holds that value already
  kMoved,       // found on another page, by its label; written (or already so)
  kNotInImage,  // no setting of that name
  kAmbiguous,   // two or more settings fit the name; none of them is written
  kNotOffered,  // the list does not offer that value
  kDoesNotFit,  // the text is too long, holds characters that cannot be stored, or the field
                // takes no text here, or may not be written (it lies over the header)
  kConflict,    // its field overlaps another setting's that the profile gives another value;
                // neither is written
};

// "set", "already so", "moved", "not in this image", "ambiguous", "value not offered",
// "does not fit", "conflict".
std::string_view OutcomeText(ProfileOutcome outcome);
// Whether an outcome counts as applied.
inline bool Applied(ProfileOutcome o) {
  return o == ProfileOutcome::kSet || o == ProfileOutcome::kAlreadySo ||
         o == ProfileOutcome::kMoved;
}

struct ProfileResult {
  std::string name, value;
  std::uint32_t line = 0;
  ProfileOutcome outcome = ProfileOutcome::kNotInImage;
  std::string foundAs;  // the setting's name in this image, when it differs from name
  // kAmbiguous: the names that fit; kNotOffered: the choices that are offered; kNotInImage: the
  // closest names, if any.
  std::vector<std::string> names;
  std::size_t moreNames = 0;           // kAmbiguous: how many more settings fit than names gives
  std::string why;                     // kDoesNotFit, kAmbiguous, kConflict: in a few words
  std::optional<std::size_t> control;  // the control it was found as (index into the plan)
};

struct ProfileReport {
  std::vector<ProfileResult> results;  // in the profile's order
  // The profile was taken from another kind of setup block: applied by name all the same.
  std::optional<std::string> note;
  // Nothing was written at all: the settings together would make the image unloadable.
  std::optional<std::string> refused;
  bool AllApplied() const;
  std::size_t Count(ProfileOutcome outcome) const;
};

// Finds every setting of the profile in plan (the plan of settings against image) and writes
// those that can be set through writer, texts before lists (so that a name list offers the
// names the profile gives). image is read as the writes leave it. The entries marked in
// leaveOut are reported as they stand and not looked at.
ProfileReport ApplyProfile(const ImageBuffer& image, const SettingsFile& settings,
                           const PagePlan& plan, const Profile& profile, SettingWriter& writer,
                           const std::vector<std::uint8_t>& leaveOut = {});

// ApplyProfile in two halves. The first finds every setting by name: the report as it stands
// before anything is written, and the entries to write (each with its control), in the order
// they are written.
struct ProfileTargets {
  ProfileReport report;
  std::vector<std::size_t> order;  // into profile.entries and report.results
};
ProfileTargets FindProfileSettings(const ImageBuffer& image, const PagePlan& plan,
                                   const Profile& profile,
                                   const std::vector<std::uint8_t>& leaveOut = {});
// The second writes one of them, its control found as control, through writer, on image as the
// writes before it leave it, and tells its outcome in result.
void ApplyProfileSetting(const ImageBuffer& image, const SettingsFile& settings,
                         const PagePlan& plan, std::size_t control, SettingWriter& writer,
                         ProfileResult& result);

// The report as lines of text, one a setting, names and values quoted as the profile writes
// them:  set: "Boot / Boot mode" = "UEFI"
std::string ReportText(const ProfileReport& report);

// A text as a TOML basic string, quotes included: control characters, quotes and backslashes
// escaped, so that it stays on one line; bytes that are not UTF-8 read as Windows-1252, so
// that what is written can be read back.
std::string TomlQuoted(std::string_view utf8);

// The names closest to wanted, best first, at most max of them: those equal to it as the find
// box compares names (case, accents and "&" aside), then those a few edits away from it. For
// "did you mean" after a name that is not known.
std::vector<std::string> ClosestNames(std::string_view wanted,
                                      const std::vector<std::string>& names, std::size_t max = 3);

}  // namespace zarn
