// SPDX-License-Identifier: MIT
#include "settings/SettingNames.h"

#include <algorithm>

#include "settings/Text1252.h"

namespace zarn {

namespace {

std::size_t HashOf(std::string_view name) { return std::hash<std::string_view>()(name); }

}  // namespace

SettingNames::SettingNames(const PagePlan& plan) : plan_(plan) {
  pages_.reserve(plan_.pages.size());
  listedPages_.reserve(plan_.pages.size());
  for (const PlannedPage& p : plan_.pages) {
    pages_.push_back(ShownCaption(p.caption));
    listedPages_.push_back(OneLine(pages_.back()));
  }
  std::string name, listed;
  for (std::size_t i = 0; i < plan_.controls.size(); ++i) {
    // A control named by its record offset, "Page / #0x1F4", is found from the name itself
    // (see Find): only names made of labels need the index.
    const PlannedControl& c = plan_.controls[i];
    if (!c.label) continue;
    name.clear();
    if (!AppendSettingName(name, plan_, i, pages_[c.page])) continue;
    listed.clear();
    AppendEscaped(listed, name, Escape::kLine);
    byHash_.emplace_back(HashOf(name), i);
    lengths_.push_back(name.size());
    if (listed != name) {
      byHash_.emplace_back(HashOf(listed), i);
      lengths_.push_back(listed.size());
    }
  }
  std::sort(byHash_.begin(), byHash_.end());
  // "Page / #0x1F4": from "#0x0" to "#0xFFFFFFFF" after any page's caption.
  for (std::size_t p = 0; p < pages_.size(); ++p)
    for (const std::string* caption : {&pages_[p], &listedPages_[p]})
      for (std::size_t digits = 1; digits <= 8; ++digits)
        lengths_.push_back(caption->size() + kNameSeparator.size() + 3 + digits);
  std::sort(lengths_.begin(), lengths_.end());
  lengths_.erase(std::unique(lengths_.begin(), lengths_.end()), lengths_.end());
}

bool SettingNames::IsNameOf(std::size_t control, std::string_view name) const {
  std::string shown;
  AppendSettingName(shown, plan_, control, pages_[plan_.controls[control].page]);
  return shown == name || OneLine(shown) == name;
}

FoundSetting SettingNames::Find(std::string_view name) const {
  FoundSetting found;
  const std::size_t hash = HashOf(name);
  auto it = std::lower_bound(byHash_.begin(), byHash_.end(),
                             std::pair<std::size_t, std::size_t>(hash, 0));
  // A page and a label may each hold " / ", so one name can fit controls on several pages.
  for (; it != byHash_.end() && it->first == hash; ++it)
    if (IsNameOf(it->second, name)) found.candidates.push_back(it->second);
  std::sort(found.candidates.begin(), found.candidates.end());
  found.candidates.erase(std::unique(found.candidates.begin(), found.candidates.end()),
                         found.candidates.end());
  if (found.candidates.size() == 1) {
    found.kind = NameLookup::kFound;
    found.control = found.candidates[0];
    found.candidates.clear();
    return found;
  }
  if (!found.candidates.empty()) {
    found.kind = NameLookup::kAmbiguous;
    return found;
  }
  // "Page / #0x1f4": the record offset after the last separator, in any case of hex digits.
  const std::size_t at = name.rfind(kNameSeparator);
  if (at == std::string_view::npos) return found;
  auto record = RecordOfNamePart(name.substr(at + kNameSeparator.size()));
  if (!record) return found;
  auto index = plan_.ControlAt(*record);
  if (!index) return found;
  const std::size_t page = plan_.controls[*index].page;
  const std::string_view caption = name.substr(0, at);
  if (caption != pages_[page] && caption != listedPages_[page]) return found;
  found.kind = NameLookup::kFound;
  found.control = index;
  return found;
}

}  // namespace zarn
