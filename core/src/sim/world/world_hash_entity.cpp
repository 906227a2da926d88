/*
 * Computes one 64-bit digest per game object by feeding its state to a StateHasher in a fixed
 * order. The three digest functions end in digests_on, which lets work_list pair each object with
 * its hot values and owed visits, then hashes every pair in a hasher of its own, on the calling
 * thread or across a pool. Workers share only const inputs and write separate result elements, so
 * the store, the objects and the bomb list must stay unchanged until the call returns. The folds
 * run in one sequence under fold_object, and hash_entity_owed feeds the same sequence to a
 * caller's hasher. Many sections are written only when their value differs from a resting value,
 * behind a tag or number that marks them, so order, widths, tags and resting values together make
 * up the digest's format.
 */
#include "sim/world/world_hash_entity.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "sim/game_entity/game_entity.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/world_hash.h"
#include "util/panic.h"
#include "util/state_hasher_tag.h"

namespace sim::world::world_hash {

using game_entity::GameEntity;
using util::state_hasher::StateHasher;
using util::state_hasher::write_literal_tag;

namespace {

using entity_store::HotRow;

// Everything one digest needs from the store, gathered before any thread starts, so the workers do
// no store lookups. The object pointer is borrowed and must outlive the hashing.
struct WorkItem {
  const GameEntity* object;
  HotRow hot;
  // Added to the mission's ai_counter when the object is folded. A counter of 40 with 3 owed
  // visits folds as 43, the same as an object whose counter already stands at 43 with none owed.
  std::uint32_t owed;
};

// Two bare i32 writes with no tag or flag, so a caller that folds a timer conditionally has to
// write its own mark first.
void fold_timer(StateHasher& h, const timer::CdTimer& t) {
  h.write_i32(t.start_frame);
  h.write_i32(t.duration);
}

// Gates the optional timer sections. The reference is a default-constructed CdTimer, so changing
// that type's defaults changes which objects write those sections.
bool is_default(const timer::CdTimer& t) { return t == timer::CdTimer{}; }

// The leading flag keeps an absent id apart from an id of zero: absent writes 0, while id 0 writes
// 1 and then 0.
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
  // Having the record is enough to open this section, even with no victim and idle timers, so
  // creating or dropping the record changes the digest by itself.
  if (const auto* state = p.class_.get()) {
    write_literal_tag<"parasite-v193">(h);
    h.write_i64(state->victim ? 1 : 0);
    if (state->victim) h.write_u64(*state->victim);
    fold_timer(h, state->suppression);
    fold_timer(h, state->damage);
    const auto& g = state->grapple;
    // The grapple sits inside the hold's section and can only be folded when the hold record
    // exists.
    if (g != combat::parasite::GrappleState{}) {
      write_literal_tag<"parasite-grapple-v371">(h);
      fold_optional_id(h, g.anim);
      h.write_i32(g.phase);
      h.write_i32(g.stage);
      h.write_i32(g.delay);
      h.write_u8(g.invalidated ? 1 : 0);
    }
  }
  // Tested apart from the hold above, because an object can be a victim without having a parasite
  // record of its own. A lock without an eater still opens the section, with the eater folded as
  // absent.
  if (p.eater || p.launch_lock != 0) {
    write_literal_tag<"parasite-victim-v193">(h);
    fold_optional_id(h, p.eater);
    h.write_u32(p.launch_lock);
  }
}

// Declared ahead because digest_of needs it here, while its definition has to follow the fold
// functions it calls, at the end of the reopened unnamed namespace.
void fold_object(const GameEntity& o, const HotRow& hot, const bomb::BombList& bombs, std::uint32_t owed_visits,
                 StateHasher& h);

// A new hasher per object means the result depends only on this item, the bomb list and the
// network flag. That is why the split over threads and the order of work cannot alter a digest.
std::uint64_t digest_of(const WorkItem& item, const bomb::BombList& bombs, bool network) {
  StateHasher h;
  fold_object(*item.object, item.hot, bombs, item.owed, h);
  // Appended after the object's own sections and only in network modes, so in other modes the
  // discovery fields have no effect on the digest.
  if (network) {
    write_literal_tag<"network-discovery-v1">(h);
    h.write_u32(item.object->seldom->discovery.network_human_discovery);
    h.write_u8(item.object->seldom->discovery.network_other_discovery);
  }
  return h.finish();
}

// Builds the items in the order of `objects`, which later lets a digest be matched to its object
// by index alone.
std::vector<WorkItem> work_list(const entity_store::EntityStore& store, std::span<const GameEntity* const> objects) {
  std::vector<WorkItem> items;
  items.reserve(objects.size());
  // Only the counts are compared. A caller that passes as many objects as the store holds must
  // therefore pass them in store order, or objects would be paired with another slot's hot values.
  // A shorter list may come in any order, since it is looked up by id below.
  if (objects.size() == store.len()) {
    // The objects are the store's own, in store order: the occupied slots
    // follow in the same order, and their hot values and owed visits are
    // read in place.
    const entity_store::Columns& columns = store.columns();
    const std::size_t slots = std::min(columns.ids.size(), columns.entities.size());
    // The loop indexes both columns by slot without further checks, so a column that is too short
    // has to be caught before it starts.
    if (columns.sleep_cells.size() < slots || columns.hot.size() < slots) {
      util::invariant_failed("every slot of the store has its sleep cell and hot values");
    }
    std::size_t i = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      // Empty slots are skipped without advancing i. With slots A, empty, B, objects[0] takes slot
      // 0 and objects[1] takes slot 2.
      if (columns.entities[slot] == nullptr) continue;
      items.push_back({objects[i++], columns.hot.row(slot), columns.sleep_cells[slot].owed_visits});
    }
    return items;
  }
  for (const GameEntity* object : objects) {
    // An id with no hot row in the store gets a default HotRow, so the object still yields a
    // digest instead of failing.
    items.push_back({object, store.hot_of(object->stable_id).value_or(HotRow{}), store.owed_visits(object->stable_id)});
  }
  return items;
}

// The common path of the public functions. A null pool asks for the calling thread, and digests[i]
// belongs to objects[i] whichever path runs.
std::vector<std::uint64_t> digests_on(parallel::WorkerPool* pool, const entity_store::EntityStore& store,
                                      const bomb::BombList& bombs, const scenario_session::ScenarioSession& session,
                                      std::span<const GameEntity* const> objects) {
  const bool network = scenario_session::is_network_mode(session.game_mode);
  const std::vector<WorkItem> items = work_list(store, objects);
  // Sized in full up front, because the tasks assign by index at the same time and the vector must
  // not grow or move beneath them.
  std::vector<std::uint64_t> digests(items.size());
  const std::size_t threads = pool == nullptr ? 1 : pool->thread_count();
  // A pool of one thread also takes the plain loop, as splitting the work would gain nothing.
  if (threads <= 1) {
    for (std::size_t i = 0; i < items.size(); ++i) digests[i] = digest_of(items[i], bombs, network);
    return digests;
  }
  // One index range per thread; each writes its own digests back by index.
  const std::size_t chunk = (items.size() + threads - 1) / threads;
  // The chunk is rounded up so that no more ranges than threads arise. Ten items on 4 threads give
  // a chunk of 3 and the ranges 0-3, 3-6, 6-9 and 9-10; five items give a chunk of 2 and only
  // three tasks.
  parallel::Scope scope(*pool);
  // With no items the chunk is 0, but the condition fails at once, so the loop cannot spin on a
  // zero step.
  for (std::size_t first = 0; first < items.size(); first += chunk) {
    const std::size_t last = std::min(items.size(), first + chunk);
    // The range bounds are captured by value because they change with each pass of the loop. The
    // vectors are captured by reference and stay in this frame, which the wait below keeps alive.
    scope.spawn([&items, &digests, &bombs, first, last, network] {
      for (std::size_t i = first; i < last; ++i) digests[i] = digest_of(items[i], bombs, network);
    });
  }
  // Has to come before the return: until it finishes, tasks may still be writing into digests and
  // reading items.
  scope.wait();
  return digests;
}

}  // namespace

std::vector<std::uint64_t> entity_digests(const entity_store::EntityStore& store, const bomb::BombList& bombs,
                                          const scenario_session::ScenarioSession& session,
                                          std::span<const GameEntity* const> objects) {
  // Lists below the threshold are hashed on the calling thread, and the process pool is not even
  // asked for. A list exactly at the threshold uses the pool.
  parallel::WorkerPool* pool = objects.size() < kEntityDigestPoolThreshold ? nullptr : &parallel::process_pool();
  return digests_on(pool, store, bombs, session, objects);
}

// Skips the size threshold and uses the caller's pool even for a short list; a pool with a single
// thread still falls back to the plain loop.
std::vector<std::uint64_t> entity_digests_on(parallel::WorkerPool& pool, const entity_store::EntityStore& store,
                                             const bomb::BombList& bombs,
                                             const scenario_session::ScenarioSession& session,
                                             std::span<const GameEntity* const> objects) {
  return digests_on(&pool, store, bombs, session, objects);
}

// Hashes everything on the calling thread. The digests equal those of the pooled variants for the
// same input, since each object is hashed on its own.
std::vector<std::uint64_t> entity_digests_serial(const entity_store::EntityStore& store, const bomb::BombList& bombs,
                                                 const scenario_session::ScenarioSession& session,
                                                 std::span<const GameEntity* const> objects) {
  return digests_on(nullptr, store, bombs, session, objects);
}

// The pointers borrow from the store, so the list is usable only while the store's entities stay
// in place. It follows the iteration order of values(), which suits the in-place path of
// work_list.
std::vector<const GameEntity*> stored_objects(const entity_store::EntityStore& store) {
  std::vector<const GameEntity*> objects;
  objects.reserve(store.len());
  for (const GameEntity& object : store.values()) objects.push_back(&object);
  return objects;
}

namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using combat::attack_target::TargetKind;
using game_entity::EntityCategory;

// A target's variant (u64: 0 an object, 1 a cell), then the object's id
// (u64) or the cell's x and y (u16 each).
void fold_target_variant(StateHasher& h, const TargetKind& target) {
  // The variant's index goes straight into the digest, so reordering the alternatives of
  // TargetKind would change the digest of each object that has a target.
  h.write_u64(target.index());
  if (const auto* object = std::get_if<EntityTarget>(&target)) {
    h.write_u64(object->id);
  } else {
    const auto& cell = std::get<CellTarget>(target);
    h.write_u16(cell.x);
    h.write_u16(cell.y);
  }
}

// A target: u64 0 when absent, else u64 1, the variant (0 an object, 1 a
// cell) and its payload.
void fold_target(StateHasher& h, const std::optional<TargetKind>& target) {
  if (!target) {
    h.write_u64(0);
    return;
  }
  h.write_u64(1);
  fold_target_variant(h, *target);
}

// A target behind a u8 presence flag: the variant, then the object's id
// (u64) or the cell's x and y (u16 each).
void fold_flagged_target(StateHasher& h, const std::optional<TargetKind>& target) {
  // The flag is one byte here but a u64 in fold_target, so the two forms cannot be swapped without
  // changing the digest.
  h.write_u8(target.has_value());
  if (!target) return;
  fold_target_variant(h, *target);
}

// An object id as a target of the object variant.
std::optional<TargetKind> object_target(const std::optional<std::uint64_t>& id) {
  // Lets a plain id go through fold_target: id 7 folds as 1, 0, 7 (present, object variant, id),
  // and an absent id as a single 0.
  if (!id) return std::nullopt;
  return TargetKind{EntityTarget{*id}};
}

// A sequence of plain values: the count, then their little-endian bytes in
// one write.
template <class T>
void fold_plain_sequence(StateHasher& h, std::span<const T> values) {
  // The elements are hashed as raw memory. Limiting T to integral types keeps out structs, whose
  // padding bytes could differ between equal values; fractional values are passed in as their
  // bits.
  static_assert(std::is_integral_v<T>);
  h.write_u64(values.size());
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()));
}

// A fixed array of `n` optional values that are all absent.
void fold_absent_array(StateHasher& h, std::size_t n) {
  // Matches what an array of n empty optionals would write with u64 flags: the count and then n
  // zeros, so 8 gives nine u64 writes.
  h.write_u64(n);
  for (std::size_t i = 0; i < n; ++i) h.write_u64(0);
}

// The tag alone carries the information, and a clear flag writes nothing. The tag arrives as a
// runtime string, hence write_tag and not the template form.
void fold_flag_tag(StateHasher& h, bool set, std::string_view tag) {
  if (set) write_tag(h, tag);
}

// From the production price to the slave link.
void fold_identity_and_timers(const GameEntity& o, const HotRow& hot, StateHasher& h) {
  // The records reached through `*` here are dereferenced without a test, while slave_manager is
  // fetched with get() and may be null.
  const game_entity::Seldom& s = *o.seldom;
  const game_entity::OnyxPart& onyx = *s.onyx;
  // Written first and without condition, so two objects in the same state still feed different
  // input to the hasher.
  h.write_u64(o.stable_id);
  if (s.production_start_price != 0) {
    write_literal_tag<"production-start-price">(h);
    h.write_i32(s.production_start_price);
  }
  if (s.useless) write_literal_tag<"techno-useless-v1">(h);
  write_literal_tag<"techno-ammo-reload-v1">(h);
  // The presence byte is written for every object. It separates an object without ammo from one
  // whose count is 0.
  h.write_u8(s.ammo.has_value());
  // Aircraft fold the full record with its release flag and dock. For other categories only the
  // current count is folded, so a change to the maximum, the release flag or the dock does not
  // show in their digest.
  if (s.ammo && o.category == EntityCategory::Aircraft) {
    write_literal_tag<"aircraft-ammo-v170">(h);
    h.write_i32(s.ammo->current);
    h.write_i32(s.ammo->max);
    h.write_u8(s.ammo->pending_release);
    fold_optional_id(h, s.ammo->dock);
  } else if (s.ammo) {
    h.write_i32(s.ammo->current);
  }
  fold_timer(h, s.ammo_reload_timer);
  fold_timer(h, hot.produce_cash.timer);
  const auto& cash_timers = onyx.cash_upgrade_timers;
  // One running timer is enough to fold the whole set. Writing all of them in place keeps it
  // visible which upgrade a timer belongs to.
  if (std::ranges::any_of(cash_timers, [](const timer::CdTimer& t) { return !is_default(t); })) {
    write_literal_tag<"onyx-produce-cash-upgrades-v1">(h);
    h.write_u64(cash_timers.size());
    for (const timer::CdTimer& t : cash_timers) fold_timer(h, t);
  }
  fold_optional_id(h, o.drain->target);
  fold_optional_id(h, o.drain->draining_me);
  fold_parasite(h, o.parasite);
  // The gate looks at the value alone: a stage that is set while the value is 0 folds nothing. A
  // bare number takes the place of a text tag here and in the sections below that open with a
  // write_u32 constant.
  if (const combat::gattling::GattlingState& spin = *o.gattling; spin.value != 0) {
    h.write_u32(1696);
    h.write_i32(spin.stage);
    h.write_i32(spin.value);
  }
  const locomotor_lift::LocomotorLift& lift = *o.lift;
  // Any one of the four opens the section, and then all four are written, so the layout after the
  // mark is the same in each case.
  if (lift.swap_active || lift.may_end || lift.target || lift.source) {
    h.write_u32(1476);
    h.write_u8(lift.swap_active);
    fold_target(h, object_target(lift.target));
    fold_target(h, object_target(lift.source));
    h.write_u8(lift.may_end);
  }
  const game_entity::BuildingPart& building = *o.building;
  // For these three flags the number is the whole section; its presence means the flag is set.
  if (building.has_been_captured) h.write_u32(1763);
  if (building.no_survivor) h.write_u32(1760);
  if (s.nominal_survivor) h.write_u32(1753);
  if (const auto& fallback = building.secret_lab_fallback) {
    write_literal_tag<"building-secret-production-v382">(h);
    h.write_u64(static_cast<std::uint64_t>(fallback->first));
    h.write_u32(fallback->second.value);
  }
  if (onyx.onyx_secret_lab_placed) write_literal_tag<"onyx-secret-lab-placed-v1">(h);
  // The resting value is -1, not 0, so an object in group 0 does write the section.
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
  const building_upgrades::BuildingUpgrades& upgrades = building.building_upgrades;
  if (upgrades != building_upgrades::BuildingUpgrades{}) {
    write_literal_tag<"building-installed-upgrades-v458">(h);
    h.write_i8(upgrades.count);
    h.write_u64(upgrades.types.size());
    // Empty slots write their zero flag too, so the same upgrade in slot 0 and in slot 1 gives
    // different input.
    for (const auto& type : upgrades.types) {
      h.write_u64(type.has_value());
      if (type) h.write_u32(type->value);
    }
  }
  write_literal_tag<"techno-stage-v264">(h);
  h.write_i32(hot.stage.value_);
  h.write_u8(hot.stage.changed);
  fold_timer(h, hot.stage.timer);
  h.write_i32(hot.stage.rate_);
  h.write_i32(hot.stage.increment);
  h.write_i8(hot.ion_blast_lift);
  write_literal_tag<"building-body-v277">(h);
  // Called for every category, with the tag before it, so all objects carry this section. Only the
  // power health sample after it is limited to structures.
  o.hash_building_body(h);
  if (o.category == EntityCategory::Structure) h.write_u32(building.building_power_health_sample);
  if (o.pending_entry.id) {
    write_literal_tag<"foot-pending-entry-500">(h);
    h.write_u64(*o.pending_entry.id);
  }
  const building_entry::BuildingEntryLatches& entry = s.building_entry;
  // The tag does not say which latch opened the section, so all three are written out as bytes.
  if (entry.should_enter_absorber || entry.should_enter_occupiable || entry.should_enter_nearest_occupiable) {
    write_literal_tag<"foot-building-entry-68f-690">(h);
    h.write_u8(entry.should_enter_absorber);
    h.write_u8(entry.should_enter_occupiable);
    h.write_u8(entry.should_enter_nearest_occupiable);
  }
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
  if (s.tracking_facts.naval_combatant) write_literal_tag<"naval-tracking-eligibility-v1">(h);
  if (s.tracking_facts.storage_capacity != 0) {
    write_tag(h, "building-storage-capacity-input-v1");
    h.write_i32(s.tracking_facts.storage_capacity);
  }
  if (s.tracking_facts.keep_alive) write_literal_tag<"onyx-keep-alive-input-v1">(h);
  if (const auto& multiplier = onyx.factory_plant_multiplier) {
    write_literal_tag<"onyx-plant-multiplier-v1">(h);
    // Fractional values are folded by their bits, so the digest sees the exact stored value with
    // no rounding or formatting in between.
    h.write_u64(multiplier->bits());
  }
  if (s.house_tracking_latches != house_tracking::InfantryTrackingLatches{}) {
    write_tag(h, "house-tracking-infantry-latches-v1");
    h.write_u8(s.house_tracking_latches.counted_infantry_total);
    h.write_u8(s.house_tracking_latches.skip_infantry_total_on_add);
  }
  h.write_i32(s.native_unique_id);
  // Presence of the manager opens the section, even with no nodes. The node count goes before the
  // nodes so that the writes after the list cannot be taken for further nodes.
  if (const slave_manager::SlaveManager* master = o.slave_manager.get()) {
    write_literal_tag<"slave-manager-v209">(h);
    h.write_u32(master->slave_type.value);
    h.write_i32(master->regen_rate);
    h.write_i32(master->reload_rate);
    h.write_u64(master->nodes.size());
    for (const slave_manager::SlaveNode& node : master->nodes) {
      h.write_i64(node.slave ? 1 : 0);
      if (node.slave) h.write_u64(*node.slave);
      h.write_i64(static_cast<std::int64_t>(node.state));
      fold_timer(h, node.timer);
    }
    fold_timer(h, master->ai_timer);
    h.write_i64(static_cast<std::int64_t>(master->state));
    h.write_i32(master->frame);
  }
  // A freed slave that still carries ore folds its cargo.
  if (const slave_manager::SlaveLink& slave = *s.slave; slave.owner || !slave.cargo.empty()) {
    write_literal_tag<"slave-v209">(h);
    fold_optional_id(h, slave.owner);
    // The count is needed even when it is 0, as for a slave that has an owner but carries nothing.
    h.write_u64(slave.cargo.size());
    for (const miner::CargoBale& bale : slave.cargo) {
      h.write_u8(bale.tiberium_type);
      h.write_u8(static_cast<std::uint8_t>(bale.resource_type));
      h.write_u16(bale.value);
    }
  }
}

// From the air tracking record to the attached effects.
void fold_place_and_state(const GameEntity& o, const HotRow& hot, StateHasher& h) {
  const game_entity::Seldom& s = *o.seldom;
  const game_entity::OnyxPart& onyx = *s.onyx;
  const game_entity::BuildingPart& building = *o.building;
  // A missing air record and a record at rest are made to look alike. The branch without a record
  // writes no bucket and the object's own id as enter order, exactly what a record with no bucket,
  // that order and both cells at (0, 0) writes.
  if (const game_entity::foot_air::FootAirState* air = o.foot_air.get()) {
    h.write_u64(air->air_spatial_bucket.has_value());
    if (air->air_spatial_bucket) h.write_u16(*air->air_spatial_bucket);
    h.write_u64(air->air_spatial_enter_order);
    // Cell (0, 0) counts as unset here and for the slot cell below, so neither writes a section
    // for it.
    if (air->air_tracker_cell != game_entity::foot_air::AirCell{0, 0}) {
      write_literal_tag<"foot-air-tracker-cell-v289">(h);
      h.write_i16(air->air_tracker_cell.first);
      h.write_i16(air->air_tracker_cell.second);
    }
    if (air->air_slot_cell != game_entity::foot_air::AirCell{0, 0}) {
      write_literal_tag<"foot-air-slot-cell-v289">(h);
      h.write_i16(air->air_slot_cell.first);
      h.write_i16(air->air_slot_cell.second);
    }
  } else {
    h.write_u64(0);
    h.write_u64(o.stable_id);
  }
  // The bytes from here on are written for every object, so they need no tags; only their position
  // tells them apart, and inserting or moving one changes every digest.
  h.write_u8(o.lifecycle.object_alive);
  h.write_u8(o.lifecycle.in_limbo);
  h.write_u8(o.lifecycle.cell_marked);
  h.write_u8(o.deactivated.value);
  h.write_u8(s.selection);
  h.write_u8(s.helios_revert_on_exit_latch);
  h.write_u8(o.in_playfield.value);
  h.write_u8(hot.foot_occupation_enabled);
  h.write_u8(o.is_voxel);
  h.write_u8(o.death.dying);
  if (o.sinking.active || o.sinking.sound_edge_seen || o.sinking.ice) {
    write_literal_tag<"techno-sinking-v1">(h);
    h.write_u8(o.sinking.active);
    h.write_u8(o.sinking.sound_edge_seen);
    // The extra byte appears only with ice, so the section holds two bytes without it and three
    // with it.
    if (o.sinking.ice) h.write_u8(1);
  }
  h.write_u8(s.mission_only);
  if (s.on_carryall) write_literal_tag<"foot-on-carryall-v1">(h);
  h.write_i32(hot.flashing.frames());
  h.write_u16(o.position.rx);
  h.write_u16(o.position.ry);
  h.write_u8(o.position.z);
  // Added to the coarse z byte, not put in its place, and only when an exact height is stored. An
  // exact height of 0 is still written.
  if (o.position.exact_z_leptons) {
    write_literal_tag<"exact-object-z-leptons-v1">(h);
    h.write_i32(*o.position.exact_z_leptons);
  }
  h.write_i32(o.position.sub_x.bits);
  h.write_i32(o.position.sub_y.bits);
  fold_facing(h, o.body_facing);
  // The resting facing is spelled out with 768 as its last argument. It has to match the value an
  // untouched object holds, or such objects would start to write this section.
  if (s.barrel_elevation != movement::facing_class::FacingClass{std::nullopt, 0, 0, 0, 768}) {
    write_literal_tag<"barrel-elevation-v1">(h);
    fold_facing(h, s.barrel_elevation);
  }
  h.write_u32(hot.body_frame_counter);
  // UINT32_MAX is the resting value of this counter and of the death counter below, so a counter
  // that stands at 0 does fold.
  if (hot.unit_firing_counter != UINT32_MAX) {
    write_literal_tag<"unit-firing-counter-v1">(h);
    h.write_u32(hot.unit_firing_counter);
  }
  if (hot.unit_death_counter != UINT32_MAX) {
    write_literal_tag<"unit-death-counter-v1">(h);
    h.write_u32(hot.unit_death_counter);
  }
  // The building's tesla chargers, wall-tower variant, damage state,
  // animation slots and storage are not held: no sections.
  if (s.tesla_charger.active) write_literal_tag<"foot-tesla-charger-v1">(h);
  const bool is_building = o.category == EntityCategory::Structure;
  fold_flag_tag(h, building.building_last_operational, "building-operational-v1");
  // The tag marks a departure: it is written when the latch is anything but Online, and only for
  // structures. The toggled-off tag after it is likewise written when its flag is clear, but is
  // checked for every category.
  fold_flag_tag(h, is_building && building.building_online.online != building_power::OnlineLatch::Online,
                "building-online-latch-off-v1");
  fold_flag_tag(h, !building.building_online.toggle_power_has_power, "onyx-building-toggled-off-v1");
  fold_flag_tag(h, building.building_has_engineer, "building-has-engineer-v1");
  if (is_building && building.building_loss_index != 0) {
    write_literal_tag<"building-loss-index-v1">(h);
    h.write_i32(building.building_loss_index);
  }
  if (o.unit_delivery_no_base) write_literal_tag<"unit-delivery-no-base-v1">(h);
  if (onyx.onyx_chronoshifting) write_literal_tag<"onyx-building-chronoshift-v1">(h);
  if (const auto& target = o.rare_links->onyx_super_target) {
    write_literal_tag<"onyx-super-target-v1">(h);
    h.write_u16(target->first);
    h.write_u16(target->second);
  }
  if (const auto& pod = onyx.onyx_drop_pod) {
    write_literal_tag<"onyx-drop-pod-v1">(h);
    // A destination writes its flag, then its element count and then the elements, because
    // fold_plain_sequence puts a count before them.
    h.write_u64(pod->destination.has_value());
    if (pod->destination) fold_plain_sequence<std::int32_t>(h, *pod->destination);
    h.write_u8(pod->out_of_map);
  }
  // Three states are told apart: unset writes nothing, false writes the tag and 0, true writes the
  // tag and 1. The powered-center mark is nested here, so it does not show while this value is
  // unset.
  if (const auto& alt = onyx.onyx_alt_occupation) {
    write_literal_tag<"onyx-alt-occupation-v1">(h);
    h.write_u8(*alt ? 1 : 0);
    if (building.building_powered_center) write_literal_tag<"building-powered-center-v1">(h);
  }
  // A deactivated object folds its mark instead of its EMP state.
  if (o.deactivated.value) {
    write_literal_tag<"techno-deactivated-v1">(h);
  } else {
    o.hash_emp_state(h);
  }
  if (const auto& powered_by = onyx.powered_by) {
    write_literal_tag<"onyx-powered-by-v1">(h);
    h.write_u32(powered_by->last_scan);
    h.write_u8(powered_by->powered ? 1 : 0);
  }
  // The radar jam state holds nothing yet: no section.
  if (onyx.sensor_array_counter != 0) {
    write_literal_tag<"onyx-sensor-array-counter-v1">(h);
    h.write_u32(onyx.sensor_array_counter);
  }
  if (!onyx.onyx_dock_reload_timers.empty()) {
    write_literal_tag<"onyx-dock-reload-timers-v1">(h);
    fold_plain_sequence<std::int32_t>(h, onyx.onyx_dock_reload_timers);
  }
  if (onyx.onyx_firestorm_wall != 0) {
    write_literal_tag<"onyx-firestorm-wall-frame-v1">(h);
    h.write_u32(onyx.onyx_firestorm_wall);
  }
  // Each timer in the table gets its own section under its own tag, in table order, and an idle
  // one is skipped. Reordering the rows would change the digest of an object with two of them
  // running.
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
}

// From the animation to the spatial threat.
void fold_kind_and_rank(const GameEntity& o, const HotRow& hot, StateHasher& h) {
  const game_entity::Seldom& s = *o.seldom;
  const game_entity::OnyxPart& onyx = *s.onyx;
  const bool is_building = o.category == EntityCategory::Structure;
  // Infantry are left out even when they hold an animation, so their animation frame does not
  // reach the digest through this section.
  if (o.category != EntityCategory::Infantry && o.animation) {
    write_literal_tag<"entity-animation-v1">(h);
    h.write_u64(static_cast<std::uint64_t>(o.animation->sequence_));
    h.write_u16(o.animation->frame_index_);
    h.write_u16(o.animation->elapsed_frames);
    h.write_u8(o.animation->finished);
  }
  h.write_u32(o.owner.value);
  if (onyx.original_factory_country) {
    write_tag(h, "onyx-original-factory-country-v1");
    h.write_u16(*onyx.original_factory_country);
  }
  if (onyx.onyx_wave_weapon_slot != 0) {
    write_literal_tag<"onyx-wave-weapon-slot-v1">(h);
    h.write_u8(onyx.onyx_wave_weapon_slot);
  }
  // Folded only after the object has changed hands: with owner 2 and initial owner 1 it writes 1,
  // while equal owners write nothing.
  if (s.initial_owner != o.owner) {
    write_literal_tag<"techno-initial-owner-v1">(h);
    h.write_u32(s.initial_owner.value);
  }
  h.write_i32(o.health.current);
  h.write_i32(hot.estimated_health.value);
  h.write_u32(o.type_ref.value);
  h.write_u8(static_cast<std::uint8_t>(o.category));
  // No foundation is held: the variant "none".
  h.write_u64(2);
  // The building type facts' hidden-occupancy profile.
  const auto* profile = s.type_facts.building != nullptr && s.type_facts.building->building_hidden_occupancy
                            ? &*s.type_facts.building->building_hidden_occupancy
                            : nullptr;
  h.write_u64(profile != nullptr);
  if (profile != nullptr) {
    h.write_u8(profile->can_hide_things ? 1 : 0);
    h.write_i32(profile->occupy_height);
    // Both lists are written the same way, added cells first. An entry without an offset still
    // writes a zero flag, which preserves the positions of the entries after it.
    for (const auto* offsets : {&profile->add_occupy, &profile->remove_occupy}) {
      h.write_u64(offsets->size());
      for (const auto& offset : *offsets) {
        h.write_u64(offset.has_value());
        if (offset) {
          h.write_i16(offset->first);
          h.write_i16(offset->second);
        }
      }
    }
  }
  h.write_u64(0);
  // The naval flag of the type facts is not held; their i32 and two u8
  // fold as 0.
  h.write_i32(0);
  h.write_u8(0);
  h.write_u8(0);
  // The derived rank, the raw value and the cached rank are all folded, so a cache that disagrees
  // with the raw value shows up in the digest.
  h.write_u16(static_cast<std::uint16_t>(o.veterancy_rank_value()));
  h.write_u32(o.veterancy.raw.bits());
  h.write_i8(o.veterancy.rank_cache);
  const crates::CrateMultipliers& crate = *s.crate_multipliers;
  // Armor is written without condition, while firepower below needs a difference from the default.
  // The neutral firepower is read from a default-constructed CrateMultipliers, so changing that
  // default moves the gate too.
  h.write_u64(crate.armor.bits());
  if (const auto& armor = onyx.attached_armor) {
    write_literal_tag<"attached-armor-v1">(h);
    h.write_u64(armor->bits());
  }
  if (crate.firepower != crates::CrateMultipliers{}.firepower) {
    write_literal_tag<"firepower-mult-v1">(h);
    h.write_u64(crate.firepower.bits());
  }
  if (const auto& firepower = onyx.attached_firepower) {
    write_literal_tag<"attached-firepower-v1">(h);
    h.write_u64(firepower->bits());
  }
  // A non-zero entry in either array folds both, each with its own count.
  if (crate.levels != decltype(crate.levels){} || crate.extra_levels != decltype(crate.extra_levels){}) {
    write_literal_tag<"upgrade-crate-levels-v1">(h);
    fold_plain_sequence<std::uint16_t>(h, crate.levels);
    fold_plain_sequence<std::uint16_t>(h, crate.extra_levels);
  }
  h.write_u8(o.berserk.active);
  h.write_i32(o.berserk.timer);
  h.write_u8(s.crushable_facts.crushable);
  h.write_u8(s.crushable_facts.deployed_crushable);
  // No tag is needed for these two bytes, because the category byte written earlier already says
  // whether they follow.
  if (is_building) {
    h.write_u8(s.removal_facts.dirty_rect_eligible);
    h.write_u8(s.removal_facts.occupier);
  }
  if (!is_default(o.building->ai_placement_timer)) {
    write_literal_tag<"ai-placement-timer-v1">(h);
    fold_timer(h, o.building->ai_placement_timer);
  }
  const combat::base_defense_response::BaseDefenseResponseState& defense = s.base_defense_response;
  write_literal_tag<"base-defense-response-v1">(h);
  h.write_u8(defense.recruitable_a);
  h.write_u8(defense.recruitable_b);
  fold_target(h, defense.archive_target);
  fold_timer(h, defense.cooldown);
  // Two flag bits, a u8, the eight responders and an i32 are not held.
  h.write_u8(0);
  h.write_u8(0);
  h.write_u8(0);
  h.write_u8(0);
  fold_absent_array(h, 8);
  h.write_i32(0);
  fold_timer(h, s.sight_refresh_timers.initial);
  // The entries are folded in the container's iteration order, which thereby becomes part of the
  // digest. It has to be the same for equal states, as is also true of the gap viewers below.
  const world::object_sight::SightRefreshClients& clients = *s.sight_refresh_timers.by_viewer;
  h.write_u64(clients.size());
  for (const auto& [house, client] : clients) {
    h.write_u32(house.value);
    fold_timer(h, client.timer);
    h.write_i32(client.last_height);
  }
  const world::gap_generator::GapGeneratorRuntime& gap = o.building->gap_generator;
  if (!gap.viewers.empty() || gap.supercharged) {
    write_literal_tag<"gap-operational-v144">(h);
    h.write_u64(gap.viewers.size());
    for (const auto& [house, count] : gap.viewers) {
      h.write_u32(house.value);
      h.write_u32(count);
    }
    // Nested in the gap section, so a supercharged generator without viewers writes the outer tag,
    // a count of 0 and then this mark.
    if (gap.supercharged) {
      write_literal_tag<"gap-supercharged-v1">(h);
      for (int i = 0; i < 4; ++i) h.write_i32(0);
    }
  }
  fold_timer(h, s.rearm_timer.timer);
  fold_timer(h, s.radar_combat_flash);
  h.write_u8(s.suppress_deploy_voice);
  h.write_u32(s.chrono_warp_delay);
  // The u8 under 1674 is not held.
  if (const std::uint64_t bits = o.foot_speed.native_applied_fraction(); bits != 0) {
    h.write_u32(1328);
    h.write_u64(bits);
  }
  // Optional, not compared with 0: a cached threat of 0 writes the section, while no cached threat
  // writes nothing.
  if (hot.cached_spatial_threat) {
    write_literal_tag<"techno-spatial-threat-v1">(h);
    h.write_i32(*hot.cached_spatial_threat);
  }
}

// From the navigation to the miner and the passenger role.
void fold_movement_and_links(const GameEntity& o, const HotRow& hot, StateHasher& h) {
  const game_entity::Seldom& s = *o.seldom;
  const game_entity::OnyxPart& onyx = *s.onyx;
  const game_entity::BuildingPart& building = *o.building;
  o.navigation.fold_hash(h);
  h.write_u8(s.deploy_attachment.landing_for_deploy);
  // An absent deploy animation folds as id 0, with no flag to separate the two.
  h.write_u64(s.deploy_attachment.deploy_anim.value_or(0));
  if (s.mcv_deploy_pending) {
    h.write_u32(1717);
    h.write_u8(1);
  }
  if (s.native_crush_immunity.value != 0) {
    h.write_u32(744);
    h.write_i32(s.native_crush_immunity.value);
  }
  h.write_i64(hot.last_fire_frame.frame);
  h.write_u8(hot.turret_rotation_latch);
  // Objects without an infantry record write the byte as false, so every category has the same
  // number of bytes here.
  h.write_u8(o.infantry ? o.infantry->is_prone : false);
  if (o.infantry && o.infantry->webbed) h.write_u32(1710);
  if (s.drop_credit.manipulated_by) {
    h.write_u32(684);
    h.write_u64(*s.drop_credit.manipulated_by);
  }
  if (s.spawn_owner_id.id) {
    h.write_u32(688);
    h.write_u64(*s.spawn_owner_id.id);
  }
  // A planted charge: its planter, the frame its countdown began and the
  // countdown's length.
  if (const auto& c4 = building.pending_c4_detonation.pending) {
    // The outer number marks the charge itself, and each known detail adds a number of its own. A
    // charge with no planter, a stopped timer and a zero length writes 1063 alone.
    h.write_u32(1063);
    if (c4->source_entity_id) {
      h.write_u32(1064);
      h.write_u64(*c4->source_entity_id);
    }
    // The start frame is left out while the timer is stopped, since kStopped is a marker and not a
    // frame.
    if (c4->timer.start_frame != timer::CdTimer::kStopped) {
      h.write_u32(1068);
      h.write_u32(static_cast<std::uint32_t>(c4->timer.start_frame));
    }
    // The flag under 504 is not held.
    if (c4->timer.duration != 0) {
      h.write_u32(644);
      h.write_i32(c4->timer.duration);
    }
  }
  if (const limpet::LimpetHouses* limpets = s.limpets.attached.get()) {
    write_literal_tag<"lg-limpets-v1">(h);
    h.write_u64(1);
    h.write_u64(limpets->houses.size());
    for (const intern::InternedId house : limpets->houses) h.write_u32(house.value);
    h.write_u64(limpets->speed_factor.bits());
  }
  // The presence byte is written here because hash_locomotor folds only the state it is handed.
  if (o.locomotor) {
    h.write_u8(1);
    entity::hash_locomotor(*o.locomotor, h);
  } else {
    h.write_u8(0);
  }
  h.write_u8(o.on_bridge.value);
  h.write_u8(s.runtime_bridge_transition.pending_mismatch);
  h.write_u8(building.repairing);
  fold_optional_id(h, building.natural_particle_system);
  if (const auto& tube = o.low_bridge_tube_state) {
    h.write_u64(1);
    h.write_u16(tube->tube_id);
    h.write_u8(tube->cursor);
    h.write_i32(tube->target.x);
    h.write_i32(tube->target.y);
    h.write_i32(tube->target.z);
  } else {
    h.write_u64(0);
  }
  // An unset value and an explicit false fold alike.
  h.write_u8(o.being_warped_out.value_or(false));
  if (onyx.attached_cloak) write_literal_tag<"onyx-attached-stealth-v1">(h);
  if (const cloak_disguise::CloakRuntime* cloak = o.cloak.get()) {
    h.write_u8(1);
    h.write_i32(cloak->state);
    h.write_u32(cloak->depth);
    h.write_i32(cloak->step_delta);
    fold_timer(h, cloak->step_timer.timer);
    h.write_i32(cloak->step_timer.speed);
    fold_timer(h, cloak->recloak_delay);
    h.write_u8(cloak->building_stage);
  } else {
    // Two zeros stand in for the missing record: one as the presence byte, the other in the place
    // of building_stage, the last byte a real record writes.
    h.write_u8(0);
    h.write_u8(0);
  }
  if (const auto& disguise = s.disguise) {
    h.write_u8(1);
    h.write_u8(disguise->disguised);
    h.write_u32(disguise->disguise_creation_frame);
    h.write_i64(disguise->disguise_type.has_value());
    if (disguise->disguise_type) h.write_u32(disguise->disguise_type->value);
    h.write_i64(disguise->disguised_as_house.has_value());
    if (disguise->disguised_as_house) h.write_u32(disguise->disguised_as_house->value);
    fold_timer(h, disguise->reveal_timer);
    fold_timer(h, disguise->blink_timer);
  } else {
    h.write_u8(0);
  }
  if (const auto& shield = o.invulnerability) {
    h.write_u8(1);
    fold_timer(h, shield->timer);
    h.write_u8(static_cast<std::uint8_t>(shield->kind));
    h.write_u8(shield->tint_stage);
    fold_timer(h, shield->tint_timer);
  } else {
    h.write_u8(0);
  }
  // Uses the form with a one-byte flag, so an object without a target adds a single 0 byte.
  fold_flagged_target(h, o.attack_target.target);
  h.write_i32(s.turret_selection.current_weapon_number);
  h.write_i32(s.turret_selection.current_turret_index);
  h.write_i32(s.turret_selection.charge_turret_delay);
  if (s.weapon_burst.radial_index != 0) {
    write_literal_tag<"radial-fire-index">(h);
    h.write_i32(s.weapon_burst.radial_index);
  }
  if (const auto& pending = building.pending_building_fire.pending) {
    h.write_u64(1);
    h.write_i32(pending->remaining_ticks);
    // The weapon slot is written where the beam case writes its constant 2, so it doubles as the
    // case number. Only the beam is followed by three coordinates.
    if (const auto* weapon = std::get_if<world::techno_ai::DelayedWeapon>(&pending->fire)) {
      h.write_u64(static_cast<std::uint64_t>(weapon->slot));
    } else {
      const auto& to = std::get<world::techno_ai::SupportBeam>(pending->fire).to;
      h.write_u64(2);
      h.write_i32(to.x);
      h.write_i32(to.y);
      h.write_i32(to.z);
    }
  } else {
    h.write_u64(0);
  }
  if (building.prism_support_count != 0) {
    write_literal_tag<"prism-support-count-v1">(h);
    h.write_u32(building.prism_support_count);
  }
  // The prism forwarding holds nothing yet and folds nothing; the i32 after
  // it is the burst index.
  h.write_i32(s.weapon_burst.index);
  const capture_manager::CaptureManagerState* capture = o.capture_manager.get();
  // No manager and a manager without nodes both write 0, so creating an empty manager leaves the
  // digest as it was.
  h.write_u32(capture ? static_cast<std::uint32_t>(capture->nodes.size()) : 0);
  if (capture) {
    for (const capture_manager::ControlNode& node : capture->nodes) {
      h.write_u8(1);
      h.write_u64(node.victim);
    }
  }
  // The controller link is not held: absent.
  h.write_u8(0);
  o.hash_capture_infantry_type(h);
  // The building's timed record is not held: absent.
  h.write_u8(0);
  if (!onyx.display_production_to.empty()) {
    write_tag(h, "onyx-display-production-to-v1");
    h.write_u64(onyx.display_production_to.size());
    for (const intern::InternedId house : onyx.display_production_to) h.write_u32(house.value);
  }
  h.write_u32(s.web);
  if (const auto& owner = onyx.onyx_raid.owner_before_raid) {
    write_literal_tag<"onyx-owner-before-raid-v1">(h);
    h.write_u32(owner->value);
  }
  if (o.category != EntityCategory::Infantry && onyx.onyx_initial_payload.created) {
    write_tag(h, "onyx-initial-payload-created-v1");
  }
  // House and type values are converted to 64-bit ids so that they can share the flag-and-value
  // form of fold_optional_id.
  fold_optional_id(h, s.drop_credit.warped_by_house ? std::optional<std::uint64_t>(s.drop_credit.warped_by_house->value)
                                                    : std::nullopt);
  fold_optional_id(
      h, s.display_type_override ? std::optional<std::uint64_t>(s.display_type_override->value) : std::nullopt);
  fold_optional_id(h, building.destroy_smoke_particle_system);
  if (const auto& gate = building.building_gate) {
    h.write_u8(1);
    h.write_u32(gate->hold_timer.start_frame);
    h.write_u32(gate->hold_timer.duration);
  } else {
    h.write_u8(0);
  }
  fold_timer(h, o.door.timer);
  h.write_i32(o.door.total_ticks);
  h.write_u64(static_cast<std::uint64_t>(o.door.phase));
  // The value under 1296258628 is not held; its optional id and u8 fold as
  // absent and 0.
  h.write_u64(0);
  h.write_u8(0);
  if (const auto& behind = o.rare_links->behind_anim) {
    write_literal_tag<"behind-anim">(h);
    h.write_u64(*behind);
  }
  // The record under 14040 is not held: absent.
  h.write_u8(0);
  if (const miner::Miner* miner = o.miner.get()) {
    h.write_u8(1);
    h.write_u8(static_cast<std::uint8_t>(miner->kind));
    // The bale count is folded as a u16 here, whereas a slave's cargo uses a u64 count.
    h.write_u16(static_cast<std::uint16_t>(miner->cargo.size()));
    for (const miner::CargoBale& bale : miner->cargo) {
      h.write_u8(bale.tiberium_type);
      h.write_u8(static_cast<std::uint8_t>(bale.resource_type));
      h.write_u16(bale.value);
    }
    fold_optional_id(h, miner->reserved_refinery);
    h.write_u8(miner->unload_active);
    h.write_u8(miner->harvesting);
  } else {
    h.write_u8(0);
  }
  const passenger::PassengerRole& role = *o.passenger_role;
  // The first byte names the role: 1 for a transport, 3 for an object inside one, 0 for neither.
  // The ids and the sizes of the passengers go in as two separate sequences, each with its own
  // count.
  if (const auto* transport = std::get_if<passenger::Transport>(&role.role)) {
    h.write_u8(1);
    fold_plain_sequence<std::uint64_t>(h, transport->cargo.passengers);
    h.write_u64(transport->cargo.passenger_sizes.size());
    for (const auto size : transport->cargo.passenger_sizes) h.write_u64(size.bits());
  } else if (const auto* inside = std::get_if<passenger::Inside>(&role.role)) {
    h.write_u8(3);
    h.write_u64(inside->transport_id);
    h.write_u8(inside->open_topped);
  } else {
    h.write_u8(0);
  }
  // Occupants lie beside the role variant and not inside it, so a structure folds them whatever
  // its role is.
  if (o.category == EntityCategory::Structure && !role.occupants.is_empty()) {
    write_literal_tag<"building-occupants-694-69c">(h);
    h.write_u32(role.occupants.count());
    fold_plain_sequence<std::uint64_t>(h, role.occupants.ids);
    h.write_i32(role.occupants.fire_index);
  }
}

// A spawn manager's record behind its tag byte, the fields in order.
void fold_spawn_manager(StateHasher& h, const spawn_manager::SpawnManagerState& m) {
  // Hides the outer fold_target within this function. The order of values is the same, but the
  // flag and the variant are written as i64 and not u64, so the outer one is no drop-in
  // replacement.
  const auto fold_target = [&h](const std::optional<combat::attack_target::TargetKind>& target) {
    h.write_i64(target ? 1 : 0);
    if (!target) return;
    h.write_i64(static_cast<std::int64_t>(target->index()));
    if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
      h.write_u64(entity->id);
    } else {
      const auto& cell = std::get<combat::attack_target::CellTarget>(*target);
      h.write_u16(cell.x);
      h.write_u16(cell.y);
    }
  };
  // A bare byte serves as the mark. The caller skips this function when there is no manager, so no
  // matching 0 is written.
  h.write_u8(1);
  h.write_u32(m.spawn_type.value);
  h.write_i64(m.missile_family ? 1 : 0);
  if (m.missile_family) h.write_i64(static_cast<std::int64_t>(*m.missile_family));
  h.write_u32(m.regen_rate);
  h.write_u32(m.reload_rate);
  h.write_u32(m.kamikaze_wait_frames);
  h.write_u64(m.slots.size());
  for (const spawn_manager::SpawnSlot& slot : m.slots) {
    h.write_isize(slot.spawn ? 1 : 0);
    if (slot.spawn) h.write_usize(*slot.spawn);
    h.write_isize(static_cast<std::ptrdiff_t>(slot.state));
    fold_timer(h, slot.timer);
    h.write_u8(slot.is_missile_spawn ? 1 : 0);
  }
  fold_timer(h, m.update_timer);
  fold_timer(h, m.spawn_timer);
  // The current target goes before the queued one; no tag separates them, so a swap of the two
  // calls would make one read as the other.
  fold_target(m.current_target);
  fold_target(m.queued_target);
  h.write_i64(static_cast<std::int64_t>(m.mode));
}

// From the airstrike to the particle systems.
void fold_managers_and_mission(const GameEntity& o, const HotRow& hot, const bomb::BombList& bombs,
                               std::uint32_t owed_visits, StateHasher& h) {
  const game_entity::Seldom& s = *o.seldom;
  // The airstrike state holds nothing yet and folds nothing.
  if (hot.airstrike_tint != superweapon::airstrike_tint::AirstrikeTintState{}) {
    write_literal_tag<"airstrike-tint">(h);
    fold_timer(h, hot.airstrike_tint.timer);
    fold_timer(h, hot.airstrike_tint.tint_timer);
    h.write_u8(hot.airstrike_tint.tint_stage);
  }
  if (s.type_facts.spawned_non_missile_aircraft) {
    write_literal_tag<"spawned-non-missile-aircraft">(h);
    h.write_u8(1);
  }
  // An object without a spawn manager folds nothing for it.
  if (const spawn_manager::SpawnManagerState* spawns = o.spawn_manager.get()) fold_spawn_manager(h, *spawns);
  // The mind-control link and the AI-frozen flag are not held: no link, and
  // the clear flag's section.
  h.write_u32(624);
  h.write_u8(0);
  // Opened only by a head. Since the head is known to be present here, fold_optional_id writes 1
  // and then its id.
  if (const auto& head = o.temporal->head) {
    h.write_u32(628);
    h.write_u64(0);
    fold_optional_id(h, head);
  }
  // Bombs are looked up by the carrier's stable id, so a bomb changes the digest of the object it
  // is attached to and not that of its planter. Worker threads search this list at the same time,
  // hence the const reference.
  if (const auto bomb = bombs.find(o.stable_id); bomb != bombs.end()) {
    h.write_u32(56);
    fold_optional_id(h, bomb->second.planter);
    h.write_u32(bomb->second.planter_house.value);
    h.write_i32(bomb->second.start_frame);
    h.write_i32(bomb->second.end_frame);
  }
  const bounty::BountyDisplayState& bounty = s.onyx->bounty_display;
  if (bounty.pending != 0 || bounty.deadline != 0) {
    h.write_u32(320);
    h.write_i32(bounty.pending);
    h.write_u32(bounty.deadline);
    h.write_u8(0);
  }
  // The tag marks a cleared latch; a set latch writes nothing.
  if (!hot.turret_rotate_latch) write_literal_tag<"turret-rotate-latch-v1">(h);
  h.write_u8(0);
  movement::facing_class::fold_optional(h, o.barrel_facing);
  h.write_u8(o.rocking.has_value());
  if (const auto& rocking = o.rocking) {
    // The four values are taken as their bits because fold_plain_sequence accepts only integral
    // types. It writes the count 4 and then 16 bytes.
    const std::array<std::uint32_t, 4> bits = {rocking->angle_sideways.bits(), rocking->angle_forwards.bits(),
                                               rocking->vel_sideways.bits(), rocking->vel_forwards.bits()};
    fold_plain_sequence<std::uint32_t>(h, bits);
  }
  h.write_i32(o.mission.current);
  h.write_i32(o.mission.suspended);
  h.write_i32(o.mission.queued);
  h.write_u8(o.mission.movement_bypass_latch);
  h.write_u32(o.mission.handler_state);
  h.write_u32(o.mission.mission_start_frame);
  // The visits the object pass still owes count as made.
  h.write_u32(o.mission.ai_counter + owed_visits);
  fold_timer(h, o.mission.dispatch_timer);
  entity::hash_mission_leaf(o.mission_leaf, h);
  if (const auto& cell = s.patrol_post.cell) {
    write_literal_tag<"foot-patrol-post-v1">(h);
    h.write_u64(0);
    // Packs the cell into one number, with the first coordinate in the low 16 bits and the second
    // above it: cell (3, 5) gives 3 + 5 * 65536 = 327683.
    h.write_u64(std::uint64_t{cell->first} | std::uint64_t{cell->second} << 16);
  }
  h.write_u8(s.sub_cell.spot);
  // The cast keeps the bit pattern of a negative start frame, so -1 is written as 0xFFFFFFFF.
  h.write_u32(static_cast<std::uint32_t>(hot.passive_scan.timer.start_frame));
  h.write_u32(static_cast<std::uint32_t>(hot.passive_scan.timer.duration));
  h.write_u32(hot.passive_scan.last_scan_frame);
  h.write_u8(hot.passive_scan.acquired);
  o.hash_distributed_fire(h);
  if (s.foot_retarget_after_stop) {
    h.write_u32(5085472);
    h.write_u8(1);
  }
  fold_flagged_target(h, s.suspended_attack_target.value);
  const object_fall::ObjectFallState& fall = *o.fall;
  // Tested apart from the fall state below, so an animation id that is still stored counts even
  // when none of the four fall values is set.
  if (const auto parachute = fall.parachute_animation) {
    write_literal_tag<"parachute-animation-v1">(h);
    h.write_u64(*parachute);
  }
  // One active value opens the block and all four are written. Otherwise a single 0 takes the
  // place of the leading 1.
  if (fall.parachuted || fall.rate != 0 || fall.falling || fall.was_falling) {
    h.write_u8(1);
    h.write_u8(fall.parachuted);
    h.write_i32(fall.rate);
    h.write_u8(fall.falling);
    h.write_u8(fall.was_falling);
  } else {
    h.write_u8(0);
  }
  h.write_u64(fall.dropped_as_bomb ? 1 : 0);
  fold_optional_id(
      h, s.kill_record.killer_house ? std::optional<std::uint64_t>(s.kill_record.killer_house->value) : std::nullopt);
  if (const auto& smoke = s.damage_smoke_system_id->id) h.write_u64(*smoke);
  // Each system present writes its u16 number before its id, so the same id in the spark slot and
  // in the fire slot gives different input. The smoke system above writes its id without a number.
  const std::pair<std::uint16_t, const std::optional<std::uint64_t>*> systems[] = {
      {772, &s.spark_particle_system->id}, {780, &s.fire_particle_system->id}, {800, &s.railgun_particle_system->id}};
  for (const auto& [id, system] : systems) {
    if (!*system) continue;
    h.write_u16(id);
    h.write_u64(**system);
  }
}

// The object's sections in the digest's order. Where the digest names a
// value by its width only, the value is the record's field of that width in
// the same place; a value the record does not hold folds as its default, and
// a section over such values alone folds nothing.
void fold_object(const GameEntity& o, const HotRow& hot, const bomb::BombList& bombs, std::uint32_t owed_visits,
                 StateHasher& h) {
  // The hasher depends on the order of writes, so these five calls must stay in this sequence, and
  // a new section placed anywhere changes the digest of the objects that write it.
  fold_identity_and_timers(o, hot, h);
  fold_place_and_state(o, hot, h);
  fold_kind_and_rank(o, hot, h);
  fold_movement_and_links(o, hot, h);
  fold_managers_and_mission(o, hot, bombs, owed_visits, h);
}

}  // namespace

namespace entity {

// Folds into the caller's hasher without finishing it, so more can be written before or after. The
// network discovery section is not part of it; only digest_of adds that.
void hash_entity_owed(const GameEntity& o, const entity_store::HotRow& hot, const bomb::BombList& bombs,
                      std::uint32_t binary_frame, std::uint32_t owed_visits, StateHasher& h) {
  (void)binary_frame;
  fold_object(o, hot, bombs, owed_visits, h);
}

namespace {

// The shared tail of the unit, infantry and aircraft leaves; the building leaf does not use it.
// Each latch writes its section only when it is non-zero, so two clear latches add nothing.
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

// The caller writes the presence byte before calling this; the state decides on its own layout.
void hash_locomotor(const movement::locomotor::LocomotorState& state, StateHasher& h) { state.fold_hash(h); }

// The first byte names the kind of leaf: 0 unit, 1 infantry, 2 aircraft, 3 building. It is needed
// because the layouts after it differ.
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
    // The leaf's third value is not held.
    h.write_u8(0);
    // The resting value is 2, so a water state of 0 does write the section.
    if (infantry->water_state != 2) {
      write_literal_tag<"infantry-water-state-6e8">(h);
      h.write_i32(infantry->water_state);
    }
    fold_foot_latches(h, infantry->firing_sequence_latch, infantry->idle_entry_latch);
  } else if (const auto* aircraft = std::get_if<AircraftMissionLeaf>(&leaf)) {
    h.write_u8(2);
    h.write_u8(aircraft->action_latch);
    h.write_u8(aircraft->transition_ready_latch);
    // Five passes is the resting count and writes nothing; four left, or none, writes the tag and
    // the number.
    if (aircraft->paradrop_passes != 5) {
      write_literal_tag<"aircraft-paradrop-passes-6d3">(h);
      h.write_i8(aircraft->paradrop_passes);
    }
    fold_foot_latches(h, aircraft->firing_sequence_latch, aircraft->idle_entry_latch);
  } else {
    // Reached as the last remaining kind. If the variant gained another alternative without a
    // branch above, std::get would throw here instead of folding it as a building.
    const auto& building = std::get<BuildingMissionLeaf>(leaf);
    h.write_u8(3);
    h.write_u8(building.ready_latch);
    // Unlike the sections below, the repair progress is written for every building leaf, even when
    // it is idle.
    write_literal_tag<"building-repair-progress-620">(h);
    h.write_i32(building.repair_progress.value_);
    h.write_u8(building.repair_progress.changed);
    fold_timer(h, building.repair_progress.timer);
    h.write_i32(building.repair_progress.rate_);
    h.write_i32(building.repair_progress.increment);
    // Only -1 means no super weapon, so index 0 is folded like any other.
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
