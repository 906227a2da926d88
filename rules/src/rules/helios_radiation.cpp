/*
 * Keeps a catalog of radiation types and resolves one of them, together with the global radiation
 * rules, into a complete set of effective values. Each pass first collects type names, then reads
 * the section of each known type, so later passes refine what earlier ones set. Fields stay
 * optional until effective() fills the gaps, which keeps a missing key apart from a written zero.
 * Names are cut to the same length when stored and when looked up, and compared without regard to
 * ASCII case.
 */
#include "rules/helios_radiation.h"

#include <algorithm>
#include <bit>
#include <span>

#include "rules/helios_shields.h"
#include "rules/helios_values.h"
#include "rules/ice_rules.h"
#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/sections.h"
#include "util/ascii.h"

namespace rules::helios_radiation {
namespace {

using ini_parser::IniFile;
using ini_parser::IniSection;
using util::native_x87::NativeF64Bits;

constexpr std::size_t kNameChars = 31;

// Storing and searching both go through this cut; if one of them skipped it, a longer name would
// be stored but not found again.
std::string_view cut_name(std::string_view name) { return ini_value::truncate_native_bytes(name, kNameChars); }

void optional_integer(const IniSection& s, std::string_view key, std::optional<std::int32_t>& field) {
  field = s.read_helios_nullable_with<std::int32_t>(key, field, helios_shields::parse_optional_integer);
}
// A delay that is present is raised to at least 1, so 0 and -5 both become 1. An unset delay stays
// unset and later takes the global value as it is.
void optional_delay(const IniSection& s, std::string_view key, std::optional<std::int32_t>& field) {
  optional_integer(s, key, field);
  if (field) field = std::max(*field, 1);
}
// The parsed double is stored by its bit pattern, so no rounding happens between parsing and
// storing.
void optional_number(const IniSection& s, std::string_view key, std::optional<saved_real::Real64>& field) {
  field = s.read_helios_nullable_with<saved_real::Real64>(
      key, field, [](std::string_view text) -> std::optional<saved_real::Real64> {
        const std::optional<double> value = ini_value::parse_helios_double(text);
        if (!value) return std::nullopt;
        return saved_real::Real64(NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(*value)));
      });
}
void optional_bool(const IniSection& s, std::string_view key, std::optional<bool>& field) {
  field = s.read_helios_nullable_with<bool>(key, field, helios_values::parse_optional_bool);
}
void optional_color(const IniSection& s, std::string_view key, std::optional<Color>& field) {
  field = s.read_helios_nullable_with<Color>(key, field, [](std::string_view text) -> std::optional<Color> {
    const auto rgb = ini_value::parse_helios_color(text);
    if (!rgb) return std::nullopt;
    return Color{rgb->red, rgb->green, rgb->blue};
  });
}
// The word <default> clears the field, even one set by an earlier pass, and the type then falls
// back to the global warhead again.
void optional_text(const IniSection& s, std::string_view key, std::optional<std::string>& field) {
  field = s.read_string_with(key, 2048, field, [](std::optional<std::string>, std::string_view text) {
    if (util::ascii::equals_ignore_case(text, "<default>")) return std::optional<std::string>{};
    return std::optional<std::string>(std::string(text));
  });
}

// The 16.16 fixed point of a real narrowed to a single; a saved NaN gives 0.
std::int32_t fixed_point(NativeF64Bits real) { return ice_rules::weight(std::bit_cast<double>(real.bits())); }

// The name is cut before the comparison, so two names that agree in their first 31 bytes count as
// one type. The first spelling is the one that stays.
bool add_unless_present(std::vector<RadiationType>& types, std::string_view name) {
  const std::string_view cut = cut_name(name);
  for (const RadiationType& type : types) {
    if (util::ascii::equals_ignore_case(type.name, cut)) return false;
  }
  types.push_back(RadiationType{.name = std::string(cut)});
  return true;
}

}  // namespace

void RadiationType::read_section(const IniSection& s) {
  // The type named Radiation skips these keys, so its matching fields stay unset and effective()
  // takes them from the global rules. The keys after this block are read for that type too.
  if (!util::ascii::equals_ignore_case(name, "Radiation")) {
    optional_integer(s, "RadDurationMultiple", duration_multiple);
    optional_integer(s, "RadApplicationDelay", application_delay);
    optional_integer(s, "RadLevelMax", level_max);
    optional_delay(s, "RadLevelDelay", level_delay);
    optional_delay(s, "RadLightDelay", light_delay);
    optional_number(s, "RadLevelFactor", level_factor);
    optional_number(s, "RadLightFactor", light_factor);
    optional_number(s, "RadTintFactor", tint_factor);
    optional_color(s, "RadColor", color);
    optional_text(s, "RadSiteWarhead", site_warhead);
  }
  optional_integer(s, "RadApplicationDelay.Building", application_delay_building);
  optional_integer(s, "RadBuildingDamageMaxCount", building_damage_max_count);
  optional_bool(s, "RadSiteWarhead.Detonate", site_warhead_detonate);
  optional_bool(s, "RadSiteWarhead.Detonate.Full", site_warhead_detonate_full);
  optional_bool(s, "RadHasOwner", has_owner);
  optional_bool(s, "RadHasInvoker", has_invoker);
}

void RadiationType::hash_state(util::state_hasher::StateHasher& h) const {
  using util::state_hasher::hash_value;
  // The presence mark is written before the value, so an unset factor and a factor of zero feed
  // the hasher differently.
  const auto optional_real = [&h](const std::optional<saved_real::Real64>& value) {
    h.write_i64(value ? 1 : 0);
    if (value) h.write_u64(value->bits());
  };
  hash_value(h, name);
  // The integers are hashed as a group ahead of the reals; this order is part of the hash and has
  // to stay fixed.
  for (const auto* field :
       {&duration_multiple, &application_delay, &application_delay_building, &level_max, &level_delay, &light_delay}) {
    hash_value(h, *field);
  }
  optional_real(level_factor);
  optional_real(light_factor);
  optional_real(tint_factor);
  h.write_i64(color ? 1 : 0);
  if (color) h.write(std::span<const std::uint8_t>(*color));
  hash_value(h, site_warhead);
  for (const auto* field : {&site_warhead_detonate, &site_warhead_detonate_full, &has_owner, &has_invoker}) {
    hash_value(h, *field);
  }
}

// The catalog starts with the Radiation entry because effective() turns to it when a name is
// missing or unknown.
RadiationTypeCatalog RadiationTypeCatalog::with_default() {
  return RadiationTypeCatalog{{RadiationType{.name = "Radiation"}}};
}

// The whole pass runs as a single Helios read, so the steps inside need no wrapper of their own.
void RadiationTypeCatalog::apply_pass(const IniFile& pass) {
  onyx_switch::helios_read([&] { apply_pass_inner(pass); });
}

// The order of the three steps matters. Names from the list and from RadType keys must be in the
// catalog before the last loop, or a type first named in this pass would miss its own section.
// Listed types also come before those known just from a RadType key.
void RadiationTypeCatalog::apply_pass_inner(const IniFile& pass) {
  if (const IniSection* list = pass.section("RadiationTypes")) {
    for (const auto& [key, value] : list->physical_entries()) {
      // Just the key is used; the name is read again through read_name, which applies the length
      // limit.
      static_cast<void>(value);
      const std::optional<std::string_view> name = list->read_name(key, 2048);
      if (name && !name->empty()) add_unless_present(types, *name);
    }
  }
  // RadType is looked for in each section of the pass, so a type can exist without being listed
  // under RadiationTypes.
  for (const IniSection& section : pass.sections()) {
    const std::optional<std::string_view> name = section.read_name("RadType", 128);
    if (name && !name->empty()) add_unless_present(types, *name);
  }
  // This covers types from earlier passes as well. The section is looked up by the stored name,
  // which is already cut to 31 bytes.
  for (RadiationType& type : types) {
    if (const IniSection* section = pass.section(type.name)) type.read_section(*section);
  }
}

// The pointer leads into the types vector and becomes invalid when a later pass adds a type.
const RadiationType* RadiationTypeCatalog::entry(std::string_view name) const {
  const std::string_view cut = cut_name(name);
  for (const RadiationType& type : types) {
    if (util::ascii::equals_ignore_case(type.name, cut)) return &type;
  }
  return nullptr;
}

// There are two separate fallbacks. A missing or unknown name selects the Radiation entry as a
// whole; an unset field of the selected type then takes the global rule. A known type that leaves
// RadHasOwner out thus gets rules.has_owner, not the value held by the Radiation entry.
EffectiveRadiation RadiationTypeCatalog::effective(const ruleset::sections::RadiationRules& rules,
                                                   std::optional<std::string_view> name) const {
  const RadiationType* type = name ? entry(*name) : nullptr;
  if (type == nullptr) type = entry("Radiation");
  // Stands in when even the Radiation entry is absent: with its fields unset, the global rules
  // supply the result.
  const RadiationType none{};
  const RadiationType& t = type != nullptr ? *type : none;
  EffectiveRadiation e;
  // An empty warhead text counts as unset, so the global name is used for it too.
  e.site_warhead =
      t.site_warhead && !t.site_warhead->empty() ? std::string_view(*t.site_warhead) : std::string_view(rules.name);
  // The level factor stays a real here, while the light and tint factors below end as 16.16 fixed
  // point.
  e.level_factor = t.level_factor ? NativeF64Bits(*t.level_factor) : rules.level_factor;
  e.duration_multiple = t.duration_multiple.value_or(rules.duration_multiple);
  e.application_delay = t.application_delay.value_or(rules.application_delay);
  e.application_delay_building = t.application_delay_building.value_or(rules.application_delay_building);
  e.building_damage_max_count = t.building_damage_max_count.value_or(rules.building_damage_max_count);
  e.level_max = t.level_max.value_or(rules.level_max);
  e.level_delay = t.level_delay.value_or(rules.level_delay);
  e.light_delay = t.light_delay.value_or(rules.light_delay);
  // The global factors are already fixed point; their single-precision
  // round trip gives them back unchanged.
  e.light_factor = t.light_factor ? fixed_point(*t.light_factor) : ice_rules::weight(rules.light_factor / 65536.0);
  // A type's factor of 0.5 becomes 32768. A global value of 32768 is divided to 0.5 first and
  // comes back as 32768; without the division it would be scaled twice.
  e.tint_factor = t.tint_factor ? fixed_point(*t.tint_factor) : ice_rules::weight(rules.tint_factor / 65536.0);
  e.color = t.color.value_or(Color{rules.color.red, rules.color.green, rules.color.blue});
  e.site_warhead_detonate = t.site_warhead_detonate.value_or(rules.site_warhead_detonate);
  e.site_warhead_detonate_full = t.site_warhead_detonate_full.value_or(rules.site_warhead_detonate_full);
  e.has_owner = t.has_owner.value_or(rules.has_owner);
  e.has_invoker = t.has_invoker.value_or(rules.has_invoker);
  return e;
}

}  // namespace rules::helios_radiation
