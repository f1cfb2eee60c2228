// A settings profile applied to the open document as one step, through its write rule.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "document/Document.h"
#include "settings/Profile.h"

namespace zarn {

// Applies every setting of the profile that can be set (see the settings' ApplyProfile), as one
// step named name. Settings whose fields overlap and that the profile gives different values
// are conflicts: neither is written. When the settings together would make a load take another
// block, nothing is written and the report says why (refused). keep false only tells what would
// happen; changed, when given, says whether any byte would change.
ProfileReport ApplyProfile(Document& doc, const Profile& profile, const std::string& name,
                           bool keep, bool* changed = nullptr);

// The same on an image in memory, kept (its checksum fixed) whatever the report says.
ProfileReport ApplyProfile(ImageBuffer& image, const SettingsFile& settings,
                           const Profile& profile);

}  // namespace zarn
