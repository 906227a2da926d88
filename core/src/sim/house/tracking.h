#pragma once

// A house's running counts of what it owns and what is active in the game,
// fed by the per-object tracking facts. Maps are keyed by the type's
// interned id; an entry made at 0 is never removed.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "sim/intern/intern.h"

namespace util::state_hasher {
class StateHasher;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::house::tracking {

using TypeCounts = std::map<intern::InternedId, std::int32_t>;

struct ForceValues {
  std::int32_t infantry = 0;
  std::int32_t vehicles = 0;
  std::int32_t air = 0;
  friend bool operator==(const ForceValues&, const ForceValues&) = default;

  static constexpr std::string_view kSavedName = "ForceValues";
  template <class V>
  void fields(V& v) {
    v.field("infantry", infantry);
    v.field("vehicles", vehicles);
    v.field("air", air);
  }
};

struct HouseTracking {
  std::array<TypeCounts, 4> helios_limbo_counts{};
  std::int32_t buildings = 0;
  std::int32_t vehicles = 0;
  std::int32_t navy = 0;
  std::int32_t infantry = 0;
  TypeCounts unit_types;
  TypeCounts building_types;
  TypeCounts infantry_types;
  TypeCounts aircraft_types;
  TypeCounts active_unit_types;
  TypeCounts active_infantry_types;
  TypeCounts active_aircraft_types;
  TypeCounts active_building_types;
  std::int32_t resource_gatherers = 0;
  std::int32_t resource_destinations = 0;
  std::int32_t war_factories = 0;
  ForceValues force_values;
  std::int32_t airport_docks = 0;
  std::array<std::int32_t, 5> factories{};
  std::int32_t storage_capacity = 0;
  std::int32_t keep_alive = 0;
  std::int32_t keep_alive_buildings = 0;
  friend bool operator==(const HouseTracking&, const HouseTracking&) = default;

  // Counts the object in (+1) or out (-1) of the owned counts; its infantry
  // latches follow.
  void track(game_entity::GameEntity& entity, std::int32_t delta);
  // The active and economy counts as the object enters and finally leaves
  // the game. Force values need the house's cost factors: the caller's.
  void added_to_game(const game_entity::GameEntity& entity);
  void removed_from_game(const game_entity::GameEntity& entity);

  // The owned and active count of a type of the category (0 when absent).
  std::int32_t owned_count(std::uint8_t category, intern::InternedId type) const;
  std::int32_t active_count(std::uint8_t category, intern::InternedId type) const;
  // The sum over the four active maps.
  std::int32_t active_total() const;
  // No vehicle and no infantry active.
  bool units_destroyed() const;

  // Whether the house still holds something that keeps it in the match;
  // `base_units` are the rules' base-unit types that are interned,
  // `refinery` the third refinery type when interned.
  bool game_alive(bool onyx_form, bool short_game, std::span<const intern::InternedId> base_units,
                  std::optional<intern::InternedId> refinery, const entity_store::EntityStore& store,
                  intern::InternedId house) const;

  void hash_defeat_counters(util::state_hasher::StateHasher& h) const;
  void hash_ai_team_counters(util::state_hasher::StateHasher& h) const;

  static constexpr std::string_view kSavedName = "HouseTracking";
  template <class V>
  void fields(V& v) {
    v.field("helios_limbo_counts", helios_limbo_counts);
    v.field("buildings", buildings);
    v.field("vehicles", vehicles);
    v.field("navy", navy);
    v.field("infantry", infantry);
    v.field("unit_types", unit_types);
    v.field("building_types", building_types);
    v.field("infantry_types", infantry_types);
    v.field("aircraft_types", aircraft_types);
    v.field("active_unit_types", active_unit_types);
    v.field("active_infantry_types", active_infantry_types);
    v.field("active_aircraft_types", active_aircraft_types);
    v.field("active_building_types", active_building_types);
    v.field("resource_gatherers", resource_gatherers);
    v.field("resource_destinations", resource_destinations);
    v.field("war_factories", war_factories);
    v.field("force_values", force_values);
    v.field("airport_docks", airport_docks);
    v.field("factories", factories);
    v.field("storage_capacity", storage_capacity);
    v.field("keep_alive", keep_alive);
    v.field("keep_alive_buildings", keep_alive_buildings);
  }
};

// Whether the object counts in its category's active map. The same test
// decides the count in and the count out, so a count never outlives its
// object: a DontScore object and a nominal-survivor infantry are counted
// neither way.
bool counts_as_active(const game_entity::GameEntity& entity);

}  // namespace sim::house::tracking
