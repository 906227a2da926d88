#include "sim/house/tracking.h"

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "util/state_hasher.h"
#include "util/wrapping.h"

namespace sim::house::tracking {

using game_entity::GameEntity;
using util::state_hasher::StateHasher;

namespace {

using Category = decltype(GameEntity{}.category);

void add(TypeCounts& counts, intern::InternedId type, std::int32_t delta) {
  std::int32_t& count = counts[type];
  count = util::wrapping::add(count, delta);
}

std::int32_t count_of(const TypeCounts& counts, intern::InternedId type) {
  const auto found = counts.find(type);
  return found == counts.end() ? 0 : found->second;
}

std::int32_t sum(const TypeCounts& counts) {
  std::int32_t total = 0;
  for (const auto& [type, count] : counts) total = util::wrapping::add(total, count);
  return total;
}

void hash_map(StateHasher& h, const TypeCounts& counts) {
  h.write_u64(counts.size());
  for (const auto& [type, count] : counts) {
    h.write_u32(type.value);
    h.write_i32(count);
  }
}

void hash_tagged(StateHasher& h, std::string_view tag, std::int32_t value) {
  if (value == 0) return;
  util::state_hasher::write_tag(h, tag);
  h.write_i32(value);
}

}  // namespace

bool counts_as_active(const GameEntity& entity) {
  if (entity.seldom->tracking_facts.dont_score) return false;
  return !(entity.category == Category::Infantry && entity.is_nominal_survivor());
}

void HouseTracking::track(GameEntity& entity, std::int32_t delta) {
  const auto& facts = entity.seldom->tracking_facts;
  if (facts.keep_alive) {
    keep_alive = util::wrapping::add(keep_alive, delta);
    if (entity.category == Category::Structure) keep_alive_buildings = util::wrapping::add(keep_alive_buildings, delta);
  }
  if (facts.insignificant || facts.dont_score) return;
  switch (entity.category) {
    case Category::Unit:
      vehicles = util::wrapping::add(vehicles, delta);
      if (facts.naval_combatant) navy = util::wrapping::add(navy, delta);
      add(unit_types, entity.type_ref, delta);
      break;
    case Category::Infantry: {
      auto& latches = entity.seldom->house_tracking_latches;
      if (delta > 0) {
        if (!latches.counted_infantry_total && !latches.skip_infantry_total_on_add) {
          latches.counted_infantry_total = true;
          infantry = util::wrapping::add(infantry, delta);
        }
      } else {
        const bool was_counted = latches.counted_infantry_total;
        latches.counted_infantry_total = false;
        if (was_counted) infantry = util::wrapping::add(infantry, delta);
      }
      add(infantry_types, entity.type_ref, delta);
      break;
    }
    case Category::Structure:
      if (facts.unit_like_building) {
        vehicles = util::wrapping::add(vehicles, delta);
        if (facts.naval_combatant) navy = util::wrapping::add(navy, delta);
      } else {
        buildings = util::wrapping::add(buildings, delta);
      }
      add(building_types, entity.type_ref, delta);
      break;
    case Category::Aircraft:
      add(aircraft_types, entity.type_ref, delta);
      break;
  }
}

namespace {

TypeCounts& active_map(HouseTracking& t, Category category) {
  switch (category) {
    case Category::Unit:
      return t.active_unit_types;
    case Category::Infantry:
      return t.active_infantry_types;
    case Category::Structure:
      return t.active_building_types;
    case Category::Aircraft:
      break;
  }
  return t.active_aircraft_types;
}

}  // namespace

void HouseTracking::added_to_game(const GameEntity& entity) {
  const auto& facts = entity.seldom->tracking_facts;
  if (facts.resource_gatherer) ++resource_gatherers;
  if (facts.resource_destination) ++resource_destinations;
  if (facts.war_factory) ++war_factories;
  if (entity.category == Category::Structure)
    storage_capacity = util::wrapping::add(storage_capacity, facts.storage_capacity);
  if (counts_as_active(entity)) add(active_map(*this, entity.category), entity.type_ref, 1);
}

void HouseTracking::removed_from_game(const GameEntity& entity) {
  const auto& facts = entity.seldom->tracking_facts;
  if (facts.war_factory) --war_factories;
  if (entity.category == Category::Structure) {
    storage_capacity = static_cast<std::int32_t>(static_cast<std::uint32_t>(storage_capacity) -
                                                 static_cast<std::uint32_t>(facts.storage_capacity));
  }
  if (counts_as_active(entity)) add(active_map(*this, entity.category), entity.type_ref, -1);
}

std::int32_t HouseTracking::owned_count(std::uint8_t category, intern::InternedId type) const {
  switch (static_cast<Category>(category)) {
    case Category::Unit:
      return count_of(unit_types, type);
    case Category::Infantry:
      return count_of(infantry_types, type);
    case Category::Structure:
      return count_of(building_types, type);
    case Category::Aircraft:
      return count_of(aircraft_types, type);
  }
  return 0;
}

std::int32_t HouseTracking::active_count(std::uint8_t category, intern::InternedId type) const {
  switch (static_cast<Category>(category)) {
    case Category::Unit:
      return count_of(active_unit_types, type);
    case Category::Infantry:
      return count_of(active_infantry_types, type);
    case Category::Structure:
      return count_of(active_building_types, type);
    case Category::Aircraft:
      return count_of(active_aircraft_types, type);
  }
  return 0;
}

std::int32_t HouseTracking::active_total() const {
  return util::wrapping::add(util::wrapping::add(sum(active_unit_types), sum(active_infantry_types)),
                             util::wrapping::add(sum(active_aircraft_types), sum(active_building_types)));
}

bool HouseTracking::units_destroyed() const { return sum(active_unit_types) <= 0 && sum(active_infantry_types) <= 0; }

bool HouseTracking::game_alive(bool onyx_form, bool short_game, std::span<const intern::InternedId> base_units,
                               std::optional<intern::InternedId> refinery, const entity_store::EntityStore& store,
                               intern::InternedId house) const {
  if (onyx_form) {
    if (keep_alive != 0) return true;
    if (short_game) {
      for (const auto unit : base_units) {
        if (count_of(unit_types, unit) != 0) return true;
      }
      return false;
    }
    const std::pair<Category, const TypeCounts*> kinds[] = {{Category::Unit, &active_unit_types},
                                                            {Category::Infantry, &active_infantry_types},
                                                            {Category::Aircraft, &active_aircraft_types}};
    for (const auto& [category, counts] : kinds) {
      if (sum(*counts) == 0) continue;
      for (const std::uint64_t id : store.owned_ids(house, category)) {
        const GameEntity* entity = store.get(id);
        if (entity != nullptr && (!entity->in_limbo() || entity->parasite.class_ != nullptr)) return true;
      }
    }
    return false;
  }
  if (short_game) {
    if (buildings > 0) return true;
    std::int32_t units = 0;
    for (std::size_t i = 0; i < base_units.size() && i < 3; ++i)
      units = util::wrapping::add(units, count_of(unit_types, base_units[i]));
    return units > 0;
  }
  std::int32_t total = util::wrapping::add(sum(active_unit_types), buildings);
  total = util::wrapping::add(total, sum(active_infantry_types));
  total = util::wrapping::add(total, sum(active_aircraft_types));
  if (refinery) total = util::wrapping::add(total, count_of(active_building_types, *refinery));
  return total != 0;
}

void HouseTracking::hash_defeat_counters(StateHasher& h) const {
  bool limbo = false;
  for (const auto& counts : helios_limbo_counts) limbo = limbo || !counts.empty();
  if (limbo) {
    util::state_hasher::write_tag(h, "helios-house-limbo-v1");
    h.write_u64(helios_limbo_counts.size());
    for (const auto& counts : helios_limbo_counts) hash_map(h, counts);
  }
  h.write_i32(buildings);
  hash_map(h, unit_types);
  h.write_i32(sum(active_unit_types));
  h.write_i32(sum(active_infantry_types));
  h.write_i32(sum(active_aircraft_types));
  hash_map(h, active_building_types);
  hash_tagged(h, "house-tracked-navy-v1", navy);
  hash_tagged(h, "house-storage-capacity-v1", storage_capacity);
  hash_tagged(h, "onyx-house-keep-alive-v1", keep_alive);
  hash_tagged(h, "onyx-house-keep-alive-buildings-v1", keep_alive_buildings);
}

void HouseTracking::hash_ai_team_counters(StateHasher& h) const {
  if (building_types.empty() && infantry_types.empty() && aircraft_types.empty() && active_unit_types.empty() &&
      active_infantry_types.empty() && active_aircraft_types.empty() && resource_destinations == 0) {
    return;
  }
  util::state_hasher::write_tag(h, "house-type-counts-v1");
  hash_map(h, building_types);
  hash_map(h, infantry_types);
  hash_map(h, aircraft_types);
  hash_map(h, active_unit_types);
  hash_map(h, active_infantry_types);
  hash_map(h, active_aircraft_types);
  h.write_i32(resource_destinations);
}

}  // namespace sim::house::tracking
