#pragma once

// The radiation types of the Helios extension: named overrides of the
// [Radiation] values for the sites a weapon creates.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/saved_real.h"
#include "util/native_x87.h"
#include "util/state_hasher.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace rules::ruleset::sections {
struct RadiationRules;
}  // namespace rules::ruleset::sections

namespace rules::helios_radiation {

// Red, green, blue.
using Color = std::array<std::uint8_t, 3>;

// One type; an unset field takes the [Radiation] value.
struct RadiationType {
  std::string name;
  std::optional<std::int32_t> duration_multiple{};
  std::optional<std::int32_t> application_delay{};
  std::optional<std::int32_t> application_delay_building{};
  std::optional<std::int32_t> building_damage_max_count{};
  std::optional<std::int32_t> level_max{};
  std::optional<std::int32_t> level_delay{};
  std::optional<std::int32_t> light_delay{};
  std::optional<saved_real::Real64> level_factor{};
  std::optional<saved_real::Real64> light_factor{};
  std::optional<saved_real::Real64> tint_factor{};
  std::optional<Color> color{};
  std::optional<std::string> site_warhead{};
  std::optional<bool> site_warhead_detonate{};
  std::optional<bool> site_warhead_detonate_full{};
  std::optional<bool> has_owner{};
  std::optional<bool> has_invoker{};

  // Reads the type's keys from its section, each over its current value;
  // the type "Radiation" reads only the keys [Radiation] has no retail use for.
  void read_section(const ini_parser::IniSection& section);
  // The fields in declaration order but `building_damage_max_count`, which
  // is left out of the fold.
  void hash_state(util::state_hasher::StateHasher& h) const;

  static constexpr std::string_view kSavedName = "RadiationType";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("duration_multiple", duration_multiple);
    v.field("application_delay", application_delay);
    v.field("application_delay_building", application_delay_building);
    v.field("building_damage_max_count", building_damage_max_count);
    v.field("level_max", level_max);
    v.field("level_delay", level_delay);
    v.field("light_delay", light_delay);
    v.field("level_factor", level_factor);
    v.field("light_factor", light_factor);
    v.field("tint_factor", tint_factor);
    v.field("color", color);
    v.field("site_warhead", site_warhead);
    v.field("site_warhead_detonate", site_warhead_detonate);
    v.field("site_warhead_detonate_full", site_warhead_detonate_full);
    v.field("has_owner", has_owner);
    v.field("has_invoker", has_invoker);
  }
  friend bool operator==(const RadiationType&, const RadiationType&) = default;
};

// The values that apply to one radiation.
struct EffectiveRadiation {
  // A view of the type's or the rules' text; empty means no warhead.
  std::string_view site_warhead;
  util::native_x87::NativeF64Bits level_factor{};
  std::int32_t duration_multiple = 0;
  std::int32_t application_delay = 0;
  std::int32_t application_delay_building = 0;
  std::int32_t building_damage_max_count = 0;
  std::int32_t level_max = 0;
  std::int32_t level_delay = 0;
  std::int32_t light_delay = 0;
  // Signed 16.16 fixed point.
  std::int32_t light_factor = 0;
  std::int32_t tint_factor = 0;
  Color color{};
  bool site_warhead_detonate = false;
  bool site_warhead_detonate_full = false;
  bool has_owner = false;
  bool has_invoker = false;
  friend bool operator==(const EffectiveRadiation&, const EffectiveRadiation&) = default;
};

struct RadiationTypeCatalog {
  std::vector<RadiationType> types;

  // The catalog holding its one unset type, "Radiation".
  static RadiationTypeCatalog with_default();

  // One rules pass: the listed and the weapon-named types, then each type's
  // section. Counts as a Helios read.
  void apply_pass(const ini_parser::IniFile& pass);
  void apply_pass_inner(const ini_parser::IniFile& pass);

  // The first type named `name` cut to 31 characters, ASCII case ignored.
  const RadiationType* entry(std::string_view name) const;

  // The values of the type `name` (or "Radiation" when it names none), each
  // unset one from `rules`.
  EffectiveRadiation effective(const ruleset::sections::RadiationRules& rules,
                               std::optional<std::string_view> name) const;

  static constexpr std::string_view kSavedName = "RadiationTypeCatalog";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
  }
  friend bool operator==(const RadiationTypeCatalog&, const RadiationTypeCatalog&) = default;
};

inline RadiationTypeCatalog with_default() { return RadiationTypeCatalog::with_default(); }

}  // namespace rules::helios_radiation
