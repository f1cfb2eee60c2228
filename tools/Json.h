// The JSON that zarn-settings commands print with --json, in one shape for what they share:
// "schema_version" first in every object, a block id as "0x5eed0001", a setting's name as shown
// ("Page / Label"), a file name as messages show it, an error as {"error": "..."}. Each
// command's object is described by docs/schema/<command>.schema.json.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description/Descriptions.h"
#include "description/Learn.h"
#include "description/Series.h"
#include "image/ImageBuffer.h"
#include "settings/Changes.h"
#include "settings/PagePlan.h"
#include "settings/Profile.h"
#include "settings/SettingsFile.h"

namespace zarn::tool {

// Members keep the order they were added in.
using Json = nlohmann::ordered_json;

inline constexpr int kSchemaVersion = 1;

// {"schema_version": 1}, the start of every object printed.
Json JsonReport();
// {"schema_version": 1, "error": message}.
Json JsonError(std::string_view message);
// "0x5eed0001".
std::string BlockIdJson(std::uint32_t blockId);

// The whole object, indented, and a newline; or on one line (JSON Lines).
// UTF-8 (none should reach here) are replaced, never a reason to fail.
std::string JsonText(const Json& json);
std::string JsonLine(const Json& json);

// show: title, block id, pages, and one object per listed control with its page, name, kind,
// record, field (offset from the setup block and size, or null), raw value (a list's stored
// number, a text field's bytes in hex), shown value, choices and whether a text can be set.
// head holds the members written first.
Json ShowJson(const PagePlan& plan, const SettingsFile& settings, const ImageBuffer& image,
              Json head = JsonReport());

// diff: the settings that differ, with their old and new values, and the other bytes.
Json DiffJson(const ImageChanges& changes);

// get: each name asked for with its shown value.
struct GotSetting {
  std::string name, value;
};
Json GetJson(const std::string& image, const std::vector<GotSetting>& settings);

// check: every finding, and the file and image checked.
Json CheckJson(const std::string& file, const std::optional<std::string>& image,
               const std::vector<Finding>& findings);

// compile and image: what was written (null when nothing), the block id, errors and warnings.
Json BuildJson(const std::optional<std::string>& written, std::optional<std::uint32_t> blockId,
               const std::vector<Diagnostic>& errors, const std::vector<Diagnostic>& warnings);

// export --json: the profile's content.
Json ProfileJson(const Profile& profile, const std::vector<std::vector<std::string>>& choices);

// apply: one image's report; written tells whether it was saved. error, when given, says why
// it was not applied or not written.
Json ApplyJson(const std::string& image, const ProfileReport* report, bool written,
               const std::optional<std::string>& error);

// learn: the report without its settings (head), and one learned setting. images: the inputs'
// names, the base first.
Json LearnJson(const Learned& learned, const std::vector<std::string>& images);
Json LearnedSettingJson(const LearnedSetting& s, const SetupBlockPlace& block);
// learn --series: each changed image with what it shows. images: the base first.
Json LearnSeriesJson(const SetupBlockPlace& block, const std::vector<SeriesImage>& series,
                     const std::vector<std::string>& images);

}  // namespace zarn::tool
