/*
 * Turns ini text into movement zones, speed types and locomotor kinds, and those values back into
 * names, and answers small questions about them. The lookups scan constant tables without regard
 * to ASCII case; for speed types and locomotor kinds the table position is cast to the
 * enumeration, so table order and enumeration values must agree. Zone text that matches no entry
 * is logged and gives none, while speed type and class identifier lookups fail silently.
 */
#include "rules/locomotor_type.h"

#include <array>
#include <utility>

#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace rules::locomotor_type {

namespace {

// Goes through the variant index because the stored number can't index the names directly:
// SpeedType::Invalid is -1 but its name stands last, at index 8. A value outside the declared ones
// ends in invariant_failed.
template <class E>
std::string_view name_of(E value) {
  const auto index = util::save_codec::enum_index(value);
  if (!index) util::invariant_failed("a movement enumeration holds one of its declared values");
  return util::save_codec::EnumForm<E>::kVariants[*index];
}

constexpr std::string_view kLogTarget = "tilmark_rules::rules::locomotor_type";

// Pairs a lower-case ini spelling with its zone, so that several spellings can share one zone and
// the table order is free of the enumeration values.
struct ZoneName {
  std::string_view name;
  MovementZone zone;
};
// Fourteen spellings for thirteen zones, as Subterranean has two. Invalid has no entry, so the
// text "invalid" is treated as unknown.
constexpr std::array<ZoneName, 14> kZoneNames = {{{"normal", MovementZone::Normal},
                                                  {"crusher", MovementZone::Crusher},
                                                  {"destroyer", MovementZone::Destroyer},
                                                  {"amphibiousdestroyer", MovementZone::AmphibiousDestroyer},
                                                  {"amphibiouscrusher", MovementZone::AmphibiousCrusher},
                                                  {"amphibious", MovementZone::Amphibious},
                                                  {"subterranean", MovementZone::Subterranean},
                                                  {"subterannean", MovementZone::Subterranean},
                                                  {"infantry", MovementZone::Infantry},
                                                  {"infantrydestroyer", MovementZone::InfantryDestroyer},
                                                  {"fly", MovementZone::Fly},
                                                  {"water", MovementZone::Water},
                                                  {"waterbeach", MovementZone::WaterBeach},
                                                  {"crusherall", MovementZone::CrusherAll}}};

// By value, Foot to FloatBeach.
constexpr std::array<std::string_view, 8> kSpeedTypeNames = {"foot",   "track", "wheel",      "hover",
                                                             "winged", "float", "amphibious", "floatbeach"};

// In kind order, without braces.
constexpr std::array<std::string_view, 10> kClassIds = {
    "4A582741-9839-11D1-B709-00A024DDAFD1", "4A582742-9839-11D1-B709-00A024DDAFD1",
    "4A582744-9839-11D1-B709-00A024DDAFD1", "4A582746-9839-11D1-B709-00A024DDAFD1",
    "4A582747-9839-11D1-B709-00A024DDAFD1", "2BEA74E1-7CCA-11D3-BE14-00104B62A16C",
    "92612C46-F71F-11D1-AC9F-006008055BB5", "B7B49766-E576-11D3-9BD9-00104B972FE8",
    "4A582743-9839-11D1-B709-00A024DDAFD1", "55D141B8-DB94-11D1-AC98-006008055BB5"};

}  // namespace

std::optional<MovementZone> movement_zone_from_ini(std::string_view text) {
  const std::string_view trimmed = util::ascii::trim(text);
  for (const ZoneName& entry : kZoneNames) {
    if (util::ascii::equals_ignore_case(trimmed, entry.name)) return entry.zone;
  }
  // Logs the text as passed in, before trimming, so stray blanks show up in the warning.
  util::log::warn(kLogTarget, "Unknown MovementZone '{}', preserving binary invalid row -1", text);
  return std::nullopt;
}

std::optional<MovementZone> movement_zone_from_du2_ini(std::string_view text) {
  const auto zone = movement_zone_from_ini(text);
  // An empty optional also differs from CrusherAll, so an unknown name returns here with the one
  // warning already logged by movement_zone_from_ini.
  if (zone != MovementZone::CrusherAll) return zone;
  util::log::warn(kLogTarget, "Unknown DU2 MovementZone '{}', preserving binary invalid row -1", text);
  return std::nullopt;
}

std::optional<std::uint8_t> matrix_row(MovementZone zone) {
  // Without this test Invalid, stored as -1, would become row 255.
  if (zone == MovementZone::Invalid) return std::nullopt;
  return static_cast<std::uint8_t>(zone);
}

bool can_use_bridges(MovementZone zone) {
  switch (zone) {
    case MovementZone::Fly:
    case MovementZone::Water:
    case MovementZone::WaterBeach:
    case MovementZone::Invalid:
      return false;
    // A zone added to the enumeration lands here and may cross bridges unless it is listed above.
    default:
      return true;
  }
}

std::array<MovementZone, 13> all_ground() {
  std::array<MovementZone, 13> zones{};
  // Relies on the valid zones being numbered 0 to 12 without gaps; Invalid at -1 stays out.
  for (std::size_t i = 0; i < zones.size(); ++i) zones[i] = static_cast<MovementZone>(i);
  return zones;
}

SpeedType speed_type_from_ini(std::string_view text) {
  for (std::size_t i = 0; i < kSpeedTypeNames.size(); ++i) {
    // The text is compared as it stands, so " foot" with a leading blank gives Invalid, unlike the
    // zone lookup.
    if (util::ascii::equals_ignore_case(text, kSpeedTypeNames[i])) return static_cast<SpeedType>(i);
  }
  return SpeedType::Invalid;
}

// Follows the number order except that Hover (3) goes to Float (5), passing over Winged (4), so
// adding one to the value would not do. Must stay the mirror of cycle_prev for the seven types in
// the cycle.
SpeedType cycle_next(SpeedType speed_type) {
  switch (speed_type) {
    case SpeedType::Foot:
      return SpeedType::Track;
    case SpeedType::Track:
      return SpeedType::Wheel;
    case SpeedType::Wheel:
      return SpeedType::Hover;
    case SpeedType::Hover:
      return SpeedType::Float;
    case SpeedType::Float:
      return SpeedType::Amphibious;
    case SpeedType::Amphibious:
      return SpeedType::FloatBeach;
    case SpeedType::FloatBeach:
      return SpeedType::Foot;
    case SpeedType::Winged:
    case SpeedType::Invalid:
      return SpeedType::Track;
  }
  // Reached for a number outside the declared values, for which no case above returns.
  util::invariant_failed("a speed type holds one of its declared values");
}

SpeedType cycle_prev(SpeedType speed_type) {
  switch (speed_type) {
    case SpeedType::Foot:
      return SpeedType::FloatBeach;
    case SpeedType::Track:
      return SpeedType::Foot;
    case SpeedType::Wheel:
      return SpeedType::Track;
    case SpeedType::Hover:
      return SpeedType::Wheel;
    case SpeedType::Float:
      return SpeedType::Hover;
    case SpeedType::Amphibious:
      return SpeedType::Float;
    case SpeedType::FloatBeach:
      return SpeedType::Amphibious;
    case SpeedType::Winged:
    case SpeedType::Invalid:
      return SpeedType::FloatBeach;
  }
  util::invariant_failed("a speed type holds one of its declared values");
}

std::optional<LocomotorKind> kind_from_clsid(std::string_view text) {
  std::string_view id = util::ascii::trim(text);
  // The size test keeps front and back off an empty view and stops a lone brace from matching both
  // ends. One pair is removed, and blanks inside the braces stay and prevent a match; "{}" becomes
  // empty and gives none.
  if (id.size() >= 2 && id.front() == '{' && id.back() == '}') id = id.substr(1, id.size() - 2);
  for (std::size_t i = 0; i < kClassIds.size(); ++i) {
    // The table position is the kind's number: the entry at index 5 selects Ship. Reordering
    // kClassIds would change which locomotor an identifier selects.
    if (util::ascii::equals_ignore_case(id, kClassIds[i])) return static_cast<LocomotorKind>(i);
  }
  return std::nullopt;
}

std::string_view name(LocomotorKind kind) { return name_of(kind); }
std::string_view name(SpeedType speed_type) { return name_of(speed_type); }
std::string_view name(MovementZone zone) { return name_of(zone); }

}  // namespace rules::locomotor_type
