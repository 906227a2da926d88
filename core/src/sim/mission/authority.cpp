/*
 * Changes an entity's mission in two stages: a request is queued on its record, then commenced
 * once the entity is ready. Queueing applies the refusals, the ready test reads the category's own
 * latches and movement, and commencing moves the queued mission into current and restarts the
 * handler. Assigning skips the queue and the ready test. The entity-level functions work on one
 * record, and the world-level ones look the id up in the store, then run them in order. The rate
 * functions at the end work out a mission's delay from the rules and a random draw.
 */
#include "sim/mission/authority.h"

#include <string>

#include "rules/infantry_sequence.h"
#include "rules/mission_data.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/air_movement.h"
#include "sim/mission/type_of.h"
#include "sim/movement/motion_query.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::mission::authority {
namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::mission_data::MissionType;

constexpr std::int32_t id_of(MissionType type) { return static_cast<std::int32_t>(type); }

// The missions that hold an aircraft: while one is current, only another from this set may replace
// it.
constexpr bool in_lock_set(std::int32_t mission) {
  return mission == id_of(MissionType::Retreat) || mission == id_of(MissionType::ParadropApproach) ||
         mission == id_of(MissionType::ParadropOverfly) || mission == id_of(MissionType::SpyplaneApproach) ||
         mission == id_of(MissionType::SpyplaneOverfly);
}

// The airstrike record holds no link yet: no object is its own airstrike's
// aircraft, so every aircraft counts as unlinked.
bool has_airstrike_link(const GameEntity&) { return false; }

// Shared by commence and assign. It empties the queue and drops the movement bypass, so a caller
// that needs the queued mission must copy it first, and one that wants the bypass must set it
// afterwards.
void restart_handler(MissionCom& m, std::uint32_t frame) {
  m.movement_bypass_latch = 0;
  m.queued = kNoMission;
  m.handler_state = 0;
  m.mission_start_frame = frame;
  m.ai_counter = 0;
  m.dispatch_timer = timer::CdTimer::started(static_cast<std::int32_t>(frame), 0);
}

// Guard doesn't interrupt Deliberate; both queueing and assigning ask this.
bool deliberate_ignores(const MissionCom& m, std::int32_t mission) {
  return m.current == id_of(MissionType::Deliberate) && mission == id_of(MissionType::Guard);
}

// Whether a commence would write the record: an aircraft leaf (its action
// latch) or a queued mission.
bool commence_writes(const GameEntity& e) {
  return std::holds_alternative<leaf::AircraftMissionLeaf>(e.mission_leaf) || e.mission.queued != kNoMission;
}

// The weapons-factory test of a building.
bool weapons_factory(const world::Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& e) {
  if (e.category != EntityCategory::Structure) return false;
  const auto* type = mission::type_of(world, rules, e);
  return type != nullptr && type->building_services.weapons_factory;
}

// Holds a unit back around a weapons factory. With a radio contact in slot zero, only a contact
// that is a factory matters, and then the queued mission must be Move or Enter. Without one, the
// building in the unit's own cell decides.
bool unit_contact_ready(const world::Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& r) {
  const MissionCom& m = r.mission;
  const bool factory_mission = m.queued == id_of(MissionType::Move) || m.queued == id_of(MissionType::Enter);
  // Slot zero of the radio contacts.
  std::optional<std::uint64_t> contact;
  if (r.seldom->radio_contacts.is_present() && !r.seldom->radio_contacts->slots.empty())
    contact = r.seldom->radio_contacts->slots.front();
  if (contact) {
    const GameEntity* other = world.substrate.store.get(*contact);
    if (other == nullptr || other->category != EntityCategory::Structure) return true;
    return weapons_factory(world, rules, *other) ? factory_mission : true;
  }
  // No contact: the first building on the ground layer of its own cell, in
  // the grid's stored order.
  const auto building = world.substrate.occupancy.first_building_on_layer(r.position.rx, r.position.ry,
                                                                          movement::locomotor::MovementLayer::Ground);
  // No building here, or one that isn't a weapons factory, puts no limit on the unit.
  if (!building) return true;
  const GameEntity* factory = world.substrate.store.get(*building);
  if (factory == nullptr || !weapons_factory(world, rules, *factory)) return true;
  const auto cell_x = static_cast<std::uint16_t>(factory->position.rx);
  const auto cell_y = static_cast<std::uint16_t>(factory->position.ry);
  // World leptons at 256 a cell, divided back into a cell below: rx 10 with sub_x 128 gives 2688,
  // and so cell 10.
  const std::int32_t x = r.position.rx * 256 + r.position.sub_x.whole();
  const std::int32_t y = r.position.ry * 256 + r.position.sub_y.whole();
  const auto cx = static_cast<std::uint16_t>(x / 256);
  const auto cy = static_cast<std::uint16_t>(y / 256);
  // Refuses just one spot, the cell one step up in y from the factory's position in the same
  // column. For a factory at 10, 20 that is 10, 21; at 10, 22 the unit is ready.
  return !(cx == cell_x && static_cast<std::uint16_t>(cy - cell_y) == 1);
}

bool sticky_or_rescue(const MissionCom& m) {
  return m.current == id_of(MissionType::Sticky) || m.current == id_of(MissionType::Rescue);
}

// Reads only and changes nothing, so it can be asked repeatedly. A record whose leaf doesn't match
// its category is never ready, and the checks run from the leaf's latches to movement and
// contacts.
bool ready(const world::Simulation& world, const rules::ruleset::RuleSet& rules, const GameEntity& r) {
  const MissionCom& m = r.mission;
  // The locomotor's moving-now answer; no answer counts as not moving.
  const bool moving = movement::motion_query::is_moving(r) == movement::motion_query::kTrue;
  const bool no_target = !r.attack_target.target.has_value();
  const std::int32_t effective = m.effective();
  switch (r.category) {
    case EntityCategory::Structure: {
      const auto* leaf = std::get_if<leaf::BuildingMissionLeaf>(&r.mission_leaf);
      return leaf != nullptr && leaf->ready_latch != 0;
    }
    case EntityCategory::Aircraft: {
      const auto* leaf = std::get_if<leaf::AircraftMissionLeaf>(&r.mission_leaf);
      if (leaf == nullptr || sticky_or_rescue(m)) return false;
      // A set action latch blocks the aircraft except during SpyplaneApproach, the one mission
      // whose commence leaves that latch as it is.
      if (m.current != id_of(MissionType::SpyplaneApproach) && leaf->action_latch != 0) return false;
      return leaf->transition_ready_latch != 0;
    }
    case EntityCategory::Infantry: {
      const auto* leaf = std::get_if<leaf::InfantryMissionLeaf>(&r.mission_leaf);
      if (leaf == nullptr || sticky_or_rescue(m) || leaf->firing_sequence_latch != 0) return false;
      if (r.fall.is_present() && r.fall->falling) return false;
      // On the move, infantry may change mission only when the effective one is Hunt, Guard, or
      // Attack with no target.
      if (moving && !(effective == id_of(MissionType::Hunt) || effective == id_of(MissionType::Guard) ||
                      (effective == id_of(MissionType::Attack) && no_target))) {
        return false;
      }
      // With -1 there is no action to interrupt. Any other value needs a known sequence record
      // that is marked interruptible.
      if (leaf->doing == -1) return true;
      const auto record = rules::infantry_sequence::action_record(leaf->doing);
      return record.has_value() && record->interruptible;
    }
    case EntityCategory::Unit: {
      const auto* leaf = std::get_if<leaf::UnitMissionLeaf>(&r.mission_leaf);
      if (leaf == nullptr || sticky_or_rescue(m) || leaf->deploy_begin_active != 0 ||
          leaf->deploy_reverse_active != 0) {
        return false;
      }
      // An unload in progress has to end before the miner takes its next mission.
      if (r.miner && r.miner->unload_active) return false;
      // A queued Enter skips the movement gate altogether, so the unit can take it up while still
      // driving.
      if (m.queued != id_of(MissionType::Enter) && moving) {
        std::optional<map::resolved_terrain::native_cell::NativeCellQuery> query;
        if (world.resolved_terrain)
          query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*world.resolved_terrain);
        const std::int32_t height = locomotion::air_movement::current_fly_height(r, query ? &*query : nullptr);
        // A negative height also passes the gate. At 0 or above, a moving unit needs Guard, Attack
        // without a target, or the bypass latch.
        if (height >= 0 && !(effective == id_of(MissionType::Guard) ||
                             (effective == id_of(MissionType::Attack) && no_target) || m.movement_bypass_latch != 0)) {
          return false;
        }
      }
      if (leaf->tracker_byte_18 != 0 || leaf->tracker_byte_19 != 0) return false;
      return unit_contact_ready(world, rules, r);
    }
  }
  return false;
}

}  // namespace

// Applies to records with an aircraft leaf only. From Retreat, a request for Guard is refused,
// while one for ParadropOverfly goes through.
bool aircraft_lock_refuses(const GameEntity& e, std::int32_t mission) {
  return std::holds_alternative<leaf::AircraftMissionLeaf>(e.mission_leaf) && !has_airstrike_link(e) &&
         in_lock_set(e.mission.current) && !in_lock_set(mission);
}

// False means the request was refused; true means it was accepted, even when the record needed no
// change. The running mission isn't touched here.
bool queue_entity_mission_deferred(GameEntity& e, std::int32_t mission) {
  MissionCom& m = e.mission;
  if (aircraft_lock_refuses(e, mission)) return false;
  // An entity that is selling accepts no queued mission at all.
  if (m.current == id_of(MissionType::Selling)) return false;
  if (deliberate_ignores(m, mission)) return false;
  if (mission == kNoMission) return true;
  // Asking for the current mission changes nothing unless a different one is waiting. With Guard
  // current and Move queued, a request for Guard goes on to overwrite Move.
  if (mission == m.current && (m.queued == mission || m.queued == kNoMission)) return true;
  m.queued = mission;
  m.movement_bypass_latch = 0;
  return true;
}

// Returns whether a mission was started. An aircraft's action latch is cleared even when nothing
// is queued and the result is false.
bool commence_entity_mission(GameEntity& e, std::uint32_t frame) {
  MissionCom& m = e.mission;
  if (auto* leaf = std::get_if<leaf::AircraftMissionLeaf>(&e.mission_leaf)) {
    if (m.current != id_of(MissionType::SpyplaneApproach)) leaf->action_latch = 0;
  }
  if (m.queued == kNoMission) return false;
  // Copied before the restart, which clears the queue.
  m.current = m.queued;
  restart_handler(m, frame);
  return true;
}

// Takes effect at once and drops whatever was queued, through the restart. It has the aircraft and
// Deliberate refusals but neither the Selling one nor a ready test.
bool assign_entity_mission(GameEntity& e, std::int32_t mission, std::uint32_t frame) {
  MissionCom& m = e.mission;
  if (aircraft_lock_refuses(e, mission) || deliberate_ignores(m, mission)) return false;
  m.current = mission;
  restart_handler(m, frame);
  return true;
}

// An unknown id is ignored and a refusal isn't reported. No mission leaves the record unchanged,
// as the queue call accepts it without writing.
void queue_mission(entity_store::EntityStore& store, std::uint64_t id, std::optional<MissionType> mission) {
  GameEntity* e = store.get_mut(id);
  if (e == nullptr) return;
  queue_entity_mission_deferred(*e, mission ? id_of(*mission) : kNoMission);
}

// Only a missing entity is an error; a refused request or an entity that isn't ready still returns
// success. The ready test must follow the queueing, because it reads the queued mission and the
// bypass latch that queueing may have cleared.
AuthorityResult<> mission_queue_exact(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                      std::int32_t mission, bool commence, std::uint32_t frame) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  // A request for no mission is accepted, so with commence set an earlier queued mission can still
  // start here.
  if (!queue_entity_mission_deferred(*e, mission) || !commence) return {};
  const GameEntity* read = world.substrate.store.get(id);
  if (read == nullptr) util::invariant_failed("receiver remains present during synchronous Queue");
  if (!ready(world, rules, *read)) return {};
  GameEntity* again = world.substrate.store.get_mut(id);
  if (again == nullptr) util::invariant_failed("receiver remains present during synchronous Commence");
  commence_entity_mission(*again, frame);
  return {};
}

// Doesn't ask whether the entity is ready; the caller decides that. False means nothing was
// queued.
AuthorityResult<bool> mission_commence_exact(world::Simulation& world, std::uint64_t id, std::uint32_t frame) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  return commence_entity_mission(*e, frame);
}

// Success says only that the entity exists, since a refused assignment is dropped without a
// report.
AuthorityResult<> mission_assign_exact(world::Simulation& world, std::uint64_t id, std::int32_t mission,
                                       std::uint32_t frame) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  assign_entity_mission(*e, mission, frame);
  return {};
}

// The ready latch is spent by one commence. It stays set while nothing is queued, so a mission
// queued later can still use it. An entity without a building leaf is an error, not a false.
AuthorityResult<bool> mission_building_ready_commence(world::Simulation& world, std::uint64_t id, std::uint32_t frame) {
  const GameEntity* read = world.substrate.store.get(id);
  if (read == nullptr) return std::unexpected(MissionAuthorityError::missing_receiver(id));
  const auto* leaf = std::get_if<leaf::BuildingMissionLeaf>(&read->mission_leaf);
  if (leaf == nullptr) return std::unexpected(MissionAuthorityError::world_lookup());
  if (leaf->ready_latch == 0 || !commence_writes(*read)) return false;
  GameEntity* e = world.substrate.store.get_mut(id);
  if (!commence_entity_mission(*e, frame)) return false;
  std::get<leaf::BuildingMissionLeaf>(e->mission_leaf).ready_latch = 0;
  return true;
}

bool mission_ready_to_commence(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && ready(world, rules, *e);
}

// Adds the queue condition to the plain ready test: an idle entity may be ready, yet has nothing
// to commence.
bool queued_mission_commences(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->mission.queued != kNoMission && ready(world, rules, *e);
}

// The query is false for an unknown id, so the dereference below is reached only for an entity in
// the store.
void mission_host_promote(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                          std::uint32_t frame) {
  if (!queued_mission_commences(world, rules, id)) return;
  commence_entity_mission(*world.substrate.store.get_mut(id), frame);
}

// Tries to start Guard twice. The first try uses the normal gate; the second comes after the
// bypass latch is set, so a unit that still counts as moving can get through.
AuthorityResult<> mission_jumpjet_move_to_completion_exact(world::Simulation& world,
                                                           const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                                           std::uint32_t frame) {
  if (auto queued = mission_queue_exact(world, rules, id, id_of(MissionType::Guard), true, frame); !queued) {
    return queued;
  }
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) util::invariant_failed("Queue resolved the jumpjet-completion receiver");
  // Has to follow the queue call, as both queueing and commencing reset the latch. If Guard
  // already started, the second commence finds an empty queue and the latch stays at 1.
  e->mission.movement_bypass_latch = 1;
  const GameEntity* read = world.substrate.store.get(id);
  if (read == nullptr) util::invariant_failed("receiver remains present for the second Jumpjet gate");
  if (!ready(world, rules, *read)) return {};
  GameEntity* again = world.substrate.store.get_mut(id);
  if (again == nullptr) util::invariant_failed("receiver remains present for the second Jumpjet Commence");
  commence_entity_mission(*again, frame);
  return {};
}

// Spreads the delay by a random 0 to 2: a rate of 14 gives 14, 15 or 16. No mission counts as rate
// 0 but still takes a draw, so the generator advances equally either way.
std::uint32_t rate_epilogue(const rules::ruleset::RuleSet& rules, MissionType mission, rng::SimRng& generator) {
  std::uint32_t rate = 0;
  if (mission != MissionType::None) {
    rate = static_cast<std::uint32_t>(rules.mission_control.entry(mission).rate);
  }
  return rate + generator.next_range_u32_inclusive(0, 2);
}

// The entity's current mission is used when it lies within 0 to 31, the range checked before the
// cast. An unknown id or a value outside it, such as -1, takes the fallback.
std::uint32_t mission_rate_epilogue_for(rng::SimRng& generator, const entity_store::EntityStore& store,
                                        const rules::ruleset::RuleSet& rules, std::uint64_t id, MissionType fallback) {
  MissionType mission = fallback;
  if (const GameEntity* e = store.get(id); e != nullptr && e->mission.current >= 0 && e->mission.current <= 31) {
    mission = static_cast<MissionType>(e->mission.current);
  }
  return rate_epilogue(rules, mission, generator);
}

}  // namespace sim::mission::authority
