/*
 * Does small upkeep steps against host interfaces and keeps no state of its own between calls. The
 * fog and wake steps walk the entity store, the house steps take one house at a time, and the rest
 * serve single objects. What players should hear leaves as events on a sound channel, while
 * lasting changes go through the hosts or the caller's sound map. Several steps act only on
 * certain frames or when a stored state differs from the fresh answer.
 */
#include "sim/world/sim_frame_upkeep.h"

#include <algorithm>

#include "sim/game_entity/game_entity.h"
#include "util/log.h"

namespace sim::world::sim_frame_upkeep {

namespace {

constexpr std::string_view kLogTarget = "tilmark::sim::world::sim_frame_upkeep";

// A house's objects as the fog log line counts them.
struct OwnerSpread {
  std::uint64_t units = 0;
  // Each minimum starts at the top of the range and each maximum at 0, so the first object sets
  // both: a single object at rx 40 gives 40..40.
  std::uint16_t min_x = UINT16_MAX;
  std::uint16_t max_x = 0;
  std::uint16_t min_y = UINT16_MAX;
  std::uint16_t max_y = 0;
};

void log_fog_grid(const FogHost& fog, const entity_store::EntityStore& entities,
                  const intern::StringInterner& interner) {
  const auto [width, height] = fog.grid_size();
  const std::vector<FogOwnerCounts> owners = fog.owner_counts();
  util::log::info(kLogTarget, "Fog grid: {}x{}, {} owners", width, height, owners.size());
  for (const FogOwnerCounts& owner : owners) {
    util::log::info(kLogTarget, "  Owner '{}': {}/{} visible, {}/{} revealed", owner.owner, owner.visible, owner.total,
                    owner.revealed, owner.total);
  }
  // Keyed by the owner's id value, so the lines come out in ascending id order whatever the store
  // order.
  std::map<std::uint32_t, OwnerSpread> spreads;
  for (const game_entity::GameEntity& object : entities.values()) {
    OwnerSpread& spread = spreads[object.owner.value];
    ++spread.units;
    spread.min_x = std::min(spread.min_x, object.position.rx);
    spread.max_x = std::max(spread.max_x, object.position.rx);
    spread.min_y = std::min(spread.min_y, object.position.ry);
    spread.max_y = std::max(spread.max_y, object.position.ry);
  }
  for (const auto& [owner, spread] : spreads) {
    const intern::InternedId id{owner};
    // An owner id the interner has not issued is logged with an empty name instead of being looked
    // up.
    util::log::info(kLogTarget, "  Entities '{}': {} units, rx={}..{}, ry={}..{}",
                    interner.issued(id) ? interner.name(id) : std::string_view{}, spread.units, spread.min_x,
                    spread.max_x, spread.min_y, spread.max_y);
  }
}

// The cell of a coordinate and the offset in it (256 leptons a cell; the
// offset is never negative).
std::pair<std::int16_t, std::int32_t> cell_and_offset(std::int32_t leptons) {
  // The shift rounds down and the mask matches it, also below zero: 600 gives cell 2, offset 88,
  // and -1 gives cell -1, offset 255.
  return {static_cast<std::int16_t>(leptons >> 8), leptons & 0xFF};
}

}  // namespace

void refresh_fog(FogHost& fog, const entity_store::EntityStore& entities, const intern::StringInterner& interner,
                 std::uint64_t tick) {
  fog.begin_sight_frame();
  fog.mark_untracked_sight();
  fog.mark_cleared_cells();
  // The level is tested first so that the owner counts and the walk over all objects are skipped
  // when the lines would be dropped.
  if (tick == 1 && util::log::passes(util::log::Level::Info, util::log::max_level())) {
    log_fog_grid(fog, entities, interner);
  }
}

void spawn_wakes_for_frame(std::uint32_t binary_frame, const entity_store::EntityStore& entities,
                           const ::map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, WakeHost& wakes) {
  // Passes frames 0, 8, 10, 16, 20, 24 and so on; frame 40 fits both divisors but still gives one
  // round of wakes.
  if (binary_frame % 10 != 0 && binary_frame % 8 != 0) return;
  if (terrain == nullptr) return;
  // Anchors are gathered before the first spawn, so spawn_wake never runs while the store is being
  // walked and no anchor depends on a wake of the same frame.
  std::vector<WakeAnchor> anchors;
  for (const game_entity::GameEntity& object : entities.values()) {
    if (object.on_bridge.value || wakes.excluded_from_wakes(object)) continue;
    const auto index = terrain->native_fixed_cell_index(static_cast<std::int16_t>(object.position.rx),
                                                        static_cast<std::int16_t>(object.position.ry));
    // The index test must come first: a position without a fixed cell has no land type to read.
    if (!index || terrain->cells[*index].land_type != kWaterLandType) continue;
    if (const auto anchor = wakes.wake_anchor_for(object, binary_frame)) anchors.push_back(*anchor);
  }
  for (const WakeAnchor& anchor : anchors) {
    const auto [cell_x, offset_x] = cell_and_offset(anchor.x);
    const auto [cell_y, offset_y] = cell_and_offset(anchor.y);
    const auto spawned = wakes.spawn_wake({cell_x, cell_y, offset_x, offset_y, wake_level(anchor.z)});
    if (!spawned)
      util::log::debug(kLogTarget, "wake [{}] did not construct: {}", wakes.wake_animation_name(), spawned.error());
  }
}

bool spy_sat_up(const HouseUpkeepHost& houses, intern::InternedId house) {
  const bool power_matters = houses.power_matters(house);
  const bool extension = houses.extension_mode();
  for (const SpyBuilding& building : houses.buildings(house)) {
    if (!building.present || building.in_limbo || (power_matters && !building.powered) || building.selling ||
        !building.provides_spy_sat || (extension && building.disabled)) {
      continue;
    }
    // The first building that passes the filter settles the answer. If it is going down, the
    // result is false even when a later one would still provide the satellite.
    return !building.going_down;
  }
  return false;
}

// The radar flag is cleared even when nothing changed. The map transition and the stored flag
// follow for every house whose state flips, local or not; only the sound is kept to the local
// player.
void assess_house_spy_sat(HouseUpkeepHost& houses, intern::InternedId house, SoundChannel& sounds) {
  houses.clear_radar_dirty(house);
  const bool up = spy_sat_up(houses, house);
  // Comparing with the stored flag makes this act on the flip alone, so repeated calls in the same
  // state neither redo the map nor replay the sound.
  if (up == houses.spy_sat_active(house)) return;
  houses.transition_house_map(house, up);
  houses.set_spy_sat_active(house, up);
  if (!houses.is_local_player(house)) return;
  if (auto sound = houses.spy_sat_sound(up)) {
    frame_effects::SimSoundEvent event;
    event.sound = rules::sound_ini::SoundReference::by_name(std::move(*sound));
    event.kind = frame_effects::kRulesNamedSound;
    sounds.emit(std::move(event));
  }
}

void update_house_anger_and_activation(HouseUpkeepHost& houses, intern::InternedId house, std::uint32_t binary_frame,
                                       bool world_has_houses) {
  if (binary_frame % 100 == 0 && world_has_houses) {
    for (std::int32_t& score : houses.grudge_scores(house)) {
      // Scores sink towards 1 and stop there: 3 becomes 2, then 1 at the next multiple of 100.
      // Zero and negative scores are left alone.
      if (score > 1) --score;
    }
  }
  if (houses.counts_as_human(house)) return;
  // Nothing here records an earlier activation, so activate_ai is called on each update while
  // either condition holds.
  if (houses.auto_base_building(house) || houses.iq_reached_activation(house)) houses.activate_ai(house);
}

void move_unit_voice(ObjectSounds& sounds, SoundChannel& channel, std::uint64_t old_id, std::uint64_t new_id) {
  // A sound already stored under new_id is replaced, but only when the old object had one;
  // otherwise the new object's entry stays.
  if (auto entry = sounds.extract(old_id)) sounds.insert_or_assign(new_id, std::move(entry.mapped()));
  frame_effects::SimSoundEvent event;
  event.kind = frame_effects::kVoiceMovedSound;
  event.payload = frame_effects::VoiceMove{old_id, new_id};
  channel.emit(std::move(event));
}

void announce_super_weapon_building_complete(const entity_store::EntityStore& entities, const SuperWeaponSource& source,
                                             SoundChannel& channel, std::uint64_t building_id) {
  const game_entity::GameEntity* building = entities.get(building_id);
  // The category test guards the dereference of building->building on the next line.
  if (building == nullptr || building->category != game_entity::EntityCategory::Structure) return;
  if (building->building->building_sale) return;
  const auto super_weapon = source.super_weapon_of(*building);
  if (!super_weapon) return;
  frame_effects::SimSoundEvent event;
  event.kind = frame_effects::kSuperWeaponAnnouncement;
  event.payload = frame_effects::SuperWeaponAnnounced{static_cast<std::int32_t>(building->owner.value), *super_weapon};
  channel.emit(std::move(event));
}

}  // namespace sim::world::sim_frame_upkeep
