/*
 * Builds the list of tiberium types from the processed rules. Scalar values are read from each
 * type's INI section, while color scheme, debris and image are copied from the already processed
 * records. A type's id is its position in the list, so an entry that cannot be used is flagged and
 * kept, not removed. Lookups through live() then hide the flagged ones.
 */
#include "rules/tiberium_type_registry.h"

#include <algorithm>
#include <utility>

#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/onyx_switch.h"
#include "util/log.h"

namespace rules::tiberium_type_registry {

namespace {
constexpr std::string_view kLogTarget = "rules::tiberium_type_registry";
}  // namespace

// Missing integer keys give 0, while missing percentages keep the defaults of a fresh
// TiberiumType. Color scheme, debris, image and the unusable flag are left for the caller to fill.
TiberiumType TiberiumType::from_ini_section(tiberium_type::TiberiumTypeId id, std::string_view name,
                                            const ini_parser::IniSection& section) {
  TiberiumType type;
  type.id = id;
  type.name = std::string(name);
  if (const auto ui_name = section.read_name("Name", 49)) type.ui_name = std::string(*ui_name);
  type.value = section.read_int("Value", 0);
  type.power = section.read_int("Power", 0);
  type.growth = section.read_int("Growth", 0);
  type.growth_percentage = section.read_double_bits("GrowthPercentage", type.growth_percentage);
  type.spread = section.read_int("Spread", 0);
  type.spread_percentage = section.read_double_bits("SpreadPercentage", type.spread_percentage);
  return type;
}

TiberiumTypeRegistry TiberiumTypeRegistry::from_processed_rules(
    const native_processing::processed_layers::ProcessedRulesLayers& layers) {
  TiberiumTypeRegistry registry;
  const auto& processed = layers.registry().tiberiums;
  // Entries past kMaxTypes are dropped, and the warning and extension steps below cover only the
  // ones kept.
  const std::size_t count = std::min(processed.size(), kMaxTypes);
  registry.types_.reserve(count);
  const ini_parser::IniFile& ini = layers.ini();
  for (std::size_t i = 0; i < count; ++i) {
    const auto& from = processed[i];
    const tiberium_type::TiberiumTypeId id{static_cast<std::uint8_t>(i)};
    TiberiumType type =
        TiberiumType::from_ini_section(id, from.native_stored_id, ini.section_or_empty(from.native_stored_id));
    type.color_scheme = from.tiberium_color_scheme;
    type.debris = from.tiberium_debris;
    type.image = from.tiberium_image;
    // Compared as signed values.
    type.unusable = !type.image.base_overlay || type.image.density_levels <= 0 || type.image.primary_count <= 0;
    // Skipping the entry here would shift every later type away from its id.
    if (type.unusable) {
      util::log::warn(kLogTarget,
                      "[Tiberiums] entry {} ({}) has no usable Image=; it is kept in place but never matches or "
                      "places an overlay",
                      i, type.name);
    }
    registry.types_.push_back(std::move(type));
  }
  if (onyx_switch::onyx_way()) {
    // Both lists are indexed alike, which holds because the loop above adds exactly one type per
    // processed entry.
    for (std::size_t i = 0; i < count; ++i) registry.types_[i].onyx = processed[i].tiberium_ext;
  }
  return registry;
}

// Gives null both when get() finds nothing and when the type is unusable, so callers need a single
// test.
const TiberiumType* TiberiumTypeRegistry::live(std::uint8_t id) const {
  const TiberiumType* type = get(id);
  return type != nullptr && !type->unusable ? type : nullptr;
}

}  // namespace rules::tiberium_type_registry
