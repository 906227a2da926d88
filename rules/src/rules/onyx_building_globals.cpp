/*
 * Reads the game-wide building settings in two steps, one before and one after the type data, with
 * the held values as fallbacks so that passes add up. The first step also grows the tunnel list
 * and then fills in each tunnel from its own section. The lookups below turn a name into a
 * position in that list and a position into a capacity.
 */
#include "rules/onyx_building_globals.h"

#include <limits>
#include <set>

#include "rules/native_processing/processed_type.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/native_string.h"

namespace rules::onyx_building_globals {

using ini_parser::IniFile;
using ini_parser::IniSection;
using util::native_x87::NativeF64Bits;

namespace {

// Returns an owned string because the set keeps its keys after the callback's view is gone.
std::string upper(std::string_view name) {
  return util::native_string::with_ascii_uppercase(name, [](std::string_view up) { return std::string(up); });
}

}  // namespace

void BuildingGlobalRules::read_before_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  if (const IniSection* general = pass.section("General")) {
    return_structures = general->read_onyx_bool("ReturnStructures", return_structures);
    degrade_enabled = general->read_onyx_bool("Degrade.Enabled", degrade_enabled);
    // The field holds Real64 and the reader takes raw bits, so the optional is converted first; an
    // unset percentage stays unset as the fallback.
    const std::optional<NativeF64Bits> percentage = degrade_percentage;
    degrade_percentage = general->read_onyx_nullable_double_bits("Degrade.Percentage", percentage);
    degrade_amount_normal = general->read_onyx_int("Degrade.AmountNormal", degrade_amount_normal);
    degrade_amount_consumer = general->read_onyx_int("Degrade.AmountConsumer", degrade_amount_consumer);
  }
  if (const IniSection* combat_damage = pass.section("CombatDamage")) {
    allied_solid_transparency = combat_damage->read_onyx_bool("AlliedSolidTransparency", allied_solid_transparency);
  }
  // Names are unique ignoring case; the set keeps the duplicate test
  // logarithmic however many names a pass lists.
  std::set<std::string, std::less<>> known;
  // Starts from the tunnels of earlier passes, so listing one again keeps its position and values.
  for (const TunnelType& tunnel : tunnel_types) known.insert(upper(tunnel.name));
  const IniSection& listed = pass.section_or_empty("TunnelTypes");
  for (std::string_view key : listed.keys()) {
    const std::optional<std::string_view> name = listed.read_name(key, 32);
    if (!name) continue;
    // A failed insert marks a duplicate: after "Metro", a listed "METRO" is skipped and the first
    // spelling stays.
    if (!known.insert(upper(*name)).second) continue;
    tunnel_types.push_back(TunnelType{std::string(*name), 0, Real64{}});
  }
  // Covers the whole list after the appends, so a new tunnel gets its section in the same pass,
  // and a later pass can change an old tunnel without listing it again.
  for (TunnelType& tunnel : tunnel_types) {
    const IniSection* own = pass.section(tunnel.name);
    if (!own) continue;
    tunnel.passengers = own->read_int("Passengers", tunnel.passengers);
    tunnel.max_size = own->read_double_bits("MaxSize", tunnel.max_size);
  }
}

void BuildingGlobalRules::read_after_type_data(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  if (const IniSection* general = pass.section("General")) {
    engineer_damage = general->read_onyx_double_bits("EngineerDamage", engineer_damage);
    engineer_always_capture_tech = general->read_onyx_bool("EngineerAlwaysCaptureTech", engineer_always_capture_tech);
    toggle_power_allowed = general->read_onyx_bool("TogglePowerAllowed", toggle_power_allowed);
    toggle_power_delay = general->read_onyx_int("TogglePowerDelay", toggle_power_delay);
  }
  if (const IniSection* iq = pass.section("IQ")) {
    toggle_power_iq = iq->read_onyx_int("TogglePower", toggle_power_iq);
  }
}

std::optional<std::int32_t> BuildingGlobalRules::tunnel_index(std::string_view name) const {
  for (std::size_t i = 0; i < tunnel_types.size(); ++i) {
    if (util::ascii::equals_ignore_case(tunnel_types[i].name, name)) {
      return static_cast<std::int32_t>(i);
    }
  }
  return std::nullopt;
}

// Unset means only that the index is past the list. No limit is the largest 32-bit value, so -1
// passengers gives 4294967295, while 0 stays a capacity of 0.
std::optional<std::uint32_t> BuildingGlobalRules::tunnel_max_cap(std::size_t index) const {
  if (index >= tunnel_types.size()) return std::nullopt;
  const std::int32_t passengers = tunnel_types[index].passengers;
  if (passengers < 0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(passengers);
}

}  // namespace rules::onyx_building_globals
