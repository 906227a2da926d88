/*
 * Loads the stage keys of a section into one flat block and answers threshold lookups from it.
 */
#include "rules/gattling_type.h"

#include <algorithm>
#include <string>

#include "rules/ini_parser.h"

namespace rules::gattling_type {

void GattlingStages::apply_pass(const ini_parser::IniSection& section, bool is_gattling) {
  block[0] = section.read_int("WeaponStages", block[0]);
  block[13] = section.read_int("RateUp", block[13]);
  block[14] = section.read_int("RateDown", block[14]);
  if (!is_gattling || block[0] <= 1) return;
  const std::int32_t last = std::min(block[0], 14);
  // A later stage can overwrite a slot filled earlier in the loop: with seven stages, EliteStage1
  // goes into slot 7 first and a Stage7 key then replaces it. The elite limit of 8 keeps n + 6
  // within slot 14.
  for (std::int32_t n = 1; n <= last; ++n) {
    const auto slot = static_cast<std::size_t>(n);
    block[slot] = section.read_int("Stage" + std::to_string(n), block[slot]);
    if (n <= 8) block[slot + 6] = section.read_int("EliteStage" + std::to_string(n), block[slot + 6]);
  }
}

std::int32_t GattlingStages::threshold(std::int32_t stage, bool elite) const {
  const std::int64_t slot = static_cast<std::int64_t>(stage) + (elite ? 6 : 0);
  if (slot < 0 || slot >= static_cast<std::int64_t>(block.size())) return 0;
  return block[static_cast<std::size_t>(slot)];
}

}  // namespace rules::gattling_type
