/*
 * Carries out orders for aircraft-like objects by writing the Fly runtime directly and queueing
 * wider effects through FlyOrderServices. A move-to is split by locomotor kind, and what is
 * neither jumpjet nor rocket ends in move_air_coordinate, which stores the destination, may start
 * a take-off and then settles the cruise mode. Power-off sets up a spin and reuses the stop order,
 * and the length of the follow-up list tells it whether the rest must be queued too. Landing and
 * take-off write opposite values to the same phase flags and target height. Services may change
 * the world, so objects are looked up again by id before they are written after such a call.
 */
#include "sim/world_movers/fly_orders.h"

#include <variant>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/mission_data.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/rocket_process.h"
#include "sim/movement/locomotor_owner.h"
#include "sim/movement/motion_query.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/aircraft_tracker.h"
#include "util/panic.h"

namespace sim::world::fly_orders {

namespace {

using game_entity::EntityCategory;
using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;
using world_reads::frame_of;
using world_reads::object_type_of;

// Missions are compared as plain integers with current_or_queued(), so the enum values are cast
// once here.
constexpr std::int32_t kAttack = static_cast<std::int32_t>(rules::mission_data::MissionType::Attack);
constexpr std::int32_t kEnter = static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);
// Terrain flag bit 8: the cell carries a high bridge deck.
constexpr std::uint32_t kHighBridgeFlag = 0x100;
// A destination more than this above the supported ground keeps cruising.
constexpr std::int64_t kCruiseClearance = 120;

// Held in signed 32 bits so that a cell off the map can stay negative or exceed 0xFFFF until
// first_building_at rejects it or canonical() narrows it.
struct Cell {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The cell of a lepton position, each coordinate divided toward zero.
Cell lepton_cell(std::int32_t x, std::int32_t y) { return {x / 256, y / 256}; }

// Works from the lepton position: (700, 300) is cell (2, 1), and because the division goes toward
// zero, a coordinate of -100 still falls in cell 0.
Cell object_cell(const GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  return lepton_cell(xy.x, xy.y);
}

// The cell the terrain grid's lookup stands for (the dummy's stamped
// coordinate off the map); the cell itself without a grid.
Cell canonical(const Simulation& world, Cell cell) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return cell;
  // The lookup takes 16-bit components, so a wider coordinate is cut to its low 16 bits before it
  // is resolved.
  const auto identity =
      terrain->native_cell_identity(static_cast<std::int16_t>(cell.x), static_cast<std::int16_t>(cell.y));
  const auto [x, y] = terrain->native_cell_coord(identity);
  return {x, y};
}

std::optional<std::uint64_t> first_building_at(const Simulation& world, Cell cell) {
  // The occupancy index takes unsigned 16-bit cells. Without this test a cell of -1 would wrap to
  // 65535 and ask about a different cell.
  if (cell.x < 0 || cell.y < 0 || cell.x > 0xFFFF || cell.y > 0xFFFF) return std::nullopt;
  return world.substrate.occupancy.first_building_on_layer(static_cast<std::uint16_t>(cell.x),
                                                           static_cast<std::uint16_t>(cell.y),
                                                           movement::locomotor::MovementLayer::Ground);
}

NavTargetRef cell_target(Cell cell) {
  return NavTargetRef::cell(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y));
}

// An empty slot list and an empty first slot both answer none. Later slots are not looked at, so a
// building held in the second slot does not count as the contact.
std::optional<std::uint64_t> first_contact(const GameEntity& e) {
  const auto& slots = e.seldom->radio_contacts->slots;
  return slots.empty() ? std::nullopt : slots.front();
}

// Exact height, else the cell level × 104.
std::int32_t world_height(const GameEntity& e) {
  // Level 3 without an exact height gives 312. An exact height of 0 is a real value and is not
  // replaced by the level.
  return e.position.exact_z_leptons.value_or(std::int32_t{e.position.z} * 104);
}

DriveCoord object_coordinate(const GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  return {xy.x, xy.y, world_height(e)};
}

// May answer none; move_air_coordinate then measures its clearance from height 0.
std::optional<std::int32_t> supported_ground_at(const Simulation& world, std::int32_t x, std::int32_t y) {
  const movement::ground_pose::WorldXy xy{x, y};
  return movement::ground_pose::supported_ground(
      movement::ground_pose::ground_at(xy, world.resolved_terrain_grid(), nullptr), xy);
}

// The terrain query can only be built from a grid, hence the two calls. It lives on this stack
// frame and is lent to the height function for the length of the call.
std::int32_t present_fly_height(const Simulation& world, const GameEntity& e) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return locomotion::air_movement::current_fly_height(e, nullptr);
  const auto query = NativeCellQuery::canonical(*terrain);
  return locomotion::air_movement::current_fly_height(e, &query);
}

bool action_latched(const GameEntity& e) {
  // An object whose mission leaf is of another kind holds no latch and counts as not latched.
  const auto* leaf = std::get_if<mission::leaf::AircraftMissionLeaf>(&e.mission_leaf);
  return leaf != nullptr && leaf->action_latch != 0;
}

}  // namespace

const FlyRuntime* fly_runtime(const GameEntity& object) {
  if (!object.locomotor || object.locomotor->kind != LocomotorKind::Fly) return nullptr;
  return object.locomotor->runtime_payload.get_if<FlyRuntime>();
}

// The pointer reaches into the stored object, so it has to be fetched again after a call that may
// change the store, as move_air_coordinate does after a take-off.
FlyRuntime* fly_runtime_mut(GameEntity& object) {
  if (!object.locomotor || object.locomotor->kind != LocomotorKind::Fly) return nullptr;
  return object.locomotor->runtime_payload.get_if<FlyRuntime>();
}

bool fly_power_off(Simulation& world, FrameInputs& inputs, std::uint64_t id, FlyOrderServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || fly_runtime(*e) == nullptr) return false;
  // Leaves before the draws below. A draw for an object at rest would advance the scenario
  // generator and change the results that follow it.
  if (movement::motion_query::is_moving(*e) != movement::motion_query::kTrue) return false;
  const std::int32_t rate = world.scenario_rng.next_range_i32_inclusive(20, 30);
  const std::int32_t side = world.scenario_rng.next_range_i32_inclusive(0, 99);
  GameEntity* moving = world.substrate.store.get_mut(id);
  FlyRuntime* fly = moving != nullptr ? fly_runtime_mut(*moving) : nullptr;
  if (fly == nullptr) util::invariant_failed("moving Fly");
  fly->spinning = true;
  // A rate of 25 becomes -25 for a side of 49 and stays 25 for a side of 50. fly_spin_step then
  // counts the rate down to zero from either sign.
  fly->spin_rate = side < 50 ? -rate : rate;

  // The list length is compared because fly_stop_moving answers true whether or not it queued
  // something.
  const std::size_t before = services.follow_up_count(world);
  fly_stop_moving(world, inputs, id, services);
  if (services.follow_up_count(world) != before) {
    // Appended behind the stop's own follow-up, so the completion comes after it in the list.
    services.queue_power_off_completion(world, id);
    return true;
  }
  // Reached when the stop queued nothing, as for a Fly object outside the Aircraft category.
  // fall_counter is then cleared here and the false answer leaves powered to the caller.
  if (GameEntity* after = world.substrate.store.get_mut(id)) {
    if (FlyRuntime* f = fly_runtime_mut(*after)) f->fall_counter = 0;
  }
  return false;
}

bool fly_stop_moving(Simulation& world, FrameInputs& inputs, std::uint64_t id, FlyOrderServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  // The test is on the category, not the locomotor, so an aircraft with another locomotor kind can
  // be stopped here as well.
  if (e == nullptr || e->category != EntityCategory::Aircraft) return true;
  if (movement::motion_query::is_moving(*e) != movement::motion_query::kTrue) return true;
  Cell cell = object_cell(*e);
  if (world.playfield_bounds && !e->is_mission_only()) {
    const bool inside = occupancy::cell_is_in_playfield_height_aware(cell.x, cell.y, world.playfield_bounds,
                                                                     world.resolved_terrain_grid());
    // The service is asked only for a cell outside the playfield. An aircraft that must stay has
    // its cell replaced by the edge cell, which then seeds the attack-cell search below.
    if (!inside && !services.aircraft_may_leave_map(world, inputs, id)) {
      const auto edge = map::playfield::playfield_edge_cell(*world.playfield_bounds,
                                                            map::cell_grid::packed_cell_coord(cell.x, cell.y), 1);
      cell = {edge.first, edge.second};
    }
  }
  // Tested after the edge correction, so it covers the aircraft's own cell as well as the cell the
  // edge lookup answered.
  if (cell.x == 0 && cell.y == 0) {
    services.queue_stop(world, id);
    return true;
  }
  const GameEntity* again = world.substrate.store.get(id);
  const bool attacking = again != nullptr && again->mission.current_or_queued() == kAttack;
  // The airfield search gets just the id. The cell worked out above matters for the other
  // missions, where it is made canonical and given as the place to search near.
  const std::optional<NavTargetRef> target =
      attacking ? services.nearest_friendly_airfield_cell(world, inputs, id)
                : services.find_attack_cell(world, inputs, id, cell_target(canonical(world, cell)));
  services.queue_destination(world, id, target);
  return true;
}

bool begin_fly_landing(Simulation& world, FrameInputs& inputs, std::uint64_t id, FlyOrderServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || fly_runtime(*e) == nullptr) return false;
  // Enter is tested first, so an object on that mission does not consult the planning layer. For
  // other missions the question itself can start the next order, and the landing is then dropped
  // with the runtime untouched.
  if (e->mission.current_or_queued() != kEnter && services.planning_start_actor(world, inputs, id)) return false;
  GameEntity* lander = world.substrate.store.get_mut(id);
  if (lander == nullptr) util::invariant_failed("a landing Fly object stays in the store");
  if (lander->category == EntityCategory::Aircraft) {
    const auto* type = object_type_of(world, inputs.rules, *lander);
    if (type != nullptr && type->movement.airport_bound) {
      // Contact means the first radio contact slot.
      const auto building = fly_building_at(world, object_coordinate(*lander));
      // Both sides are optional ids. An aircraft with no building under it goes idle, and so does
      // one above building 7 whose first contact is 9 or empty; first contact 7 lets the landing
      // go on.
      if (!building || first_contact(*lander) != building) {
        services.queue_idle(world, id);
        return true;
      }
    }
  }
  FlyRuntime* fly = fly_runtime_mut(*lander);
  if (fly == nullptr) return false;
  // Mirrors begin_fly_takeoff: one phase flag is cleared as the other is set, so neither function
  // leaves both on, and the target height becomes 0 instead of the flight level.
  fly->taking_off = false;
  fly->landing = true;
  fly->landing_effect_latched = false;
  fly->target_height = 0;
  return false;
}

bool begin_fly_takeoff(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || fly_runtime(*e) == nullptr || movement::locomotor_owner::owner_is_warping(*e)) return false;
  const std::int32_t level = locomotion::air_movement::type_flight_level(*e, &rules, world.interner);
  FlyRuntime* fly = fly_runtime_mut(*e);
  fly->taking_off = true;
  fly->landing = false;
  fly->target_height = level;

  // The tracker works on the substrate by id, so the object is fetched again before its facing is
  // touched.
  aircraft_tracker::aircraft_tracker_add(world.substrate, {world.session.map_width, world.session.map_height}, id);
  e = world.substrate.store.get_mut(id);
  if (e == nullptr) util::invariant_failed("a Fly object taking off stays in the store");
  const std::int32_t frame = frame_of(world);
  // Must come before the snap below, which dereferences the secondary facing. Only the two facing
  // values and the rate are taken from the body, not the timing of a turn it may be making.
  if (!e->barrel_facing) {
    movement::facing_class::FacingClass secondary;
    secondary.current = e->body_facing.current;
    secondary.prev = e->body_facing.prev;
    secondary.rot_per_frame = e->body_facing.rot_per_frame;
    e->barrel_facing = secondary;
  }
  // At height 0 the secondary facing is fixed at the value it has reached by this frame, which
  // ends its turn. In the air a turn under way is left to finish.
  if (present_fly_height(world, *e) == 0) e->barrel_facing->snap(e->barrel_facing->reached(frame), frame);

  const auto* type = object_type_of(world, rules, *e);
  if (type != nullptr && type->behaviour.aux_sound1) {
    world.sound_events.emit({rules::sound_ini::SoundReference::by_name(*type->behaviour.aux_sound1), std::nullopt,
                             static_cast<std::int16_t>(e->position.rx), static_cast<std::int16_t>(e->position.ry),
                             e->position.sub_x.whole(), e->position.sub_y.whole(), world_height(*e)});
  }
  return true;
}

// The tests at the top refuse the order without changing the object. After them the sequence
// counts: the destination is stored, a take-off may follow, and the cruise mode comes last because
// it reads the stored destination height.
bool move_air_coordinate(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& coordinate,
                         const std::optional<PathTimers>& timers, FlyOrderServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return false;
  if (const FlyRuntime* fly = fly_runtime(*e); fly != nullptr && fly->landing) {
    // Only the cells are compared. While landing at (700, 300), an order for (750, 290) is the
    // same cell (2, 1) and is refused; without this, repeating the order would reach the take-off
    // below and break off the landing.
    const Cell at = lepton_cell(coordinate.x, coordinate.y);
    const Cell held = lepton_cell(fly->destination.x, fly->destination.y);
    if (at.x == held.x && at.y == held.y) return false;
  }
  // Zero in all three parts stands for no destination, so (0, 0, 500) is still accepted.
  if (coordinate.x == 0 && coordinate.y == 0 && coordinate.z == 0) return false;
  if (e->locomotor && !e->locomotor->powered) return false;
  if (movement::locomotor_owner::owner_is_warping(*e)) return false;

  const rules::ruleset::RuleSet& rules = inputs.rules;
  const std::int32_t level = locomotion::air_movement::type_flight_level(*e, &rules, world.interner);
  const bool armed = e->attack_target.target.has_value() && e->seldom->ammo && e->seldom->ammo->current != 0;
  const auto ground = supported_ground_at(world, coordinate.x, coordinate.y);

  if (FlyRuntime* fly = fly_runtime_mut(*e)) {
    fly->retain_destination(coordinate, armed ? 1 : 0, level, ground);
    // A landing aircraft is sent up again at once. Otherwise, with a landing base of 0, a height
    // of 0 starts the take-off, while one at 500 is already airborne and just gets the new
    // destination.
    if (e->health.current > 0 && !fly->taking_off) {
      // The landing base is asked only of an aircraft that is not landing.
      if (fly->landing || services.landing_base(world, inputs, id) >= present_fly_height(world, *e)) {
        begin_fly_takeoff(world, rules, id);
      }
    }
    e = world.substrate.store.get_mut(id);
    if (e == nullptr) util::invariant_failed("a Fly object given an air coordinate stays in the store");
    fly = fly_runtime_mut(*e);
    if (fly == nullptr) util::invariant_failed("a Fly object given an air coordinate keeps its runtime");
    // Taken in 64 bits so the subtraction cannot overflow. A stored height of 620 over ground at
    // 500 gives 120, which is not enough; 621 gives 121 and keeps cruising.
    const std::int64_t above = std::int64_t{fly->destination.z} - ground.value_or(0);
    const auto* type = object_type_of(world, rules, *e);
    const bool not_landable = e->category == EntityCategory::Aircraft && type != nullptr && !type->movement.landable;
    // While this is set, the arrival step in fly_update_flight_motion does not start a landing.
    fly->cruise_mode = armed || action_latched(*e) || above > kCruiseClearance || not_landable;
  }

  if (timers) {
    auto& runtime = e->navigation.path_runtime;
    // The movement timer gets a duration of 0, while the blocked timer runs for the caller's
    // duration. Clearing path_blocked keeps a block met on the old route from carrying over.
    runtime.movement_timer = timer::CdTimer::started(timers->start_frame, 0);
    runtime.blocked_timer = timer::CdTimer::started(timers->start_frame, timers->blocked_duration);
    runtime.path_blocked = false;
  }
  return true;
}

bool aircraft_locomotor_move_to(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& coordinate,
                                FlyOrderServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return false;
  const auto kind = e->locomotor ? std::optional(e->locomotor->kind) : std::nullopt;
  if (kind == LocomotorKind::Jumpjet) {
    // Any answer other than 1 leaves the deploy flag and the Unload mission as they are, and the
    // order still counts as taken.
    if (services.run_jumpjet_order(world, inputs, id, coordinate) == 1) {
      GameEntity* lifted = world.substrate.store.get_mut(id);
      if (lifted == nullptr) util::invariant_failed("a jumpjet given a move-to stays in the store");
      lifted->seldom->deploy_attachment.landing_for_deploy = false;
      services.jumpjet_lift_ends_unload(world, inputs, id);
    }
    return true;
  }
  if (kind == LocomotorKind::Rocket) {
    const auto* type = object_type_of(world, inputs.rules, *e);
    auto* rocket = e->locomotor->rocket_runtime_mut();
    // A rocket without a type or runtime drops the move, yet the answer stays true so the caller
    // treats the order as handled.
    if (type != nullptr && rocket != nullptr) {
      const auto block = inputs.rules.rocket_block(type->id);
      locomotion::rocket_process::move_to(*rocket, block.params, coordinate, frame_of(world));
    }
    return true;
  }
  // No timers are passed, so the path runtime keeps its present state.
  return move_air_coordinate(world, inputs, id, coordinate, std::nullopt, services);
}

void aircraft_pad_departure(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                            const std::optional<NavTargetRef>& target, FlyOrderServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) util::invariant_failed("aircraft destination owner");
  Cell cell = object_cell(*e);
  if (const auto* terrain = world.resolved_terrain_grid()) {
    const auto identity =
        terrain->native_cell_identity(static_cast<std::int16_t>(cell.x), static_cast<std::int16_t>(cell.y));
    // The building search below covers the ground layer, so a cell with a high bridge deck is left
    // out before it.
    if ((terrain->native_cell_flags(identity) & kHighBridgeFlag) != 0) return;
    cell = canonical(world, cell);
  }
  const auto building = first_building_at(world, cell);
  if (!building) return;
  const GameEntity* pad = world.substrate.store.get(*building);
  const auto* pad_type = pad != nullptr ? object_type_of(world, inputs.rules, *pad) : nullptr;
  if (pad_type == nullptr || !(pad_type->behaviour.unit_repair || pad_type->behaviour.unit_reload)) return;

  GameEntity* aircraft = world.substrate.store.get_mut(id);
  if (!aircraft->locomotor) util::invariant_failed("aircraft destination owner has a locomotor");
  // move_air_coordinate refuses an unpowered locomotor, so an aircraft switched off on its pad
  // needs this before it can accept the new destination.
  aircraft->locomotor->powered = true;
  const auto* object = target ? std::get_if<components::NavObject>(&target->value) : nullptr;
  const bool same = object != nullptr && object->id == *building;
  // On pad 7 with first contact 7, a target of object 7 keeps the contact. A cell, another object
  // or no target ends it.
  if (first_contact(*aircraft) == building && !same) {
    services.transmit_object_message_to_contact(world, inputs, id, kRadioOverAndOut);
  }
}

std::optional<std::uint64_t> fly_building_at(const Simulation& world, const DriveCoord& coordinate) {
  return first_building_at(world, canonical(world, lepton_cell(coordinate.x, coordinate.y)));
}

std::uint8_t aircraft_house_waypoint_edge(const Simulation& world, std::uint64_t id, const FlyOrderServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return 0;
  return services.house_waypoint_edge(world, e->owner).value_or(0);
}

}  // namespace sim::world::fly_orders
