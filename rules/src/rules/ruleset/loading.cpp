#include "rules/ruleset/loading.h"

#include "util/log.h"
#include "util/lookup_hasher.h"
#include "util/native_string.h"

namespace rules::ruleset {

namespace {
constexpr std::string_view kTarget = "rules::ruleset::loading";
}  // namespace

std::vector<std::string> parse_registry(const ini_parser::IniFile& ini, std::string_view section_name) {
  const ini_parser::IniSection* section = ini.section(section_name);
  if (section == nullptr) {
    util::log::warn(kTarget, "Registry section [{}] not found in rules.ini", section_name);
    return {};
  }
  std::vector<std::string> names;
  util::lookup_hasher::LookupSet<std::string> seen;
  std::size_t removed = 0;
  for (std::string_view id : section->registry_ids()) {
    if (id.empty()) continue;
    const bool fresh = util::native_string::with_ascii_uppercase(id, [&](std::string_view upper) {
      if (seen.find(upper) != seen.end()) return false;
      seen.insert(std::string(upper));
      return true;
    });
    if (fresh) {
      names.emplace_back(id);
    } else {
      ++removed;
    }
  }
  if (removed != 0) util::log::info(kTarget, "Registry [{}]: removed {} duplicate entries", section_name, removed);
  return names;
}

}  // namespace rules::ruleset
