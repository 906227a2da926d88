// The per-cell arrival process.

#include "sim/world_movers/cell_arrival.h"

#include <algorithm>
#include <vector>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/per_cell.h"
#include "sim/movement/track_host.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/infantry_arrival.h"

namespace sim::world::cell_arrival {
namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::locomotor::MovementLayer;

// Compares by object identity and answers false when the unit has no navigation target, so a unit
// whose mission is Enter but which has no target does not count as entering the building it stands
// on.
bool nav_com_is(const GameEntity& e, std::uint64_t object) {
  return e.navigation.nav_com && e.navigation.nav_com->same_pointer(components::NavTargetRef::object(object));
}

// One vehicle's arrival, built for a single run(). It keeps the object's id and looks the entity
// up again through entity(), because the services and the follow-ups drained after them can remove
// the unit; a GameEntity pointer must not be carried across such a call. cell_ and found_ are set
// once at the start and stay as they are for the later steps.
class UnitArrival {
 public:
  UnitArrival(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool arrived, CellArrivalServices& services)
      : world_(world), inputs_(inputs), id_(id), arrived_(arrived), services_(services) {}

  StepResult<> run();

 private:
  const GameEntity* entity() const { return world_.substrate.store.get(id_); }
  StepResult<> follow_ups() { return frame_hosts::apply_pending_follow_ups(world_, inputs_); }
  // Each answers true when the arrival ends there.
  StepResult<bool> arrival_steps();
  StepResult<bool> building_entry();
  StepResult<bool> stranded();
  StepResult<> crushing();
  StepResult<> crush(std::uint64_t victim, bool& tilt);

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  bool arrived_;
  CellArrivalServices& services_;
  Cell cell_;
  bool found_ = false;
};

// Passes a step's error up unchanged.
#define ARRIVAL_TRY(expr)                                   \
  if (auto step_result = (expr); !step_result) {            \
    return std::unexpected(std::move(step_result).error()); \
  }

// A unit whose track does not survive the deployment, an arrival step that answers true and an
// owner no longer alive after crushing all leave with success and without the foot process. A turn
// in place (arrived_ false) skips steps 4 to 13 but still crushes and runs the foot process.
StepResult<> UnitArrival::run() {
  // 1
  if (const GameEntity* e = entity()) {
    // Taken before the deployment's follow-ups run, so the building entry, the stranding check and
    // the overlay crush work with the cell the unit had when its arrival began.
    cell_ = foot_cell_process::lepton_cell(*e);
    found_ = true;
  }
  // 2, 3
  services_.mcv_deploy_per_cell(world_, id_);
  ARRIVAL_TRY(follow_ups());
  if (!movement::track_host::track_survives(world_.substrate.store, id_)) return {};
  // 4 to 13
  if (arrived_) {
    const auto ended = arrival_steps();
    if (!ended) return std::unexpected(ended.error());
    if (*ended) return {};
  }
  // 14, 15
  ARRIVAL_TRY(crushing());
  if (!movement::per_cell::per_cell_owner_alive(world_.substrate.store, id_)) return {};
  return foot_cell_process::foot_per_cell_process(world_, inputs_, id_, arrived_, services_);
}

// The order is a priority list: the first step that takes the unit answers true, and the rest,
// crushing included, is skipped. Follow-ups are drained before an answer is tested, so what a step
// queued is applied even when the arrival ends with it.
StepResult<bool> UnitArrival::arrival_steps() {
  // 5 to 7
  if (inputs_.rules.reads_onyx_way) {
    const auto merged = services_.onyx_visceroid_merge(world_, inputs_, id_);
    if (!merged) return std::unexpected(merged.error());
    ARRIVAL_TRY(follow_ups());
    if (*merged) return true;
  }
  ARRIVAL_TRY(services_.powered_unit_arrival(world_, inputs_, id_));
  ARRIVAL_TRY(follow_ups());
  const auto eaten = services_.foot_per_cell_eaten(world_, inputs_, id_);
  if (!eaten) return std::unexpected(eaten.error());
  ARRIVAL_TRY(follow_ups());
  if (*eaten) return true;
  // 8
  const auto entered = building_entry();
  // An error and a true answer leave through the same return, since both end the arrival. The
  // error is tested first because a failed result holds no value to read.
  if (!entered || *entered) return entered;
  // 9
  const auto docked = services_.unit_dock_now(world_, inputs_, id_);
  if (!docked) return std::unexpected(docked.error());
  ARRIVAL_TRY(follow_ups());
  if (*docked) return true;
  // 10
  if (const auto transport = movement::per_cell::unit_per_cell_transport(
          world_.substrate.occupancy, world_.substrate.store, services_.cell_entry(world_), id_)) {
    ARRIVAL_TRY(services_.unit_per_cell_board(world_, inputs_, id_, *transport, kBoardTransport));
    ARRIVAL_TRY(follow_ups());
    return true;
  }
  // 11
  ARRIVAL_TRY(services_.unit_per_cell_factory_clearance(world_, inputs_, id_));
  ARRIVAL_TRY(follow_ups());
  // 12
  if (movement::per_cell::per_cell_owner_alive(world_.substrate.store, id_)) {
    ARRIVAL_TRY(services_.refresh_object_sight(world_, inputs_, id_));
    ARRIVAL_TRY(services_.refresh_object_sight_border_on(world_, inputs_, id_));
    ARRIVAL_TRY(follow_ups());
  }
  // Looked up anew, as the follow-ups above may have removed the unit. While a miner's unload is
  // active the promotion is held back.
  if (const GameEntity* e = entity(); e != nullptr && !(e->miner && e->miner->unload_active)) {
    services_.mission_host_promote(world_, id_, world_.session.binary_frame);
  }
  // 13
  if (const auto sinking = services_.unit_arrival_ice_start(world_, inputs_, id_)) {
    // The answer has three cases: empty skips the block, false finishes the explosion alone, and
    // true begins the sinking before the explosion is finished. Testing the optional instead of
    // its value here would sink the unit on every explosion.
    if (*sinking) services_.begin_ice_sinking(world_, id_);
    services_.finish_explosion_ice(world_, inputs_, id_);
    ARRIVAL_TRY(follow_ups());
  }
  services_.release_dock_contact(world_, inputs_, id_);
  ARRIVAL_TRY(follow_ups());
  return stranded();
}

// A unit that merely stands on the cell's ground-layer building gets false, and docking is tried
// next. It counts as entering when its current or queued mission is Enter and its navigation
// target is this very building.
StepResult<bool> UnitArrival::building_entry() {
  const auto& occupancy = world_.substrate.occupancy;
  const GameEntity* e = entity();
  if (e == nullptr) return false;
  const auto building = occupancy.first_building_on_layer(cell_.x, cell_.y, MovementLayer::Ground);
  if (!building) return false;
  const bool entering = e->mission.current_or_queued() == kMissionEnter && nav_com_is(*e, *building);
  // The index is tested for presence, not value, so a tunnel with index 0 is still a tunnel.
  if (inputs_.rules.reads_onyx_way && services_.onyx_tunnel_index(world_, *building) && entering) {
    if (services_.onyx_can_enter_tunnel(world_, id_, *building)) {
      const auto taken = services_.onyx_enter_tunnel(world_, inputs_, id_, *building, e->owner);
      if (!taken) return std::unexpected(taken.error());
      ARRIVAL_TRY(follow_ups());
      if (*taken) return true;
    }
    // Reached both when the tunnel does not let the unit in and when the entry answers false. The
    // refusal also ends the arrival, so an entering unit does not go on to the absorbing check.
    ARRIVAL_TRY(services_.unit_per_cell_enter_refused(world_, inputs_, id_));
    ARRIVAL_TRY(follow_ups());
    return true;
  }
  if (services_.absorbs_units(world_, *building) && entering) {
    ARRIVAL_TRY(services_.unit_per_cell_board(world_, inputs_, id_, *building, kBoardAbsorbingBuilding));
    ARRIVAL_TRY(follow_ups());
    return true;
  }
  return false;
}

// The checks narrow down to a unit that has stopped in a cell it may not stand in. A verdict of 3,
// for example, differs from kNoEntry (7), so the answer is false and crushing goes on.
StepResult<bool> UnitArrival::stranded() {
  const auto* terrain = world_.resolved_terrain_grid();
  const GameEntity* e = entity();
  if (terrain == nullptr || !found_ || e == nullptr) return false;
  // Only a locomotor that answers yes counts as moving.
  if (movement::motion_query::is_moving(*e) == movement::motion_query::kTrue) return false;
  const auto verdict = services_.foot_can_enter(world_, id_, cell_);
  if (!verdict) return std::unexpected(verdict.error());
  if (*verdict != kNoEntry) return false;
  if (e->on_bridge.value) {
    // The cell class at the unit's place, or the fallback cell where none
    // is found there.
    const auto query = NativeCellQuery::canonical(*terrain);
    const auto xy = movement::ground_pose::position_world_xy(e->position);
    // Flags of 0x140 masked with 0x100 leave 0x100, so the unit stands on an intact bridge and is
    // not stranded; flags of 0x40 leave 0 and the checks go on.
    if ((query.flags(query.lookup_world(xy.x, xy.y)) & kBridgeMarkBit) != 0) return false;
  }
  if (e->sinking.active) return false;
  if (e->mission.current == kMissionEnter) {
    // The scatter's error is dropped; crushing follows.
    (void)services_.scatter(world_, inputs_, id_);
    ARRIVAL_TRY(follow_ups());
    return false;
  }
  const auto warhead = services_.c4_warhead(inputs_);
  // Without a C4 warhead the unit takes no damage here, yet the arrival still ends, without
  // crushing or the foot process.
  if (!warhead) return true;
  const WorldCoord coordinate = foot_cell_process::object_coordinate(world_, *e);
  // Health and coordinate are copied before the explosion effect, whose follow-ups may remove the
  // unit. The damage equals the health left: a unit with 120 points is dealt 120.
  const std::int32_t health = e->health.current;
  services_.explosion_effect(world_, inputs_, *warhead, coordinate);
  ARRIVAL_TRY(follow_ups());
  services_.record_explosion(world_, *warhead, health, coordinate);
  ARRIVAL_TRY(services_.weapons_and_damage().commit_direct_damage(world_, inputs_, id_, health, *warhead, coordinate));
  ARRIVAL_TRY(follow_ups());
  return true;
}

StepResult<> UnitArrival::crushing() {
  // 14.1
  if (found_) {
    movement::per_cell::unit_per_cell_overlay_crush(world_.substrate.store, services_.cell_entry(world_),
                                                    world_.resolved_terrain_grid(), id_, cell_);
    ARRIVAL_TRY(follow_ups());
  }
  // 14.2
  const auto& occupancy = world_.substrate.occupancy;
  const GameEntity* e = entity();
  if (e == nullptr) return {};
  const MovementLayer layer = e->on_bridge.value ? MovementLayer::Bridge : MovementLayer::Ground;
  // Read from the unit's present position rather than from cell_, since the steps before may have
  // moved it.
  const Cell cell = foot_cell_process::lepton_cell(*e);
  bool tilt = false;
  const auto* list = occupancy.get(cell.x, cell.y);
  std::optional<std::uint64_t> next = list != nullptr ? list->first_on_layer(layer) : std::nullopt;
  // An occupant listed twice would lead the walk back to itself: each is
  // visited once.
  std::vector<std::uint64_t> visited;
  // If the occupants link as 5, 8, 5, the walk handles 5 and 8 and stops at the second 5.
  while (next && std::ranges::find(visited, *next) == visited.end()) {
    const std::uint64_t occupant = *next;
    visited.push_back(occupant);
    // The occupant that follows, taken before a crush removes this one.
    list = occupancy.get(cell.x, cell.y);
    next = list != nullptr ? list->next_on_layer(layer, occupant) : std::nullopt;
    // The crusher is listed in its own cell; it is passed over after its successor is taken, so
    // the walk continues behind it.
    if (occupant == id_) continue;
    ARRIVAL_TRY(crush(occupant, tilt));
  }
  // 14.3
  if (tilt) {
    if (GameEntity* w = world_.substrate.store.get_mut(id_)) {
      if (!w->rocking) w->rocking.emplace();
      services_.tilt_after_unit_crush(world_, id_);
    }
  }
  return {};
}

// The crush rule decides first, then a module may veto, and the death steps follow with the
// removal last, since the steps before it still take the victim by id. If an earlier victim's
// follow-ups removed the crusher, the lookup fails and the rest of the walk passes without effect.
StepResult<> UnitArrival::crush(std::uint64_t victim, bool& tilt) {
  const auto& store = world_.substrate.store;
  const GameEntity* unit = store.get(id_);
  const auto hot = store.hot_of(id_);
  if (unit == nullptr || !hot) return {};
  const auto at = movement::ground_pose::position_world_xy(unit->position);
  const auto frame = static_cast<std::int32_t>(world_.session.binary_frame);
  const auto options = movement::bump_crush::crusher_options(hot->mover_facts.omni_crusher, frame);
  if (!movement::bump_crush::crushes(victim, store, id_, services_.crush_host(world_), at.x, at.y,
                                     hot->mover_facts.regular_crusher, options)) {
    return {};
  }
  const auto vetoed = services_.crush_vetoed(world_, inputs_, id_, victim);
  if (!vetoed) return std::unexpected(vetoed.error());
  ARRIVAL_TRY(follow_ups());
  if (*vetoed) return {};
  if (inputs_.rules.reads_onyx_way) {
    movement::per_cell::onyx_crush_damage(store, services_.cell_entry(world_), id_, victim);
    ARRIVAL_TRY(follow_ups());
  }
  // Looked up after the veto and the Onyx crush damage, whose follow-ups may already have removed
  // the victim; the sounds and death steps are then skipped.
  const GameEntity* v = store.get(victim);
  if (v == nullptr) return {};
  const WorldCoord place = foot_cell_process::object_coordinate(world_, *v);
  movement::bump_crush::emit_crush_kill_sounds_at(*v, place.x, place.y, place.z, services_.crush_sounds(world_));
  if (v->category == EntityCategory::Unit) {
    ARRIVAL_TRY(services_.unit_death_explosion(world_, inputs_, victim));
    ARRIVAL_TRY(follow_ups());
    tilt = true;
  }
  services_.free_all_captures(world_, inputs_, victim);
  ARRIVAL_TRY(follow_ups());
  ARRIVAL_TRY(services_.raise_crushed_event(world_, inputs_, victim, id_));
  ARRIVAL_TRY(follow_ups());
  ARRIVAL_TRY(services_.module_fatal_without_damage(world_, inputs_, victim));
  ARRIVAL_TRY(follow_ups());
  ARRIVAL_TRY(services_.record_kill(world_, inputs_, victim, id_));
  ARRIVAL_TRY(follow_ups());
  services_.uninit(world_, inputs_, victim);
  return follow_ups();
}

#undef ARRIVAL_TRY

}  // namespace

StepResult<bool> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool arrived,
                                  CellArrivalServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  switch (e->category) {
    case EntityCategory::Unit:
      if (auto ran = UnitArrival(world, inputs, id, arrived, services).run(); !ran) {
        return std::unexpected(ran.error());
      }
      return false;
    case EntityCategory::Infantry:
      return infantry_arrival::infantry_per_cell_process(world, inputs, id, arrived,
                                                         services.infantry_arrival_services(world));
    // These take the plain foot process below. Vehicles already reach it at the end of
    // UnitArrival::run and return before this point, so it does not run twice for them.
    case EntityCategory::Structure:
    case EntityCategory::Aircraft:
      break;
  }
  if (auto ran = foot_cell_process::foot_per_cell_process(world, inputs, id, arrived, services); !ran) {
    return std::unexpected(ran.error());
  }
  return false;
}

StepResult<std::uint8_t> per_cell_process_in_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                  std::uint8_t mode, CellArrivalServices& services) {
  const auto flag = per_cell_process(world, inputs, id, mode != 0, services);
  if (!flag) return std::unexpected(flag.error());
  return static_cast<std::uint8_t>(*flag);
}

}  // namespace sim::world::cell_arrival
