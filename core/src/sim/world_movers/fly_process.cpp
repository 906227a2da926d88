// The fly locomotor's frame on the world.

#include "sim/world_movers/fly_process.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <variant>

#include "map/playfield.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/fly_height.h"
#include "sim/movement/motion_query.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/world/simulation.h"
#include "sim/world/substrate.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/aircraft_tracker.h"
#include "util/direction_tables/native_angle.h"
#include "util/fixed_math.h"
#include "util/native_trig.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::world::fly_process {
namespace {

using game_entity::GameEntity;
using locomotion::fly_height::FlyRuntime;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;
using rules::ruleset::RuleSet;
using Real64 = rules::saved_real::Real64;

namespace air = locomotion::air_movement;
namespace fh = locomotion::fly_height;
namespace gp = movement::ground_pose;

// Speeds are fractions held as raw double bits, and this pattern is 0.75.
constexpr std::uint64_t kSpeedThreeQuarters = 0x3FE8000000000000ull;
// Masks off the sign bit, so that is_zero takes negative zero as zero too.
constexpr std::uint64_t kDoubleMagnitude = 0x7FFFFFFFFFFFFFFFull;

FlyRuntime* fly_of(GameEntity& e) {
  if (!e.locomotor || e.locomotor->kind != LocomotorKind::Fly) return nullptr;
  return e.locomotor->runtime_payload.get_if<FlyRuntime>();
}
const FlyRuntime* fly_of(const GameEntity& e) {
  if (!e.locomotor || e.locomotor->kind != LocomotorKind::Fly) return nullptr;
  return e.locomotor->runtime_payload.get_if<FlyRuntime>();
}

// The second look-up of an object a step has just found.
GameEntity& again(Simulation& world, std::uint64_t id, const char* sentence) {
  // Services can change the store, so a step fetches its object anew instead of keeping a
  // reference across the call. Finding it gone breaks an invariant and is not handled as an
  // ordinary case.
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) util::invariant_failed(sentence);
  return *e;
}

bool is_zero(Real64 value) { return (value.bits() & kDoubleMagnitude) == 0; }
// The same test by which move_air_coordinate refuses an order: a single non-zero part makes a
// destination.
bool no_destination(const DriveCoord& d) { return d.x == 0 && d.y == 0 && d.z == 0; }

std::int32_t distance_xy(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  // The subtraction is done unsigned so that extreme coordinates wrap, where signed overflow would
  // be undefined. The length itself is an approximation.
  const std::array<std::int32_t, 2> delta{static_cast<std::int32_t>(static_cast<std::uint32_t>(bx) - ax),
                                          static_cast<std::int32_t>(static_cast<std::uint32_t>(by) - ay)};
  return util::native_x87::sqrt_approx_length(delta);
}

// A full circle is 65536, so 16-bit sums and differences of directions wrap round by themselves.
std::uint16_t direction_between(gp::WorldXy from, std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_between({from.x, from.y}, {x, y}));
}

map::cell_grid::PackedCell cell_of(std::int32_t x, std::int32_t y) {
  return {map::playfield::lepton_to_packed_cell_component(x), map::playfield::lepton_to_packed_cell_component(y)};
}

// Takes the terrain and the bridge state into account, unlike a height read from the position
// alone.
std::int32_t world_z(const Simulation& world, const GameEntity& e) {
  return gp::object_world_z_leptons({.position = e.position, .on_bridge = e.on_bridge.value, .category = e.category},
                                    world.resolved_terrain_grid());
}

const mission::leaf::AircraftMissionLeaf* aircraft_leaf(const GameEntity& e) {
  return std::get_if<mission::leaf::AircraftMissionLeaf>(&e.mission_leaf);
}
bool action_latched(const GameEntity& e) {
  const auto* leaf = aircraft_leaf(e);
  return leaf != nullptr && leaf->action_latch != 0;
}

// The speed facts' neighbours: the aircraft leaf's action latch is the
// world's, the strafing test the weapons'.
class SpeedFactsHost final : public air::FlySpeedHost {
 public:
  // Holds references only, so it is built on the stack for one fly_speed_facts call and must not
  // outlive the world, rules or services it was given.
  SpeedFactsHost(const Simulation& world, const RuleSet& rules, FlyProcessServices& services)
      : world_(world), rules_(rules), services_(services) {}
  bool overflying(const GameEntity& entity) const override { return action_latched(entity); }
  bool aircraft_strafes(const GameEntity& entity, std::int32_t veterancy_step) const override {
    return services_.aircraft_strafes(world_, rules_, entity.stable_id, veterancy_step);
  }

 private:
  const Simulation& world_;
  const RuleSet& rules_;
  FlyProcessServices& services_;
};

movement::foot_mark::MarkWorld mark_world(Simulation& world, FlyProcessServices& services) {
  return {world.substrate.store, world.substrate.occupancy, world.resolved_terrain_grid(), services.foot_mark_host()};
}

aircraft_tracker::MapSize map_size(const Simulation& world) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return {};
  return {terrain->width, terrain->height};
}

// The playfield bounds apply with both the bounds and the map's Size
// height known.
bool outside_playfield(const Simulation& world, std::int32_t x, std::int32_t y) {
  // Both optionals are dereferenced without a test, so the caller has to check them first, as step
  // 8 of the motion does.
  return !map::playfield::size_diamond_contains(world.playfield_bounds->base, *world.playfield_size_height,
                                                cell_of(x, y));
}

frame_error::FrameAdvanceError step_error(const Simulation& world, std::uint64_t id, std::string cause) {
  return {std::move(cause), world.session.tick, id, world.session.binary_frame};
}

// FacingClass set semantics; answers nothing.
void turn_toward(movement::facing_class::FacingClass& facing, std::uint16_t value, std::int32_t frame) {
  facing.set(value, frame);
}

// A missing secondary facing starts as the body facing at rest: the same
// facing and rate, no turn under way.
void ensure_secondary_facing(GameEntity& e) {
  // Safe to repeat, since a facing that exists is kept. For a new one the whole body facing is
  // copied and then its timing is cleared; otherwise the secondary facing would take over a turn
  // the body is still making.
  if (e.barrel_facing) return;
  e.barrel_facing = e.body_facing;
  e.barrel_facing->start_frame.reset();
  e.barrel_facing->prev = e.barrel_facing->current;
  e.barrel_facing->duration_frames = 0;
}

}  // namespace

bool is_fly(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && fly_of(*e) != nullptr;
}

std::int32_t fly_type_flight_level(const Simulation& world, const RuleSet& rules, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  // Callers must have found the object already, because a missing one stops the program here.
  if (e == nullptr) util::invariant_failed("Fly owner");
  return air::type_flight_level(*e, &rules, world.interner);
}

void fly_spin_step(Simulation& world, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || !e->is_alive()) return;
  FlyRuntime* fly = fly_of(*e);
  if (fly == nullptr || !fly->spinning) return;
  // The spin lasts while the locomotor is unpowered. After fly_power_off, powered must therefore
  // be cleared before this runs, or the first step would drop the spin.
  if (e->locomotor->powered) {
    fly->spinning = false;
    return;
  }
  // This frame turns by the old rate while the stored one moves a step toward zero. From 25 the
  // frames turn by 25, 24 and so on to 1, 325 steps of 256 in sum, a little over one and a quarter
  // circles.
  const std::int32_t rate = fly->spin_rate;
  if (rate > 0) fly->spin_rate = rate - 1;
  if (rate < 0) fly->spin_rate = rate + 1;
  const std::int32_t frame = world_reads::frame_of(world);
  const std::uint16_t present = e->body_facing_current(frame);
  // A rate of 25 adds 6400 of 65536, about 35 degrees. The unsigned product wraps, so -25 turns
  // the same amount the other way.
  const auto turned = static_cast<std::uint16_t>(present + static_cast<std::uint32_t>(rate) * 256u);
  if (turned != present) {
    e->body_facing.current = turned;
    e->body_facing.prev = turned;
  }
  // A duration of 0 drops a turn still running from earlier steering, which would otherwise
  // compete with the spin.
  e->body_facing.start_frame = static_cast<std::uint32_t>(frame);
  e->body_facing.duration_frames = 0;
}

void fly_guard_to_move(substrate::ObjectSubstrate& substrate, std::uint64_t id) {
  GameEntity* e = substrate.store.get_mut(id);
  if (e == nullptr || !e->is_alive() || !e->navigation.nav_com) return;
  // A queued value of -1 means nothing is waiting, so an order already queued is not overwritten.
  if (e->mission.current != kMissionGuard || e->mission.queued != -1) return;
  const FlyRuntime* fly = fly_of(*e);
  if (fly == nullptr || fly->airport_bound) return;
  // The Move is queued and the current mission stays Guard here; starting it is left to the
  // mission code.
  e->mission.queued = kMissionMove;
  e->mission.movement_bypass_latch = 0;
}

void fly_landing_drift(Simulation& world, const RuleSet& rules, std::uint64_t id) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || !e->is_alive()) return;
  const FlyRuntime* fly = fly_of(*e);
  if (fly == nullptr || no_destination(fly->destination)) return;
  // An aircraft entering a helipad building is not drifted, since the pull goes to the middle of
  // the destination cell and could carry it off its spot on the pad.
  if (e->mission.current_or_queued() == kMissionEnter && e->navigation.nav_com) {
    if (const auto* object = std::get_if<components::NavObject>(&e->navigation.nav_com->value)) {
      const GameEntity* building = world.substrate.store.get(object->id);
      if (building != nullptr && building->category == EntityCategory::Structure) {
        const auto* type = world_reads::object_type_of(world, rules, *building);
        if (type != nullptr && type->behaviour.helipad) return;
      }
    }
  }
  const auto cell = cell_of(fly->destination.x, fly->destination.y);
  // Aims at the centre of the destination cell, not at the exact point: a destination x of 700
  // lies in cell 2, whose centre is 2 * 256 + 128 = 640.
  const std::int32_t cx = cell.first * 256 + 128;
  const std::int32_t cy = cell.second * 256 + 128;
  const gp::WorldXy at = gp::position_world_xy(e->position);
  const auto moved =
      util::native_trig::facing_step_world_xy({at.x, at.y}, direction_between(at, cx, cy), kLandingDrift);
  // Changes x and y only; the height belongs to the height step that called for the drift.
  e->position.put_world_xy({moved[0], moved[1]});
}

void fly_flight_step_tail(Simulation& world, std::uint64_t id, FlyProcessServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  // Runs after the target speed has been written, so the ramp works toward this frame's value.
  if (FlyRuntime* fly = fly_of(*e); fly != nullptr && e->is_alive()) fly->ramp_speed();
  // cell_marked guards against marking twice. A dead object or one in limbo gets no marks.
  if (!e->lifecycle.object_alive || e->lifecycle.in_limbo || e->lifecycle.cell_marked) return;
  // Set before the marking calls, which look the object up by id and so see it as marked.
  e->lifecycle.cell_marked = true;
  auto marks = mark_world(world, services);
  movement::foot_mark::techno_mark_after_object(marks, id);
  // Flyers keep no track cell: the marks go down without its recalculation.
  movement::foot_mark::foot_place_down(marks, id, false);
}

// Runs one frame of motion in a fixed order: tracking, crash, marks up, horizontal move, height,
// target speed, landing, marks down. It answers true only when the crash fall took the frame over;
// the other exits give false or an error.
StepResult<bool> fly_update_flight_motion(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                          FlyProcessServices& services) {
  const RuleSet& rules = inputs.rules;
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || fly_of(*e) == nullptr) return false;
  // 1. Air tracking.
  if (const FlyRuntime* fly = fly_of(*e); !is_zero(fly->current_speed_bits)) {
    // Compared before this frame's move, so the tracker follows the cell in which the previous
    // motion left the flyer. At zero speed the comparison is skipped.
    const substrate::AirCell cell{static_cast<std::int16_t>(e->position.rx), static_cast<std::int16_t>(e->position.ry)};
    if (cell != e->air_tracker_cell()) {
      aircraft_tracker::aircraft_tracker_update_cell(world.substrate, map_size(world), id, cell);
    }
  }
  // 2.
  e = &again(world, id, "a flyer stays stored through its motion step");
  // On an Enter mission the cruise mode would block the landing in step 12, so it is taken off
  // before that test is reached.
  if (FlyRuntime* fly = fly_of(*e); fly != nullptr && e->mission.current_or_queued() == kMissionEnter) {
    fly->cruise_mode = false;
  }
  // 3.
  auto fell = services.fly_crash_fall(world, inputs, id);
  if (!fell) return std::unexpected(fell.error());
  // Leaves before the marks are lifted or the position is stepped, because the crash fall has
  // already dealt with the object.
  if (*fell) return true;
  // 4.
  if (rules.onyx_plays) services.hunter_seeker_update_target(world, inputs, id);
  // 5.
  fly_guard_to_move(world.substrate, id);
  // 6.
  e = &again(world, id, "a flyer stays stored through its motion step");
  // A flyer at rest leaves while its marks are still down, and so needs no tail to put them back.
  if (movement::motion_query::is_moving(*e) != movement::motion_query::kTrue) return false;
  {
    // The marks come up while the position still names the old cell. After the move they would be
    // looked for in the new one.
    auto marks = mark_world(world, services);
    movement::foot_mark::foot_mark_remove_with(marks, id, false);
  }
  // 7. Speed and the stepped point.
  e = &again(world, id, "a flyer stays stored through its motion step");
  const auto* type = world_reads::object_type_of(world, rules, *e);
  {
    const FlyRuntime* fly = fly_of(*e);
    const std::int32_t type_speed =
        type != nullptr ? util::fixed_math::du2_speed_to_leptons_per_frame(type->movement.speed) : 0;
    // The stored speed is a fraction of the type's speed in leptons per frame. An object without a
    // type gets 0 and stays over its point.
    std::int32_t speed = fly != nullptr ? air::current_fly_speed(type_speed, fly->current_speed_bits) : 0;
    speed = services.module_scaled_speed(world, id, speed);
    const gp::WorldXy at = gp::position_world_xy(e->position);
    util::native_trig::Point stepped{at.x, at.y};
    // The step follows the facing the body has reached this frame, not the line to the
    // destination, so a flyer moves in a curve while it turns. Below speed 1 the point is
    // unchanged.
    if (speed >= 1) {
      stepped =
          util::native_trig::facing_step_world_xy(stepped, e->body_facing_current(world_reads::frame_of(world)), speed);
    }
    // The old height is read before the move and passed through with the new point; climbing and
    // sinking belong to step 9.
    const std::int32_t z = world_z(world, *e);
    // 8. Playfield bounds.
    bool place = true;
    if (world.playfield_bounds && world.playfield_size_height && e->category == EntityCategory::Aircraft) {
      const bool may_leave = services.aircraft_may_leave_map(world, id);
      const bool flyby = type != nullptr && type->movement.fly_by;
      if (may_leave && !flyby && outside_playfield(world, stepped[0], stepped[1])) {
        const auto local =
            map::playfield::cell_to_local_packed(*world.playfield_bounds, cell_of(stepped[0], stepped[1]));
        // Decides which way to push the point back. With a base of 100 and a size height of 60
        // half is 79, so a local x of 78 is shifted by +kBoundsShift and one of 79 by
        // -kBoundsShift.
        const std::int32_t half = (world.playfield_bounds->base + *world.playfield_size_height - 1) / 2;
        stepped[0] += local.first < half ? kBoundsShift : -kBoundsShift;
        // If the shifted point is still outside, one random point around it is tried. If that lies
        // outside too, place becomes false and the flyer keeps its position for this frame.
        if (outside_playfield(world, stepped[0], stepped[1])) {
          const DriveCoord scattered = services.random_direction_coord(world, stepped[0], stepped[1], kBoundsScatter);
          stepped = {scattered.x, scattered.y};
          place = !outside_playfield(world, stepped[0], stepped[1]);
        }
      }
    }
    if (place) services.foot_set_location(world, id, {stepped[0], stepped[1], z});
  }
  // 9. Height.
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr)
    return std::unexpected(step_error(world, id, "the fly process needs the world's terrain grid"));
  const NativeCellQuery query = NativeCellQuery::canonical(*terrain);
  e = &again(world, id, "a flyer stays stored through its motion step");
  if (fly_of(*e) == nullptr) return false;
  std::int32_t d = 0;
  {
    const DriveCoord destination = fly_of(*e)->destination;
    const gp::WorldXy at = gp::position_world_xy(e->position);
    // Measured after the horizontal move but before the landing drift. The speed facts and the
    // dropship pitch below both use this value.
    d = distance_xy(at.x, at.y, destination.x, destination.y);
    const fh::FlyHeightStep step = air::update_fly_height(*e, query, &rules, world.interner);
    if (step.descending) fly_landing_drift(world, rules, id);
  }
  // 10. Speed target.
  e = &again(world, id, "a flyer stays stored through its motion step");
  {
    const SpeedFactsHost host(world, rules, services);
    const fh::FlySpeedFacts facts = air::fly_speed_facts(*e, d, &query, &rules, world.interner, host);
    // Sets the target only; the current speed follows in the tail through ramp_speed.
    fly_of(*e)->write_target_speed(facts);
  }
  FlyRuntime& fly = *fly_of(*e);
  // 11. Pitch of a dropship.
  if (type != nullptr && type->movement.is_dropship && e->is_alive() && fly.current_speed_is_positive() &&
      !fly.taking_off) {
    const std::int32_t slowdown = type->movement.slowdown_distance;
    // The test for at least 1 also keeps the division below from dividing by zero.
    if (slowdown >= 1 && d < slowdown) {
      const __int128 angle = type->movement.pitch_angle;
      // The pitch grows as the distance shrinks and is capped at the type's angle. With a slowdown
      // distance of 1000 and an angle of 20, 800 away gives 200 * 20 * 5 / 2000 = 10, 600 away
      // gives the full 20, and anything nearer stays at 20. The 128-bit arithmetic keeps the
      // products from overflowing.
      const __int128 scaled = (static_cast<__int128>(slowdown) - d) * angle * 5 / (2 * static_cast<__int128>(slowdown));
      const __int128 pitch = std::max<__int128>(std::min(angle, scaled), std::numeric_limits<std::int32_t>::min());
      e->flight_attitude.pitch = static_cast<std::int32_t>(pitch);
    }
  }
  // 12. Arrival.
  if (e->is_alive() && !fly.cruise_mode && !fly.taking_off && !fly.landing && is_zero(fly.target_speed_bits) &&
      cell_of(fly.destination.x, fly.destination.y) ==
          map::cell_grid::PackedCell{static_cast<std::int16_t>(e->position.rx),
                                     static_cast<std::int16_t>(e->position.ry)}) {
    const auto& ammo = e->seldom->ammo;
    // A flyer with a target and rounds left stays in the air over its destination. One without an
    // ammo record lands only when it has no target.
    if (!e->attack_target.target || (ammo && ammo->current == 0)) {
      auto idle = services.begin_fly_landing(world, inputs, id);
      if (!idle) return std::unexpected(idle.error());
      if (*idle) {
        // The true answer means the landing gave way to an idle order, so the tail is queued as
        // well instead of running ahead of it.
        services.queue_flight_step_tail(world, id);
        return false;
      }
    }
  }
  // 13.
  fly_flight_step_tail(world, id, services);
  return false;
}

// Sets the facings, target height and approach speed for a flight toward (x, y) but does not move
// the object; the motion step does that from what is written here. Answers the distance to the
// target point, or 0 when the object is not Fly or a hunter-seeker detonates.
StepResult<std::int32_t> fly_horizontal_step(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t x,
                                             std::int32_t y, FlyProcessServices& services) {
  const RuleSet& rules = inputs.rules;
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || fly_of(*e) == nullptr) return 0;
  const std::int32_t frame = world_reads::frame_of(world);
  const auto* type = world_reads::object_type_of(world, rules, *e);
  const bool aircraft = e->category == EntityCategory::Aircraft;
  const bool hunter_seeker = type != nullptr && type->behaviour.hunter_seeker;
  // 1.-2.
  const bool strafes =
      aircraft && type != nullptr && services.aircraft_strafes(world, rules, id, e->veterancy_rank_value());
  const bool latched = action_latched(*e);
  const auto& ammo = e->seldom->ammo;
  // A missing ammo record counts as armed here, whereas move_air_coordinate counts it as unarmed.
  const bool armed = (!ammo || ammo->current != 0) && e->attack_target.target.has_value();
  // Governs both the secondary facing near the target and the approach speed below. It is off for
  // an armed strafing aircraft, follows fly_by for other aircraft and stays on for the rest.
  bool steer = true;
  if (aircraft && armed && strafes) {
    steer = false;
  } else if (aircraft && type != nullptr) {
    steer = !type->movement.fly_by;
  }
  // 3. The target point.
  DriveCoord target{x, y, 0};
  // A hunter-seeker flies at the raw point. For others a building under the point can move the
  // target: to its dock when it is in radio contact, otherwise, for aircraft, to an attack cell. A
  // service without an answer leaves the point as given.
  if (!hunter_seeker) {
    const auto cell = cell_of(x, y);
    const auto building = world.substrate.occupancy.first_building_on_layer(static_cast<std::uint16_t>(cell.first),
                                                                            static_cast<std::uint16_t>(cell.second),
                                                                            movement::locomotor::MovementLayer::Ground);
    if (building) {
      const auto& slots = e->seldom->radio_contacts->slots;
      // Any contact slot will do here, while begin_fly_landing compares the first one alone.
      const bool in_contact = std::ranges::find(slots, std::optional<std::uint64_t>{*building}) != slots.end();
      if (in_contact) {
        if (const auto dock = services.building_dock_coordinate(world, *building, id)) target = *dock;
      } else if (aircraft) {
        if (const auto cell_target = services.attack_cell_coordinate(world, inputs, id, *building)) {
          target = *cell_target;
        }
      }
    }
  }
  e = &again(world, id, "a steered flyer stays stored");
  // 4.
  const gp::WorldXy at = gp::position_world_xy(e->position);
  const std::int32_t d = distance_xy(at.x, at.y, target.x, target.y);
  // The heading goes to the point the caller gave, while the distance above goes to the adjusted
  // target. Over a building the two can differ.
  const std::uint16_t heading = direction_between(at, x, y);
  // 5. Whether the body turns.
  bool turn_body = !latched;
  if (strafes && !latched) {
    // The 16-bit difference wraps to the shorter way round: heading 256 with the body at 65280
    // gives 512, not -65024.
    const auto arc = static_cast<std::int16_t>(static_cast<std::uint16_t>(heading - e->body_facing_current(frame)));
    const std::int32_t difference = arc < 0 ? -std::int32_t{arc} : std::int32_t{arc};
    // A strafing aircraft turns while it is far off or nearly lined up. Close in and well off the
    // line it holds its heading and flies past before coming round.
    turn_body = distance_xy(at.x, at.y, x, y) > kStrafeTurnDistance || difference < kStrafeTurnArc;
  }
  // 6. The secondary facing's target.
  std::uint16_t secondary = heading;
  // Near the target the secondary facing leaves the heading: an armed flyer points it at its
  // attack target, an unarmed aircraft at its landing direction.
  if (d < kFaceTargetDistance && steer && !hunter_seeker) {
    if (armed && !latched) {
      const auto toward = services.attack_target_coordinate(world, id);
      secondary = toward ? direction_between(at, toward->x, toward->y) : direction_between(at, at.x, at.y);
    } else if (!armed) {
      // The landing direction counts eighths of a circle, so 2 becomes 16384, a quarter turn.
      // Objects that are not aircraft use 0.
      secondary = aircraft ? static_cast<std::uint16_t>(services.landing_direction(world, rules, id) * 8192u) : 0;
    }
  }
  // Shared by the detonation exit and the normal path. The body turns first, because a missing
  // secondary facing is copied from the body as it then stands.
  auto apply_facings = [&](GameEntity& object) {
    if (turn_body) turn_toward(object.body_facing, heading, frame);
    if (!latched) {
      ensure_secondary_facing(object);
      turn_toward(*object.barrel_facing, secondary, frame);
    }
  };
  // 7. The hunter-seeker's height.
  std::optional<std::int32_t> held;
  if (rules.onyx_plays) {
    const HunterSeekerHeight answer = services.hunter_seeker_height(world, inputs, id);
    // The facings are still applied on this exit, since the height and speed steps further down
    // are skipped.
    if (answer.detonate) {
      apply_facings(again(world, id, "a steered flyer stays stored"));
      services.hunter_seeker_detonate(world, inputs, id);
      return 0;
    }
    // Without a held height, the ordinary choice of target height below applies.
    held = answer.height;
  }
  GameEntity& object = again(world, id, "a steered flyer stays stored");
  FlyRuntime* fly = fly_of(object);
  if (fly == nullptr) util::invariant_failed("Horizontal_Step owner flies");
  // 8. Target height.
  if (held) {
    fly->target_height = *held;
  } else if (d > kCruiseHeightDistance || !fly->cruise_mode) {
    std::int32_t level = fly_type_flight_level(world, rules, id);
    // A dropship inside its slowdown distance comes down to a third of its level, for example from
    // 1500 to 500.
    if (type != nullptr && type->movement.is_dropship && d < type->movement.slowdown_distance) level /= 3;
    fly->target_height = level;
  } else {
    // Close in and cruising, the target height is counted from the ground under the destination: a
    // destination at 900 over ground at 300 gives 600. Unknown ground counts as 0.
    const gp::WorldXy xy{fly->destination.x, fly->destination.y};
    const std::int32_t ground =
        gp::supported_ground(gp::ground_at(xy, world.resolved_terrain_grid(), nullptr), xy).value_or(0);
    fly->target_height = static_cast<std::int32_t>(static_cast<std::uint32_t>(fly->destination.z) - ground);
  }
  // 9.-10.
  apply_facings(object);
  // 11. Approach speed and landing.
  bool lands = false;
  if (!hunter_seeker) {
    // A landing flyer is handled as not cruising, even with the cruise flag still set.
    const bool cruise = fly->cruise_mode && !fly->landing;
    std::optional<NativeCellQuery> query;
    if (const auto* terrain = world.resolved_terrain_grid()) query = NativeCellQuery::canonical(*terrain);
    const SpeedFactsHost host(world, rules, services);
    const fh::FlySpeedFacts facts =
        air::fly_speed_facts(object, d, query ? &*query : nullptr, &rules, world.interner, host);
    // Tells whether the distance sets the speed. An overflying aircraft and a cruising fly-by
    // aircraft keep their speed, a cruising strafing aircraft slows only when out of ammo, and in
    // the remaining cases steer decides, with cruising non-aircraft also needing empty ammo.
    bool adjust = false;
    if (aircraft && facts.overflying) {
      adjust = false;
    } else if (aircraft && cruise) {
      if (facts.flyby) {
        adjust = false;
      } else if (facts.strafes) {
        adjust = facts.ammo == 0 && steer;
      } else {
        adjust = steer;
      }
    } else if (cruise) {
      adjust = facts.ammo == 0 && steer;
    } else {
      adjust = steer;
      // Sits in the branch without cruising, so a landing here needs the flyer to be close, slow
      // and out of cruise mode together.
      lands = d <= kLandingDistance && !fly->cruise_mode && fly->current_speed_below_landing_threshold();
    }
    if (adjust) {
      // Slows the approach in bands: 100 away stops, 300 takes half speed, and 512 up to
      // kCruiseHeightDistance takes three quarters. Beyond that the target speed is left as it
      // was.
      if (d < 128) {
        fly->target_speed_bits = Real64::from_bits(0);
      } else if (d < 512) {
        fly->target_speed_bits = Real64::from_bits(fh::kSpeedHalf);
      } else if (d <= kCruiseHeightDistance) {
        fly->target_speed_bits = Real64::from_bits(kSpeedThreeQuarters);
      }
    }
  }
  if (lands) {
    // Comes after the speed and height writes, so the landing's own target height is the one that
    // remains. Only an error is looked at, not whether the landing was refused.
    auto landed = services.begin_fly_landing(world, inputs, id);
    if (!landed) return std::unexpected(landed.error());
  }
  // 12.
  services.deselect_over_player_shroud(world, inputs, id);
  return d;
}

void fly_playfield_latch(Simulation& world, std::uint64_t id, FlyProcessServices& services) {
  if (!world.playfield_bounds) return;
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return;
  if (occupancy::cell_is_in_playfield_height_aware(e->position.rx, e->position.ry, world.playfield_bounds,
                                                   world.resolved_terrain_grid())) {
    // Set on entering the playfield and not cleared here when the object leaves it again.
    e->in_playfield.value = true;
  } else if (e->mission.current_or_queued() == kMissionRetreat) {
    // Only a retreating object is removed for being outside; others may stay there. The teardown
    // is queued, so the object is still stored when this returns.
    services.queue_teardown(world, id, kOffMapTeardownReason);
  }
}

StepResult<bool> fly_flight_step(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                 FlyProcessServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return false;
  // Must follow the null test above, because fly_type_flight_level stops the program on a missing
  // object.
  const std::int32_t level = fly_type_flight_level(world, inputs.rules, id);
  ensure_secondary_facing(*e);
  FlyRuntime* fly = fly_of(*e);
  if (fly != nullptr) fly->restore_flight_level(level);
  // Read after the flight level is restored and refreshed below only when the hunter-seeker
  // process reports true, as it may have changed the flags or removed the object.
  bool phase = fly != nullptr && (fly->landing || fly->taking_off);
  if (inputs.rules.onyx_plays && services.hunter_seeker_process(world, inputs, id)) {
    const GameEntity* after = world.substrate.store.get(id);
    const FlyRuntime* again_fly = after != nullptr ? fly_of(*after) : nullptr;
    phase = again_fly != nullptr && (again_fly->landing || again_fly->taking_off);
  }
  // A mission is not started in the middle of a landing or take-off, which would otherwise have
  // its orders cut across the running phase.
  if (const GameEntity* now = world.substrate.store.get(id); now != nullptr && now->is_alive() && !phase) {
    services.commence_mission_if_ready(world, inputs, id);
  }
  // Comes before the motion, so this frame's step already follows the spun body facing.
  fly_spin_step(world, id);
  return fly_update_flight_motion(world, inputs, id, services);
}

namespace {

// A powered, alive Fly object; null otherwise.
const GameEntity* powered_flyer(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  // The order of the tests matters: fly_of proves that there is a locomotor before powered is
  // read.
  if (e == nullptr || fly_of(*e) == nullptr || !e->locomotor->powered || !e->lifecycle.object_alive) return nullptr;
  return e;
}

}  // namespace

bool fly_horizontal_step_due(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = powered_flyer(world, id);
  if (e == nullptr || e->health.current < 1) return false;
  const FlyRuntime& fly = *fly_of(*e);
  // During a landing or take-off the flyer is not steered; fly_phase_step handles that phase
  // instead.
  if (no_destination(fly.destination) || fly.taking_off || fly.landing) return false;
  std::optional<NativeCellQuery> query;
  if (const auto* terrain = world.resolved_terrain_grid()) query = NativeCellQuery::canonical(*terrain);
  // A flyer standing on the ground is not steered, whatever its destination.
  return air::current_fly_height(*e, query ? &*query : nullptr) >= 1;
}

StepResult<bool> fly_horizontal_step_turn(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                          FlyProcessServices& services) {
  if (!fly_horizontal_step_due(world, id)) return false;
  // Copied by value, because the step that follows calls services and can change the runtime that
  // holds it.
  const DriveCoord destination = fly_of(*world.substrate.store.get(id))->destination;
  auto stepped = fly_horizontal_step(world, inputs, id, destination.x, destination.y, services);
  if (!stepped) return std::unexpected(stepped.error());
  // Tells that a step was made; the distance it answered is not passed on.
  return true;
}

StepResult<> fly_phase_step(Simulation& world, FrameInputs& inputs, std::uint64_t id, FlyProcessServices& services) {
  const GameEntity* e = powered_flyer(world, id);
  if (e == nullptr) return {};
  if (e->is_alive()) {
    // An error here ends the call before the playfield latch is looked at.
    if (auto done = services.complete_fly_phase(world, inputs, id); !done) return done;
  }
  // Looks the object up again by id, so it copes with a phase completion that removed it. It also
  // runs for an object that failed the is_alive test.
  fly_playfield_latch(world, id, services);
  return {};
}

}  // namespace sim::world::fly_process
