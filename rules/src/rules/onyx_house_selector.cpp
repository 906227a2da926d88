#include "rules/onyx_house_selector.h"

#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::onyx_warhead {

HouseSelector read_house_selector(HouseSelector current, const ini_parser::IniSection& section, std::string_view key) {
  onyx_switch::OnyxReads onyx;
  const std::optional<std::string_view> word = section.read_name(key, 2048);
  if (!word) return current;
  const auto& names = util::save_codec::EnumForm<HouseSelector>::kVariants;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (util::ascii::equals_ignore_case(*word, names[i])) return static_cast<HouseSelector>(i);
  }
  return current;
}

}  // namespace rules::onyx_warhead
