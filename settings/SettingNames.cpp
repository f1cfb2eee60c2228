#include "settings/SettingNames.h"

#include <algorithm>

#include "settings/Text1252.h"

namespace zarn {

SettingNames::SettingNames(const PagePlan& plan) : plan_(plan) {
  pages_.reserve(plan.pages.size());
  listedPages_.reserve(plan.pages.size());
  for (const PlannedPage& p : plan.pages) {
    pages_.push_back(ShownCaption(p.caption));
    listedPages_.push_back(OneLine(pages_.back()));
  }
  byName_.reserve(plan.controls.size());
  std::string name;
  for (std::size_t i = 0; i < plan.controls.size(); ++i) {
    name.clear();
    AppendSettingName(name, plan, i, pages_[plan.controls[i].page]);
    std::string listed = OneLine(name);
    if (listed != name) byName_.emplace(std::move(listed), i);
    byName_.emplace(name, i);
  }
}

FoundSetting SettingNames::Find(std::string_view name) const {
  FoundSetting found;
  if (auto [from, to] = byName_.equal_range(std::string(name)); from != to) {
    // A page and a label may each hold " / ", so one name can fit controls on several pages.
    for (auto it = from; it != to; ++it) found.candidates.push_back(it->second);
    std::sort(found.candidates.begin(), found.candidates.end());
    found.candidates.erase(std::unique(found.candidates.begin(), found.candidates.end()),
                           found.candidates.end());
    if (found.candidates.size() == 1) {
      found.kind = NameLookup::kFound;
      found.control = found.candidates[0];
      found.candidates.clear();
    } else {
      found.kind = NameLookup::kAmbiguous;
    }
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
