#include "sim/world/world_hash_entity.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

#include "sim/game_entity.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/world_hash.h"
#include "util/panic.h"
#include "util/state_hasher_tag.h"

namespace sim::world::world_hash {

using game_entity::GameEntity;
using util::state_hasher::StateHasher;
using util::state_hasher::write_literal_tag;

namespace {

// The hot values the digest reads.
struct HashedHot {
  std::uint32_t body_frame_counter = 0;
  std::uint32_t unit_firing_counter = 0;
  std::uint32_t unit_death_counter = UINT32_MAX;
  std::int32_t estimated_health = 0;
  bool turret_rotate_latch = false;
  entity_store::SpatialThreat cached_spatial_threat;

  static HashedHot of(const entity_store::HotRow& row) {
    return {row.body_frame_counter,     row.unit_firing_counter, row.unit_death_counter,
            row.estimated_health.value, row.turret_rotate_latch, row.cached_spatial_threat};
  }
  // The slot's entries, read in place.
  static HashedHot at(const entity_store::HotComponents& hot, std::size_t slot) {
    return {hot.body_frame_counter[slot],     hot.unit_firing_counter[slot],      hot.unit_death_counter[slot],
            hot.estimated_health[slot].value, hot.turret_rotate_latch[slot] != 0, hot.cached_spatial_threat[slot]};
  }
};

struct WorkItem {
  const GameEntity* object;
  HashedHot hot;
  std::uint32_t owed;
};

void fold_timer(StateHasher& h, const timer::CdTimer& t) {
  h.write_i32(t.start_frame);
  h.write_i32(t.duration);
}

bool is_default(const timer::CdTimer& t) { return t == timer::CdTimer{}; }

// A fixed array of plain u16: its length, then its bytes in one write.
template <std::size_t N>
void fold_u16_array(StateHasher& h, const std::array<std::uint16_t, N>& values) {
  std::array<std::uint8_t, 2 * N> bytes{};
  for (std::size_t i = 0; i < N; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(values[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(values[i] >> 8);
  }
  h.write_u64(N);
  h.write(bytes);
}

void fold_optional_id(StateHasher& h, const std::optional<std::uint64_t>& id) {
  if (!id) {
    h.write_u64(0);
    return;
  }
  h.write_u64(1);
  h.write_u64(*id);
}

void fold_facing(StateHasher& h, const movement::facing_class::FacingClass& f) { f.fold_hash(h); }

// A parasite's hold, then the victim side: the eater and the launch lock.
// An untouched grapple folds nothing.
void fold_parasite(StateHasher& h, const combat::parasite::FootParasite& p) {
  if (const auto* state = p.class_.get()) {
    write_literal_tag<"parasite-v193">(h);
    h.write_i64(state->victim ? 1 : 0);
    if (state->victim) h.write_u64(*state->victim);
    fold_timer(h, state->suppression);
    fold_timer(h, state->damage);
    const auto& g = state->grapple;
    if (g != combat::parasite::GrappleState{}) {
      write_literal_tag<"parasite-grapple-v371">(h);
      fold_optional_id(h, g.anim);
      h.write_i32(g.phase);
      h.write_i32(g.stage);
      h.write_i32(g.delay);
      h.write_u8(g.invalidated ? 1 : 0);
    }
  }
  if (p.eater || p.launch_lock != 0) {
    write_literal_tag<"parasite-victim-v193">(h);
    fold_optional_id(h, p.eater);
    h.write_u32(p.launch_lock);
  }
}

void fold_object(const GameEntity& o, const HashedHot& hot, const bomb::BombList& bombs, std::uint32_t owed_visits,
                 StateHasher& h);

std::uint64_t digest_of(const WorkItem& item, const bomb::BombList& bombs, bool network) {
  StateHasher h;
  fold_object(*item.object, item.hot, bombs, item.owed, h);
  if (network) {
    write_literal_tag<"network-discovery-v1">(h);
    h.write_u32(item.object->seldom->discovery.network_human_discovery);
    h.write_u8(item.object->seldom->discovery.network_other_discovery);
  }
  return h.finish();
}

std::vector<WorkItem> work_list(const entity_store::EntityStore& store, std::span<const GameEntity* const> objects) {
  std::vector<WorkItem> items;
  items.reserve(objects.size());
  if (objects.size() == store.len()) {
    // The objects are the store's own, in store order: the occupied slots
    // follow in the same order, and their hot values and owed visits are
    // read in place.
    const entity_store::Columns& columns = store.columns();
    const std::size_t slots = std::min(columns.ids.size(), columns.entities.size());
    if (columns.sleep_cells.size() < slots || columns.hot.size() < slots) {
      util::invariant_failed("every slot of the store has its sleep cell and hot values");
    }
    std::size_t i = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      if (columns.entities[slot] == nullptr) continue;
      items.push_back({objects[i++], HashedHot::at(columns.hot, slot), columns.sleep_cells[slot].owed_visits});
    }
    return items;
  }
  for (const GameEntity* object : objects) {
    items.push_back({object, HashedHot::of(store.hot_of(object->stable_id).value_or(entity_store::HotRow{})),
                     store.owed_visits(object->stable_id)});
  }
  return items;
}

std::vector<std::uint64_t> digests_on(parallel::WorkerPool* pool, const entity_store::EntityStore& store,
                                      const bomb::BombList& bombs, const scenario_session::ScenarioSession& session,
                                      std::span<const GameEntity* const> objects) {
  const bool network = scenario_session::is_network_mode(session.game_mode);
  const std::vector<WorkItem> items = work_list(store, objects);
  std::vector<std::uint64_t> digests(items.size());
  const std::size_t threads = pool == nullptr ? 1 : pool->thread_count();
  if (threads <= 1) {
    for (std::size_t i = 0; i < items.size(); ++i) digests[i] = digest_of(items[i], bombs, network);
    return digests;
  }
  // One index range per thread; each writes its own digests back by index.
  const std::size_t chunk = (items.size() + threads - 1) / threads;
  parallel::Scope scope(*pool);
  for (std::size_t first = 0; first < items.size(); first += chunk) {
    const std::size_t last = std::min(items.size(), first + chunk);
    scope.spawn([&items, &digests, &bombs, first, last, network] {
      for (std::size_t i = first; i < last; ++i) digests[i] = digest_of(items[i], bombs, network);
    });
  }
  scope.wait();
  return digests;
}

}  // namespace

std::vector<std::uint64_t> entity_digests(const entity_store::EntityStore& store, const bomb::BombList& bombs,
                                          const scenario_session::ScenarioSession& session,
                                          std::span<const GameEntity* const> objects) {
  parallel::WorkerPool* pool = objects.size() < kEntityDigestPoolThreshold ? nullptr : &parallel::process_pool();
  return digests_on(pool, store, bombs, session, objects);
}

std::vector<std::uint64_t> entity_digests_on(parallel::WorkerPool& pool, const entity_store::EntityStore& store,
                                             const bomb::BombList& bombs,
                                             const scenario_session::ScenarioSession& session,
                                             std::span<const GameEntity* const> objects) {
  return digests_on(&pool, store, bombs, session, objects);
}

std::vector<std::uint64_t> entity_digests_serial(const entity_store::EntityStore& store, const bomb::BombList& bombs,
                                                 const scenario_session::ScenarioSession& session,
                                                 std::span<const GameEntity* const> objects) {
  return digests_on(nullptr, store, bombs, session, objects);
}

std::vector<const GameEntity*> stored_objects(const entity_store::EntityStore& store) {
  std::vector<const GameEntity*> objects;
  objects.reserve(store.len());
  for (const GameEntity& object : store.values()) objects.push_back(&object);
  return objects;
}

namespace {

// The sections of the record that are built in this tree, in the digest's
// order; sections of parts the record does not hold yet fold nothing.
void fold_object(const GameEntity& o, const HashedHot& hot, const bomb::BombList& bombs, std::uint32_t owed_visits,
                 StateHasher& h) {
  using entity::hash_locomotor;
  using entity::hash_mission_leaf;
  const game_entity::Seldom& s = *o.seldom;
  h.write_u64(o.stable_id);
  if (s.production_start_price != 0) {
    write_literal_tag<"production-start-price">(h);
    h.write_i32(s.production_start_price);
  }
  if (s.useless) write_literal_tag<"techno-useless-v1">(h);
  write_literal_tag<"techno-ammo-reload-v1">(h);
  h.write_u8(s.ammo.has_value());
  if (s.ammo && o.category == game_entity::EntityCategory::Aircraft) {
    write_literal_tag<"aircraft-ammo-v170">(h);
    h.write_i32(s.ammo->current);
    h.write_i32(s.ammo->max);
    h.write_u8(s.ammo->pending_release);
    fold_optional_id(h, s.ammo->dock);
  } else if (s.ammo) {
    h.write_i32(s.ammo->current);
  }
  fold_timer(h, s.ammo_reload_timer);
  const auto& cash_timers = s.onyx->cash_upgrade_timers;
  if (std::ranges::any_of(cash_timers, [](const timer::CdTimer& t) { return !is_default(t); })) {
    write_literal_tag<"onyx-produce-cash-upgrades-v1">(h);
    h.write_u64(cash_timers.size());
    for (const timer::CdTimer& t : cash_timers) fold_timer(h, t);
  }
  fold_parasite(h, o.parasite);
  if (s.onyx->onyx_secret_lab_placed) write_literal_tag<"onyx-secret-lab-placed-v1">(h);
  if (s.object_group != -1) {
    write_literal_tag<"techno-object-group-v1">(h);
    h.write_i32(s.object_group);
  }
  if (s.unit_follower || s.is_unit_follower) {
    write_literal_tag<"unit-follower-v1">(h);
    fold_optional_id(h, s.unit_follower);
    h.write_u8(s.is_unit_follower);
  }
  if (s.techno_ctor_random_word != 0) {
    write_literal_tag<"techno-constructor-v1">(h);
    h.write_u16(s.techno_ctor_random_word);
    h.write_u64(0);
  }
  const building_upgrades::BuildingUpgrades& upgrades = o.building->building_upgrades;
  if (upgrades != building_upgrades::BuildingUpgrades{}) {
    write_literal_tag<"building-installed-upgrades-v458">(h);
    h.write_i8(upgrades.count);
    h.write_u64(upgrades.types.size());
    for (const auto& type : upgrades.types) {
      h.write_u64(type.has_value());
      if (type) h.write_u32(type->value);
    }
  }
  write_literal_tag<"building-body-v277">(h);
  o.hash_building_body(h);
  if (!is_default(s.auto_death_timer)) {
    write_literal_tag<"helios-auto-death-timer-v1">(h);
    fold_timer(h, s.auto_death_timer);
  }
  if (s.should_be_dead) {
    write_literal_tag<"helios-should-be-dead-v1">(h);
    h.write_u8(1);
  }
  if (!is_default(s.passenger_deletion_timer)) {
    write_literal_tag<"helios-passenger-deletion-timer-v1">(h);
    fold_timer(h, s.passenger_deletion_timer);
  }
  if (const auto& multiplier = s.onyx->factory_plant_multiplier) {
    write_literal_tag<"onyx-plant-multiplier-v1">(h);
    h.write_u64(multiplier->bits());
  }
  if (s.house_tracking_latches != house_tracking::InfantryTrackingLatches{}) {
    write_literal_tag<"house-tracking-infantry-latches-v1">(h);
    h.write_u8(s.house_tracking_latches.counted_infantry_total);
    h.write_u8(s.house_tracking_latches.skip_infantry_total_on_add);
  }
  h.write_u8(o.lifecycle.object_alive);
  h.write_u8(o.lifecycle.in_limbo);
  h.write_u8(o.lifecycle.cell_marked);
  h.write_u8(o.deactivated.value);
  h.write_u8(o.in_playfield.value);
  h.write_u8(s.mission_only);
  if (s.on_carryall) write_literal_tag<"foot-on-carryall-v1">(h);
  h.write_u16(o.position.rx);
  h.write_u16(o.position.ry);
  h.write_u8(o.position.z);
  if (o.position.exact_z_leptons) {
    write_literal_tag<"exact-object-z-leptons-v1">(h);
    h.write_i32(*o.position.exact_z_leptons);
  }
  h.write_i32(o.position.sub_x.bits);
  h.write_i32(o.position.sub_y.bits);
  fold_facing(h, o.body_facing);
  if (s.barrel_elevation != movement::facing_class::FacingClass{std::nullopt, 0, 0, 0, 768}) {
    write_literal_tag<"barrel-elevation-v1">(h);
    fold_facing(h, s.barrel_elevation);
  }
  h.write_u32(hot.body_frame_counter);
  if (hot.unit_firing_counter != UINT32_MAX) {
    write_literal_tag<"unit-firing-counter-v1">(h);
    h.write_u32(hot.unit_firing_counter);
  }
  if (hot.unit_death_counter != UINT32_MAX) {
    write_literal_tag<"unit-death-counter-v1">(h);
    h.write_u32(hot.unit_death_counter);
  }
  if (s.tesla_charger.active) write_literal_tag<"foot-tesla-charger-v1">(h);
  const game_entity::OnyxPart& onyx = *s.onyx;
  if (o.category == game_entity::EntityCategory::Structure && o.building->building_loss_index != 0) {
    write_literal_tag<"building-loss-index-v1">(h);
    h.write_i32(o.building->building_loss_index);
  }
  if (o.category == game_entity::EntityCategory::Structure) {
    if (const auto& pending = o.building->pending_building_fire.pending) {
      write_literal_tag<"building-delayed-fire-v1">(h);
      h.write_i32(pending->remaining_ticks);
      if (const auto* weapon = std::get_if<techno_ai::DelayedWeapon>(&pending->fire)) {
        h.write_u8(0);
        h.write_u8(static_cast<std::uint8_t>(weapon->slot));
      } else {
        const auto& to = std::get<techno_ai::SupportBeam>(pending->fire).to;
        h.write_u8(1);
        h.write_i32(to.x);
        h.write_i32(to.y);
        h.write_i32(to.z);
      }
    }
  }
  if (o.unit_delivery_no_base) write_literal_tag<"unit-delivery-no-base-v1">(h);
  if (onyx.onyx_chronoshifting) write_literal_tag<"onyx-building-chronoshift-v1">(h);
  if (const auto& target = o.rare_links->onyx_super_target) {
    write_literal_tag<"onyx-super-target-v1">(h);
    h.write_u16(target->first);
    h.write_u16(target->second);
  }
  o.hash_emp_state(h);
  if (onyx.sensor_array_counter != 0) {
    write_literal_tag<"onyx-sensor-array-counter-v1">(h);
    h.write_u32(onyx.sensor_array_counter);
  }
  if (!onyx.onyx_dock_reload_timers.empty()) {
    write_literal_tag<"onyx-dock-reload-timers-v1">(h);
    h.write_u64(onyx.onyx_dock_reload_timers.size());
    for (const std::int32_t each : onyx.onyx_dock_reload_timers) h.write_i32(each);
  }
  if (onyx.onyx_firestorm_wall != 0) {
    write_literal_tag<"onyx-firestorm-wall-frame-v1">(h);
    h.write_u32(onyx.onyx_firestorm_wall);
  }
  const std::pair<std::string_view, const timer::CdTimer*> onyx_timers[] = {
      {"onyx-sonar-timer-v1", &onyx.sonar_timer},
      {"onyx-disable-weapons-timer-v1", &onyx.onyx_disable_weapons},
      {"onyx-self-heal-combat-timer-v1", &onyx.onyx_self_heal_combat}};
  for (const auto& [tag, timer] : onyx_timers) {
    if (is_default(*timer)) continue;
    write_tag(h, tag);
    fold_timer(h, *timer);
  }
  o.hash_attach_effects(h);
  h.write_u32(o.owner.value);
  if (onyx.original_factory_country) {
    write_literal_tag<"onyx-original-factory-country-v1">(h);
    h.write_u16(*onyx.original_factory_country);
  }
  if (onyx.onyx_wave_weapon_slot != 0) {
    write_literal_tag<"onyx-wave-weapon-slot-v1">(h);
    h.write_u8(onyx.onyx_wave_weapon_slot);
  }
  if (s.initial_owner != o.owner) {
    write_literal_tag<"techno-initial-owner-v1">(h);
    h.write_u32(s.initial_owner.value);
  }
  h.write_i32(o.health.current);
  h.write_i32(hot.estimated_health);
  h.write_u32(o.type_ref.value);
  h.write_u8(static_cast<std::uint8_t>(o.category));
  const crates::CrateMultipliers& crate = *s.crate_multipliers;
  if (const auto& armor = s.onyx->attached_armor) {
    write_literal_tag<"attached-armor-v1">(h);
    h.write_u64(armor->bits());
  }
  if (crate.firepower != crates::CrateMultipliers{}.firepower) {
    write_literal_tag<"firepower-mult-v1">(h);
    h.write_u64(crate.firepower.bits());
  }
  if (const auto& firepower = s.onyx->attached_firepower) {
    write_literal_tag<"attached-firepower-v1">(h);
    h.write_u64(firepower->bits());
  }
  if (crate.levels != decltype(crate.levels){} || crate.extra_levels != decltype(crate.extra_levels){}) {
    write_literal_tag<"upgrade-crate-levels-v1">(h);
    fold_u16_array(h, crate.levels);
    fold_u16_array(h, crate.extra_levels);
  }
  if (!is_default(o.building->ai_placement_timer)) {
    write_literal_tag<"ai-placement-timer-v1">(h);
    fold_timer(h, o.building->ai_placement_timer);
  }
  if (hot.cached_spatial_threat) {
    write_literal_tag<"techno-spatial-threat-v1">(h);
    h.write_i32(*hot.cached_spatial_threat);
  }
  o.navigation.fold_hash(h);
  if (o.locomotor) {
    h.write_u8(1);
    hash_locomotor(*o.locomotor, h);
  } else {
    h.write_u8(0);
  }
  h.write_u8(o.on_bridge.value);
  o.hash_capture_infantry_type(h);
  if (const auto& behind = o.rare_links->behind_anim) {
    write_literal_tag<"behind-anim">(h);
    h.write_u64(*behind);
  }
  if (const auto bomb = bombs.find(o.stable_id); bomb != bombs.end()) {
    h.write_u32(56);
    fold_optional_id(h, bomb->second.planter);
    h.write_u32(bomb->second.planter_house.value);
    h.write_i32(bomb->second.start_frame);
    h.write_i32(bomb->second.end_frame);
  }
  if (!hot.turret_rotate_latch) write_literal_tag<"turret-rotate-latch-v1">(h);
  // The visits the object pass still owes count as made.
  h.write_u32(o.mission.ai_counter + owed_visits);
  hash_mission_leaf(o.mission_leaf, h);
  o.hash_distributed_fire(h);
  // A gattling at rest folds nothing.
  if (const auto& spin = *o.gattling; spin.stage != 0 || spin.value != 0) {
    write_literal_tag<"gattling-spin-v1">(h);
    h.write_i32(spin.stage);
    h.write_i32(spin.value);
  }
  if (const auto parachute = o.parachute_animation()) {
    write_literal_tag<"parachute-animation-v1">(h);
    h.write_u64(*parachute);
  }
}

}  // namespace

namespace entity {

void hash_entity_owed(const GameEntity& o, const entity_store::HotRow& hot, const bomb::BombList& bombs,
                      std::uint32_t binary_frame, std::uint32_t owed_visits, StateHasher& h) {
  (void)binary_frame;
  fold_object(o, HashedHot::of(hot), bombs, owed_visits, h);
}

namespace {

void fold_foot_latches(StateHasher& h, std::uint8_t firing_sequence_latch, std::uint8_t idle_entry_latch) {
  if (firing_sequence_latch != 0) {
    write_literal_tag<"foot-firing-sequence-v1">(h);
    h.write_u8(firing_sequence_latch);
  }
  if (idle_entry_latch != 0) {
    write_literal_tag<"foot-idle-entry-6b3">(h);
    h.write_u8(idle_entry_latch);
  }
}

}  // namespace

void hash_locomotor(const movement::locomotor::LocomotorState& state, StateHasher& h) { state.fold_hash(h); }

void hash_mission_leaf(const mission::leaf::MissionLeafState& leaf, StateHasher& h) {
  using namespace mission::leaf;
  if (const auto* unit = std::get_if<UnitMissionLeaf>(&leaf)) {
    h.write_u8(0);
    h.write_u8(unit->deployed);
    h.write_u8(unit->deploy_begin_active);
    h.write_u8(unit->deploy_reverse_active);
    h.write_u8(unit->tracker_byte_18);
    h.write_u8(unit->tracker_byte_19);
    fold_foot_latches(h, unit->firing_sequence_latch, unit->idle_entry_latch);
  } else if (const auto* infantry = std::get_if<InfantryMissionLeaf>(&leaf)) {
    h.write_u8(1);
    h.write_u8(infantry->pending_deploy);
    h.write_i32(infantry->doing);
    if (infantry->water_state != 2) {
      write_literal_tag<"infantry-water-state-6e8">(h);
      h.write_i32(infantry->water_state);
    }
    fold_foot_latches(h, infantry->firing_sequence_latch, infantry->idle_entry_latch);
  } else if (const auto* aircraft = std::get_if<AircraftMissionLeaf>(&leaf)) {
    h.write_u8(2);
    h.write_u8(aircraft->action_latch);
    h.write_u8(aircraft->transition_ready_latch);
    if (aircraft->paradrop_passes != 5) {
      write_literal_tag<"aircraft-paradrop-passes-6d3">(h);
      h.write_i8(aircraft->paradrop_passes);
    }
    fold_foot_latches(h, aircraft->firing_sequence_latch, aircraft->idle_entry_latch);
  } else {
    const auto& building = std::get<BuildingMissionLeaf>(leaf);
    h.write_u8(3);
    h.write_u8(building.ready_latch);
    write_literal_tag<"building-repair-progress-620">(h);
    h.write_i32(building.repair_progress.value_);
    h.write_u8(building.repair_progress.changed);
    fold_timer(h, building.repair_progress.timer);
    h.write_i32(building.repair_progress.rate_);
    h.write_i32(building.repair_progress.increment);
    if (building.firing_super_weapon != -1) {
      write_literal_tag<"building-firing-super-weapon-5f8">(h);
      h.write_i32(building.firing_super_weapon);
    }
    if (building.own_nuke_target) {
      write_literal_tag<"building-own-nuke-target-tilm">(h);
      h.write_u16(building.own_nuke_target->first);
      h.write_u16(building.own_nuke_target->second);
    }
  }
}

}  // namespace entity

}  // namespace sim::world::world_hash
