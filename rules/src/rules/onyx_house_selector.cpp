/*
 * Maps a key's word to the HouseSelector at the same position in kHouseSelectorNames, so that
 * array and the enum must keep the same order.
 */
#include "rules/onyx_house_selector.h"

#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::onyx_warhead {

HouseSelector read_house_selector(HouseSelector current, const ini_parser::IniSection& section, std::string_view key) {
  onyx_switch::OnyxReads onyx;
  return section.read_string_with(key, 2048, current, [](HouseSelector running, std::string_view text) {
    for (std::size_t i = 0; i < kHouseSelectorNames.size(); ++i) {
      if (util::ascii::equals_ignore_case(text, kHouseSelectorNames[i])) return static_cast<HouseSelector>(i);
    }
    // An unmatched word hands back the running value, so it does not undo a match from an earlier
    // layer.
    return running;
  });
}

}  // namespace rules::onyx_warhead
