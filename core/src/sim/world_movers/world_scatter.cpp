/*
 * Carries out a scatter request for one object by its category and answers, from the world, the
 * questions the movement rules ask while they decide. The rules reach the world through host
 * objects, which read the entity store, terrain and rule set themselves and forward the rest to
 * ScatterServices. Picks that involve chance use world.scenario_rng, so the number and order of
 * draws are part of the result. Vehicle scatters and the infantry admission apply their queued
 * follow-ups before their outcome is returned, even when that outcome is an error. An admitted
 * infantryman is then given a cell, and infantry_scatter_destination turns that cell into his
 * destination.
 */
#include "sim/world_movers/world_scatter.h"

#include "sim/world/world_reads.h"

#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/movement_commands.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"
#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"

namespace sim::world::world_scatter {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::scatter::Moving;
using rules::locomotor_type::LocomotorKind;

ScatterSource source_of(const components::DriveCoord& c) { return {c.x, c.y, c.z}; }

// Gives null both for an id that is not stored and for a stored object that is no longer alive, so
// callers need a single test. Host methods that read the store directly also answer for objects
// that are stored but not alive.
const GameEntity* live(const Simulation& world, std::uint64_t id) {
  const GameEntity* object = world.substrate.store.get(id);
  return object != nullptr && object->is_object_alive() ? object : nullptr;
}

using world_reads::frame_of;

// Hands over the veteran and the elite ability list together with the rank, so the choice between
// the lists is left to has_scatter_ability.
bool scatter_ability_of(const GameEntity& object, const rules::object_type::ObjectType& type) {
  return movement::scatter::has_scatter_ability(object.veterancy_rank_value(), type.veteran_abilities,
                                                type.elite_abilities);
}

// A missing object gets the same answer as one without a locomotor, so callers cannot tell the two
// apart here.
Moving moving_of(const Simulation& world, std::uint64_t id) {
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return Moving::NoLocomotor;
  // The cast checks nothing, so the values that motion_query::is_moving returns have to stay in
  // step with the enumerators of Moving.
  return static_cast<Moving>(movement::motion_query::is_moving(*object));
}

// The outcome is computed before this call, and the follow-ups are applied whether it succeeded or
// failed. When both fail, the follow-up error is the one returned and the outcome's error is
// dropped.
util::Result<void> follow_ups_then(Simulation& world, FrameInputs& inputs, util::Result<void> outcome) {
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return applied;
  return outcome;
}

}  // namespace

// --- The cell scatter's host ------------------------------------------------

std::vector<std::uint64_t> WorldCellHost::cell_occupants(CellXy cell, std::int32_t layer) const {
  return services_.cell_occupants(world_, cell, layer);
}

// An object that is missing or not alive gives no facts at all, while a type that does not resolve
// costs it just the scatter ability.
std::optional<movement::scatter_cell::ScatterTechno> WorldCellHost::scatter_techno(std::uint64_t id) const {
  const GameEntity* object = live(world_, id);
  if (object == nullptr) return std::nullopt;
  const auto* type = world_reads::type_of(world_, inputs_.rules, id);
  movement::scatter_cell::ScatterTechno techno;
  techno.current_iq = services_.owner_current_iq(world_, id);
  techno.scatter_ability = type != nullptr && scatter_ability_of(*object, *type);
  // The rank value is 200 exactly from a veterancy of 2.0 on.
  techno.elite = object->veterancy_rank_value() >= 200;
  return techno;
}

void WorldCellHost::queue_scatter(const ScatterRequest& request) { services_.queue_scatter(world_, request); }

// A map cell is one the terrain grid holds (its fixed cell index).
bool WorldCellHost::is_map_cell(CellXy cell) const {
  // The terrain is optional, so it is tested before it is dereferenced; without it no cell counts
  // as a map cell.
  return world_.resolved_terrain && world_.resolved_terrain->native_fixed_cell_index(cell.x, cell.y).has_value();
}

// Both the terrain and the prepared entry facts must be present, and the service is not asked when
// the terrain is missing.
bool WorldCellHost::has_entry_context() const {
  return world_.resolved_terrain.has_value() && services_.has_entry_facts(world_);
}

util::Result<ScatterSource> WorldCellHost::navigation_coordinate(std::uint64_t id) const {
  // A world without terrain is passed on as a null pointer, which leaves it to the coordinate code
  // to decide whether it can answer; its error is handed to the caller unchanged.
  const auto* terrain = world_.resolved_terrain ? &*world_.resolved_terrain : nullptr;
  auto coordinate = movement::foot_coordinate::foot_navigation_coordinate(world_.substrate.store, terrain, id);
  if (!coordinate) return std::unexpected(std::move(coordinate.error()));
  return source_of(*coordinate);
}

bool WorldCellHost::in_playfield(CellXy cell) const {
  // The bounds test also takes a null terrain when none is loaded, so this method has no early
  // return of its own.
  const auto* terrain = world_.resolved_terrain ? &*world_.resolved_terrain : nullptr;
  return occupancy::cell_is_in_playfield_height_aware(cell.x, cell.y, world_.playfield_bounds, terrain);
}

util::Result<std::int32_t> WorldCellHost::foot_can_enter(std::uint64_t id, CellXy cell, std::int32_t direction) const {
  return services_.foot_can_enter(world_, id, cell, direction);
}

CellXy WorldCellHost::terrain_projection_cell(ScatterSource point) const {
  return services_.terrain_projection_cell(world_, point);
}

std::uint32_t WorldCellHost::cell_flags(CellXy cell) const {
  // Without terrain the answer is 0, which reads as a cell with no flag set.
  if (!world_.resolved_terrain) return 0;
  // Read through the cell lookup: a miss stamps the shared dummy cell.
  const auto query = NativeCellQuery::canonical(*world_.resolved_terrain);
  // The lookup result goes straight into the flags read, so a cell off the grid is answered too; a
  // caller that needs a real cell has to ask is_map_cell.
  return query.flags(query.lookup(cell.x, cell.y));
}

// --- The vehicle scatter's host ---------------------------------------------

std::optional<movement::scatter::UnitScatterFacts> WorldScatterHost::unit_scatter_facts(std::uint64_t id) const {
  const GameEntity* object = live(world_, id);
  // An object of another category is answered like a missing one, so the vehicle rules get facts
  // for live units alone.
  if (object == nullptr || object->category != EntityCategory::Unit) return std::nullopt;
  movement::scatter::UnitScatterFacts facts;
  // The service is asked just when the Onyx rules are in play; otherwise the immunity is false
  // whatever the service would say.
  facts.onyx_scatter_immune = inputs_.rules.onyx_plays && services_.scatter_immune(world_, id);
  // Two views of the mission are handed over: this one can fall back to the queued mission, while
  // current_mission below is the bare current value.
  facts.mission = object->mission.current_or_queued();
  facts.current_mission = object->mission.current;
  const auto* type = world_reads::type_of(world_, inputs_.rules, id);
  // A type that does not resolve counts as not being a train instead of withholding the other
  // facts.
  facts.is_train = type != nullptr && type->movement.is_train;
  facts.has_locomotor = object->locomotor.has_value();
  // The optional locomotor is tested before its kind is read, so a unit without one is reported as
  // not teleporting.
  facts.teleport_locomotor = object->locomotor && object->locomotor->kind == LocomotorKind::Teleport;
  facts.body = object->body_facing;
  facts.has_nav_com = object->navigation.nav_com.has_value();
  // get_if gives null when the object's mission leaf is of another kind, and the unit then counts
  // as not deployed.
  const auto* leaf = std::get_if<mission::leaf::UnitMissionLeaf>(&object->mission_leaf);
  facts.deployed = leaf != nullptr && leaf->deployed != 0;
  // False covers both a locomotor without power and no locomotor; has_locomotor tells the two
  // apart.
  facts.powered = object->locomotor && object->locomotor->powered;
  return facts;
}

// Reads the store directly, so an object that is stored but not alive still answers; an object
// without a miner part is simply not unloading.
bool WorldScatterHost::harvester_unloading(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && object->miner && object->miner->unload_active;
}

bool WorldScatterHost::rotating(std::uint64_t id) const { return services_.rotating(world_, id); }

bool WorldScatterHost::target_present(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr && object->attack_target.target.has_value();
}

// A missing object yields the default source, the same value that scatter() treats as no source at
// all, so callers cannot take it as proof of a position.
ScatterSource WorldScatterHost::coordinate(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr ? source_of(movement::foot_coordinate::current_coordinate(*object)) : ScatterSource{};
}

void WorldScatterHost::queue_move_mission(std::uint64_t id) { services_.queue_move_mission(world_, id); }

void WorldScatterHost::queue_cell_destination(std::uint64_t id, CellXy cell) {
  services_.queue_cell_destination(world_, id, cell);
}

std::optional<CellXy> WorldScatterHost::nearby_passable_cell(std::uint64_t id, CellXy cell) const {
  return services_.nearby_passable_cell(world_, id, cell);
}

std::optional<movement::scatter::IdleScatterFacts> WorldScatterHost::idle_scatter_facts(std::uint64_t id) const {
  return services_.idle_scatter_facts(world_, id);
}

// Compares the cell of the point projected onto the terrain with the cell its own coordinates fall
// in; true means the two disagree.
bool WorldScatterHost::terrain_projection_differs(const ScatterSource& point) const {
  return services_.terrain_projection_cell(world_, point) != movement::scatter_cell::cell_of(point);
}

// Takes live objects of any category, unlike unit_scatter_facts, and reports structure and
// aircraft as flags so that the damage rules can choose by them.
std::optional<movement::scatter::DamageScatterFacts> WorldScatterHost::damage_scatter_facts(std::uint64_t id) const {
  const GameEntity* object = live(world_, id);
  if (object == nullptr) return std::nullopt;
  movement::scatter::DamageScatterFacts facts;
  facts.has_locomotor = object->locomotor.has_value();
  facts.structure = object->category == EntityCategory::Structure;
  facts.aircraft = object->category == EntityCategory::Aircraft;
  facts.owner_human = services_.owner_human(world_, inputs_, id);
  facts.current_mission = object->mission.current;
  facts.tethered = object->seldom->tether.partner.has_value();
  facts.has_target = object->attack_target.target.has_value();
  facts.has_nav_com = object->navigation.nav_com.has_value();
  return facts;
}

Moving WorldScatterHost::is_moving(std::uint64_t id) const { return moving_of(world_, id); }

// An empty answer means that the object or its type is unknown, which is kept apart from false, a
// known object without the ability.
std::optional<bool> WorldScatterHost::scatter_ability(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  const auto* type = world_reads::type_of(world_, inputs_.rules, id);
  if (object == nullptr || type == nullptr) return std::nullopt;
  return scatter_ability_of(*object, *type);
}

// --- The infantry scatter's host --------------------------------------------

bool WorldInfantryScatterHost::exists(std::uint64_t id) const { return world_.substrate.store.get(id) != nullptr; }

// Needs the Onyx rules in play as well as an object that is offline; a missing object counts as
// not deactivated.
bool WorldInfantryScatterHost::onyx_deactivated(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return inputs_.rules.onyx_plays && object != nullptr && object->deactivated.is_offline();
}

// Empty for a missing object and for one whose mission leaf is not the infantry kind, so no value
// of doing has to stand for "not infantry".
std::optional<std::int32_t> WorldInfantryScatterHost::doing(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr) return std::nullopt;
  const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&object->mission_leaf);
  if (leaf == nullptr) return std::nullopt;
  return leaf->doing;
}

bool WorldInfantryScatterHost::owner_human(std::uint64_t id) const {
  return services_.owner_human(world_, inputs_, id);
}

util::Result<bool> WorldInfantryScatterHost::do_action(std::uint64_t id, std::int32_t doing, bool force,
                                                       bool random_start) {
  return services_.do_action(world_, inputs_, id, doing, force, random_start);
}

bool WorldInfantryScatterHost::type_resolves(std::uint64_t id) const {
  return world_reads::type_of(world_, inputs_.rules, id) != nullptr;
}

Moving WorldInfantryScatterHost::is_moving(std::uint64_t id) const { return moving_of(world_, id); }

// Both the object and its type are required, since fraidycat and the ability lists are read from
// the type; if either is missing there are no facts and no partly filled answer.
std::optional<movement::infantry_scatter::InfantryGateFacts> WorldInfantryScatterHost::gate_facts(
    std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  const auto* type = world_reads::type_of(world_, inputs_.rules, id);
  if (object == nullptr || type == nullptr) return std::nullopt;
  movement::infantry_scatter::InfantryGateFacts facts;
  facts.current_mission = object->mission.current;
  facts.fraidycat = type->combat.fraidycat;
  facts.has_target = object->attack_target.target.has_value();
  facts.scatter_ability = scatter_ability_of(*object, *type);
  facts.team_member = services_.team_member(world_, id);
  return facts;
}

ScatterSource WorldInfantryScatterHost::coordinate(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  return object != nullptr ? source_of(movement::foot_coordinate::current_coordinate(*object)) : ScatterSource{};
}

// Fetches the object for writing and does nothing when the id is no longer stored.
void WorldInfantryScatterHost::clear_destination_path_head(std::uint64_t id) {
  if (GameEntity* object = world_.substrate.store.get_mut(id)) {
    movement::movement_commands::clear_destination_path_head(*object);
  }
}

bool WorldInfantryScatterHost::foot_null_destination(std::uint64_t id) {
  return services_.foot_null_destination(world_, inputs_, id);
}

// --- Scattering -------------------------------------------------------------

util::Result<void> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                           const std::optional<ScatterSource>& source, bool forced, bool unconditional,
                           ScatterServices& services) {
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return {};
  // The optional is tested first, and a source equal to the default is folded into the case of no
  // source, so both take the null branch below.
  const bool sourced = source && *source != ScatterSource{};
  const auto& control = inputs.rules.mission_control;
  switch (object->category) {
    case EntityCategory::Unit: {
      WorldScatterHost host(world, inputs, services);
      if (sourced) {
        // This branch can fail and is given the generator; its result is stored first so that
        // follow_ups_then can apply the queued follow-ups even after an error.
        auto scattered = movement::scatter::unit_scatter_from(host, id, *source, forced, unconditional, control,
                                                              frame_of(world), world.scenario_rng);
        return follow_ups_then(world, inputs, std::move(scattered));
      }
      // Without a source the vehicle scatter is given no generator and returns nothing that is
      // checked here, so an error from this branch can come from the follow-ups alone.
      movement::scatter::unit_scatter_null(host, id, forced, unconditional, control, frame_of(world));
      return follow_ups_then(world, inputs, {});
    }
    // The follow-ups of the infantry admission are applied inside admitted(), so this case does
    // not go through follow_ups_then. Only the source's x and y are passed on; its height is
    // dropped.
    case EntityCategory::Infantry:
      if (sourced)
        return infantry_scatter_from(world, inputs, id, source->x, source->y, forced, unconditional, services);
      // The bool says whether a locomotor run reported true, which this function does not pass on;
      // just the error matters here.
      if (auto scattered = infantry_scatter_null(world, inputs, id, forced, unconditional, services); !scattered) {
        return std::unexpected(std::move(scattered.error()));
      }
      return {};
    case EntityCategory::Structure:
      return {};
    // The source and the forced and unconditional flags have no effect on an aircraft: its current
    // mission's control entry alone decides.
    case EntityCategory::Aircraft:
      // No current mission, or one without a control entry, permits scatter.
      if (!movement::scatter::mission_permits_scatter(object->mission.current, control)) return {};
      services.aircraft_enter_idle_mode(world, inputs, id);
      return {};
  }
  // Reached just for a category value outside the cases above, which is left alone without an
  // error.
  return {};
}

namespace {

// The admission with its follow-ups applied before its error is returned.
util::Result<bool> admitted(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool forced, bool unconditional,
                            ScatterServices& services) {
  // The host lets the admission rules queue work through the services, which is why the follow-ups
  // are applied below even when the answer is a refusal or an error. If both fail, the follow-up
  // error wins.
  WorldInfantryScatterHost host(world, inputs, services);
  auto answer = movement::infantry_scatter::infantry_scatter_admitted(
      host, id, forced, unconditional, inputs.rules.mission_control, inputs.rules.general.player_scatter);
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) {
    return std::unexpected(std::move(applied.error()));
  }
  return answer;
}

// Tells whether a scatter must leave the mission fields as they are. Selling is kept, and so is a
// Move with nothing else waiting: current 2 with queued -1 or 2 gives true, while current 2 with
// queued 5 gives false, so the caller replaces the 5 with Move.
bool keeps_missions(const GameEntity& object) {
  const auto& mission = object.mission;
  if (std::holds_alternative<mission::leaf::AircraftMissionLeaf>(object.mission_leaf) &&
      !object.seldom->airstrike.is_present()) {
    // These missions are kept just for the aircraft leaf without an airstrike. Other missions
    // leave the switch and still go through the Selling and Move tests below.
    switch (mission.current) {
      case kMissionRetreat:
      case kMissionParadropApproach:
      case kMissionParadropOverfly:
      case kMissionSpyplaneApproach:
      case kMissionSpyplaneOverfly:
        return true;
      default:
        break;
    }
  }
  if (mission.current == kMissionSelling) return true;
  return mission.current == kMissionMove && (mission.queued == -1 || mission.queued == kMissionMove);
}

}  // namespace

// Runs in a fixed order: admission, choice of cell, mission, destination. A refusal or the lack of
// a cell ends it as a success with missions and destination untouched by this function.
util::Result<void> infantry_scatter_from(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                         std::int32_t source_x, std::int32_t source_y, bool forced, bool unconditional,
                                         ScatterServices& services) {
  const auto admission = admitted(world, inputs, id, forced, unconditional, services);
  if (!admission) return std::unexpected(admission.error());
  if (!*admission) return {};
  WorldInfantryScatterHost host(world, inputs, services);
  // The generator is handed over after admission, so a refused scatter does not reach this choice.
  // The source's height is set to 0, as the caller supplies x and y alone.
  const auto cell = movement::infantry_scatter::select_infantry_scatter_away_from(
      host, id, ScatterSource{source_x, source_y, 0}, world.scenario_rng);
  if (!cell) return std::unexpected(cell.error());
  if (!*cell) return {};
  // The object is looked up here and not carried over from an earlier step. A missing one is
  // passed over at this point and is reported as an error by infantry_scatter_destination.
  if (GameEntity* object = world.substrate.store.get_mut(id); object != nullptr && !keeps_missions(*object)) {
    // Writes the queued slot directly and clears the latch with it, whereas infantry_scatter_null
    // goes through queue_mission_deferred.
    object->mission.queued = kMissionMove;
    object->mission.movement_bypass_latch = 0;
  }
  // With process_now false the flag that comes back is false whenever the call succeeds, so only
  // the error is looked at.
  const auto destination = infantry_scatter_destination(world, inputs, id, **cell, false, services);
  if (!destination) return std::unexpected(destination.error());
  return {};
}

util::Result<bool> infantry_scatter_null(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool forced,
                                         bool unconditional, ScatterServices& services) {
  const auto admission = admitted(world, inputs, id, forced, unconditional, services);
  if (!admission) return std::unexpected(admission.error());
  if (!*admission) return false;
  // Admission has applied follow-ups to the world, so the object is fetched after it and its
  // absence is an error, not a refusal.
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return util::fail("Scatter lost its infantryman");

  const auto at = movement::foot_coordinate::current_coordinate(*object);
  // A cell is 256 units wide and its centre lies 128 in, so rx 10 gives 10 * 256 + 128 = 2688. The
  // sum is done unsigned, where overflow is defined, and then cast.
  const std::int32_t centre_x = static_cast<std::int32_t>(std::uint32_t{object->position.rx} * 256u + 128u);
  const std::int32_t centre_y = static_cast<std::int32_t>(std::uint32_t{object->position.ry} * 256u + 128u);
  // A man off the centre of his cell takes the angle between the centre and himself. Exactly on
  // the centre there is no such angle, so his body facing for the current frame is used instead.
  const std::uint16_t facing = at.x != centre_x || at.y != centre_y
                                   ? static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_between(
                                         {centre_x, centre_y}, {at.x, at.y}))
                                   : object->body_facing_current(frame_of(world));
  const std::uint32_t base = util::direction_tables::quantize::dir_from_facing16(facing);
  // Drawn here although just the neighbour path below uses it. Moving it below the nearby search
  // would save a draw whenever a nearby cell is found and so change the later results of the
  // shared generator.
  const std::uint32_t spread = world.scenario_rng.next_range_u32_inclusive(0, 4);

  // The nearby and neighbour searches are given the vehicle host even though the object is an
  // infantryman, because it supplies the general object and cell answers they ask for.
  WorldScatterHost cells(world, inputs, services);
  if (const auto nearby = movement::scatter::scatter_nearby_cell(cells, id)) {
    // This path queues no Move mission itself and asks for the locomotor to run at once; the
    // neighbour path below does the opposite on both counts.
    return infantry_scatter_destination(world, inputs, id, *nearby, true, services);
  }
  // Base + spread - 2, wrapping: a spread of two directions either side.
  const auto direction = static_cast<std::int32_t>((base + spread + 6) & 7);
  // With base 0, a spread of 0 gives (0 + 0 + 6) & 7 = 6, a spread of 2 gives 0 and a spread of 4
  // gives 2, so the middle draw keeps the base direction.
  const auto neighbour = movement::scatter_cell::foot_scatter_neighbor(cells, id, direction);
  if (!neighbour) return std::unexpected(neighbour.error());
  if (!*neighbour) return false;
  // Queued once a neighbour is known, so a failed search leaves no Move mission behind, and before
  // the destination is assigned.
  services.queue_mission_deferred(world, inputs, id, kMissionMove);
  return infantry_scatter_destination(world, inputs, id, **neighbour, false, services);
}

util::Result<bool> infantry_scatter_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id, CellXy cell,
                                                bool process_now, ScatterServices& services) {
  const GameEntity* object = world.substrate.store.get(id);
  if (object == nullptr) return util::fail("Scatter lost its infantryman");
  // Only these kinds run at once; no locomotor runs nothing.
  const bool runs = object->locomotor && (object->locomotor->kind == LocomotorKind::Walk ||
                                          object->locomotor->kind == LocomotorKind::Teleport ||
                                          object->locomotor->kind == LocomotorKind::Jumpjet);
  // Both flags are copied out before the assignment below, which takes the world for writing; the
  // object pointer is not used after it.
  const bool walk = object->locomotor && object->locomotor->kind == LocomotorKind::Walk;
  // The target stores 16-bit cell coordinates, so the cell has to lie between 0 and 65535 on both
  // axes to keep its value through the casts.
  const auto target =
      components::NavTargetRef::cell(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y));
  // The destination is assigned whether or not the locomotor is to run, and a failure here stops
  // the run.
  if (auto assigned = infantry_destination::assign_infantry_destination(world, inputs, id, target, services);
      !assigned) {
    return std::unexpected(std::move(assigned.error()));
  }
  // False here means that no run took place; a run that reports false looks the same to the
  // caller.
  if (!process_now || !runs) return false;
  // The world's navigation data is its zone grid.
  if (walk && !world.zone_grid) return util::fail("Scatter Process requires navigation");
  auto processed = services.process_active_locomotor(world, inputs, id);
  // The step's error is turned into text and wrapped in a new failure, as this function returns
  // util::Result and the step has its own result type.
  if (!processed) return util::fail("Scatter Process failed: {}", processed.error().debug());
  return *processed;
}

}  // namespace sim::world::world_scatter
