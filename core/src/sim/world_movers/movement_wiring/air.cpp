/*
 * Connects the aircraft, jumpjet, rocket, crash and teleport movers to the simulation world,
 * mostly by building a small service object around the shared module services and passing it to
 * the mover as its host. The Fly landing phase is worked out here in full: complete_fly_phase
 * takes the object's marks and display entry out, runs the landing and then the take-off part,
 * compares the display layer before and after, and puts display and marks back. Entities are
 * looked up again after calls that can change the store, so no pointer from before such a call is
 * relied on. Failures from the landing helpers and crash impacts gain the object id, tick and
 * frame on their way out, while follow-ups left pending are applied between steps, before later
 * code reads the world.
 */
#include "sim/world_movers/movement_wiring/air.h"

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/crash.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/fly_height.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/pathfinding/passability.h"
#include "sim/strikes/damage_follow_ups.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/cell_arrival.h"
#include "sim/world_movers/chrono_warp.h"
#include "sim/world_movers/foot_cell_process.h"
#include "sim/world_movers/track_marks.h"
#include "util/direction_tables/native_angle.h"
#include "util/lepton.h"
#include "util/log.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::movement_wiring {

namespace {

using entity_store::EntityCategory;
using game_entity::GameEntity;
using locomotion::fly_height::FlyRuntime;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::movement_wiring";
// The landing effects start at this height.
constexpr std::int32_t kLandingEffectHeight = 299;
constexpr std::int32_t kLevelLeptons = 104;
// The ground display layer.
constexpr std::uint8_t kGroundLayer = 2;

// A module's error as the frame's, with what failed and the object.
frame_error::FrameAdvanceError frame_error_of(const Simulation& world, std::uint64_t id, std::string_view what,
                                              const util::Error& error) {
  // The text reads like "landing retry of 17: cause", so the failed step and the object can be
  // told from the log line alone; tick and binary frame place it in time.
  return frame_error::FrameAdvanceError{std::string(what) + " of " + std::to_string(id) + ": " + error.message(),
                                        world.session.tick, id, world.session.binary_frame};
}

// Works as the admission test of the landing phase: a missing locomotor, another kind or an
// unpowered one gives null, which the caller takes as nothing to do and not as an error.
FlyRuntime* powered_fly(GameEntity& e) {
  if (!e.locomotor || e.locomotor->kind != rules::locomotor_type::LocomotorKind::Fly || !e.locomotor->powered) {
    return nullptr;
  }
  return e.locomotor->runtime_payload.get_if<FlyRuntime>();
}

// For use after powered_fly has admitted the object. It looks the runtime up from the id each
// time, so the reference is fresh after calls that may have changed the store, and a missing
// entity or payload is a broken invariant instead of a quiet return. Power is not tested again
// here.
FlyRuntime& admitted_fly(Simulation& world, std::uint64_t id, const char* invariant) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || !e->locomotor || e->locomotor->kind != rules::locomotor_type::LocomotorKind::Fly) {
    util::invariant_failed(invariant);
  }
  FlyRuntime* fly = e->locomotor->runtime_payload.get_if<FlyRuntime>();
  if (fly == nullptr) util::invariant_failed(invariant);
  return *fly;
}

// Reads the flag of the cell the object is over. Without terrain, or with no index for that cell,
// the answer is false, so a true answer also proves that the terrain grid exists; the touchdown
// relies on this.
bool has_deck(const Simulation& world, const GameEntity& e) {
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return false;
  const auto index =
      grid->native_fixed_cell_index(static_cast<std::int16_t>(e.position.rx), static_cast<std::int16_t>(e.position.ry));
  return index && (grid->cells[*index].bridge_facts.raw_flags & fly_landing::kHighBridgeCell) != 0;
}

// Gives the ground height at the object's exact x and y, not the object's own height. No terrain,
// or a query without a result, counts as height 0.
std::int32_t ground_z_under(const Simulation& world, const GameEntity& e) {
  const auto* grid = world.resolved_terrain_grid();
  if (grid == nullptr) return 0;
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*grid);
  return movement::ground_pose::query_ground_height(query, movement::ground_pose::position_world_xy(e.position))
      .value_or(0);
}

}  // namespace

StepResult<bool> WorldAirServices::fly_crash_fall(Simulation& world, FrameInputs&, std::uint64_t id) {
  WorldCrashServices crash(module_);
  return crash::fly_crash_fall(world, id, crash);
}

util::Result<void> WorldCrashServices::dispatch_object_tag_event(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t id, std::int32_t event,
                                                                 std::optional<std::uint64_t> source) {
  // An object that has already left the store gets no event, and this counts as success. The
  // event's cell is taken from where the object is now, so it must be raised before the object is
  // moved elsewhere.
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return {};
  const foot_cell_process::Cell cell{static_cast<std::uint16_t>(e->position.rx),
                                     static_cast<std::uint16_t>(e->position.ry)};
  neighbours_.dispatch_object_tag_input(world, inputs, id, event, source, cell);
  return {};
}

util::Result<void> WorldCrashServices::raise_module_fatal_without_damage(Simulation& world, FrameInputs& inputs,
                                                                         std::uint64_t id) {
  auto raised = neighbours_.dropped_objects_services(world).lift(world).module_fatal_without_damage(world, inputs, id);
  // The crash interface returns a plain error, so just the cause is kept from the frame error. The
  // crash impact steps further down wrap it again with id, tick and frame.
  if (!raised) return std::unexpected(util::Error(raised.error().cause));
  return {};
}

util::Result<void> WorldCrashServices::unit_death_explosion(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  auto exploded = neighbours_.unit_death_explosion(world, inputs, id);
  // Unwraps the cause for the same reason as the call above.
  if (!exploded) return std::unexpected(util::Error(exploded.error().cause));
  return {};
}

// The landing phase. An overlay registry is given to the crash impacts when
// the map has overlay records.
StepResult<> WorldAirServices::complete_fly_phase(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  const rules::ruleset::RuleSet& rules = inputs.rules;
  // 1.
  GameEntity* e = world.substrate.store.get_mut(id);
  // This and the other early returns down to step 3 come before the marks are taken out, so they
  // have nothing to put back.
  if (e == nullptr || !e->is_object_alive() || e->health.current < 1) return {};
  FlyRuntime* fly = powered_fly(*e);
  if (fly == nullptr) return {};
  const auto* type = world_reads::object_type_of(world, rules, *e);
  // 2.
  if (e->category == EntityCategory::Aircraft && (type == nullptr || !type->movement.landable)) {
    // An aircraft that may not land, or whose type is not found, is put into level cruise at its
    // flight level, and both phase flags are dropped. The phase then ends, so neither land nor
    // take_off runs for it.
    fly->cruise_mode = true;
    fly->taking_off = false;
    fly->landing = false;
    fly->target_height = fly_process::fly_type_flight_level(world, rules, id);
    return {};
  }
  // 3.
  if (!fly->taking_off && !fly->landing) return {};
  // 4.
  const std::optional<std::uint8_t> before = neighbours_.entity_display_layer(world, id);
  // Marks and display entry come out before height, bridge flag or layer can change, so they are
  // removed for the place they were made for. The layer itself was read just before, for the
  // comparison in step 7. Steps that fail below return at once with the error.
  module_.foot_mark_remove_with(world, id, true);
  neighbours_.air_display_remove(world, id);
  // Applies what the called steps have left pending. It runs between steps because the next one
  // may depend on the outcome, such as whether an object still exists.
  const auto follow_ups = [&]() -> StepResult<> { return frame_hosts::apply_pending_follow_ups(world, inputs); };
  // 5.
  bool taking_off = admitted_fly(world, id, "admitted Fly landing").taking_off;
  if (admitted_fly(world, id, "admitted Fly landing").landing) {
    // Under these rules a hunter-seeker does not go through land at all. It tries to reacquire,
    // and when that answers true the follow-ups are applied first and then it resumes; when it
    // answers false, nothing more is done in this step.
    if (rules.onyx_plays && type != nullptr && type->behaviour.hunter_seeker) {
      auto reacquired = fly_landing::onyx_hunter_seeker_reacquire(world, inputs, id, *this);
      if (!reacquired) return std::unexpected(frame_error_of(world, id, "hunter-seeker landing", reacquired.error()));
      if (*reacquired) {
        if (auto ran = follow_ups(); !ran) return ran;
        if (auto resumed = fly_landing::onyx_hunter_seeker_resume(world, inputs, id, *this); !resumed) {
          return std::unexpected(frame_error_of(world, id, "hunter-seeker resumption", resumed.error()));
        }
      }
    } else if (auto landed = land(world, inputs, id); !landed) {
      return landed;
    }
  }
  // 6.
  if (const GameEntity* now = world.substrate.store.get(id); now == nullptr) {
    // The remaining steps need the entity and its Fly runtime, so an object that vanished during
    // the landing part is treated as a broken invariant.
    util::invariant_failed("admitted Fly callback");
  }
  // The flag is read again because the landing part may have changed it. A touchdown clears it,
  // for example, so an aircraft that has just come down does not start a take-off in the same
  // frame.
  taking_off = admitted_fly(world, id, "admitted Fly callback").taking_off;
  if (taking_off) take_off(world, id);
  // 7.
  const std::optional<std::uint8_t> after = neighbours_.entity_display_layer(world, id);
  // An unchanged layer needs no zone check and no transition. An empty layer takes part in the
  // comparison too, so going from no layer to some layer counts as a change.
  if (before != after) {
    const bool grounded = after == kGroundLayer && !admitted_fly(world, id, "admitted Fly callback").taking_off;
    const GameEntity* now = world.substrate.store.get(id);
    // The zone is checked against the navigation target when there is one, otherwise against the
    // cell the aircraft is over.
    const NavTargetRef target = now->navigation.nav_com.value_or(
        NavTargetRef::cell(static_cast<std::uint16_t>(now->position.rx), static_cast<std::uint16_t>(now->position.ry)));
    if (grounded && !fly_landing::foot_land_zone_clear(world, rules, neighbours_.overlays(), id, target, nullptr)) {
      admitted_fly(world, id, "admitted Fly callback").taking_off = true;
      GameEntity& lifted = *world.substrate.store.get_mut(id);
      // The aircraft came down where it may not stay, so it is sent up again. The bridge flag is
      // cleared before the height is read and written back, so both are worked out with the
      // aircraft off the bridge. Marks are taken out around the height change and put back after
      // it, and the entity is fetched again once the mark code has run.
      lifted.on_bridge.value = false;
      module_.foot_mark_remove_with(world, id, true);
      GameEntity& again = *world.substrate.store.get_mut(id);
      again.position.set_height(false, fly_landing::fly_bridge_relative_height(world, id, false),
                                world.resolved_terrain_grid(), nullptr);
      module_.foot_mark_put(world, id);
    } else {
      // The transition is told the layer from before the phase, since the display entry was
      // removed in step 4. It stays empty when the object had no layer then.
      std::optional<movement::locomotor::MovementLayer> registered;
      if (before) registered = static_cast<movement::locomotor::MovementLayer>(*before);
      if (auto finished = fly_landing::finish_fly_layer_transition(world, inputs, id, registered, *this); !finished) {
        return std::unexpected(frame_error_of(world, id, "landing layer change", finished.error()));
      }
      if (auto ran = follow_ups(); !ran) return ran;
    }
  }
  // 8.
  neighbours_.submit_entity_display(world, id);
  // Balances the removal in step 4. An object that is gone or in limbo gets no marks, as it does
  // not stand on the map.
  if (const GameEntity* now = world.substrate.store.get(id); now != nullptr && !now->in_limbo()) {
    module_.foot_mark_put(world, id);
  }
  return {};
}

// The take-off part: the turret follows the body past two thirds of the
// climb, the body turns toward the destination past half of it. Both phase
// flags are cleared on every frame this part runs; a climb that is still
// short of its height goes on through the height step, and the layer change
// below sets the take-off again when the aircraft came down on a blocked zone.
void WorldAirServices::take_off(Simulation& world, std::uint64_t id) {
  // Height and landing base are both measured before anything is changed, and their difference is
  // how far the aircraft has risen. The limits below are parts of the whole climb from that base
  // to the target height.
  const std::int32_t height = fly_landing::fly_bridge_relative_height(world, id, false);
  const std::int32_t base = landing_base(world, id);
  const std::int32_t frame = world_reads::frame_of(world);
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) util::invariant_failed("admitted Fly callback");
  // An aircraft without a turret facing gets one copied from the body and at rest: previous equals
  // current, with no start frame and no duration. The first turn below therefore starts from the
  // body's heading and not from a turn still running in the copy.
  if (!e->barrel_facing) {
    e->barrel_facing = e->body_facing;
    e->barrel_facing->start_frame.reset();
    e->barrel_facing->prev = e->barrel_facing->current;
    e->barrel_facing->duration_frames = 0;
  }
  FlyRuntime& fly = admitted_fly(world, id, "admitted Fly callback");
  // The wrapping subtraction keeps overflow defined, so extreme heights give the same 32-bit
  // result on each machine.
  const std::int32_t climb = util::wrapping::sub(fly.target_height, base);
  const std::int32_t risen = util::wrapping::sub(height, base);
  fly.taking_off = false;
  fly.landing = false;
  // With a climb of 1500 the limit is 1500 - 500 = 1000, so from 1001 up the turret follows the
  // body. From 751 to 1000 the other branch turns the body toward the destination; at 750 or less
  // neither turns. The higher limit must be tested first, because a height above it also passes
  // the test for half.
  if (risen > util::wrapping::sub(climb, climb / 3)) {
    e->barrel_facing->set(e->body_facing.current, frame);
  } else if (risen > climb / 2) {
    const auto at = movement::ground_pose::position_world_xy(e->position);
    const auto heading = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
        util::wrapping::sub(fly.destination.x, at.x), util::wrapping::sub(fly.destination.y, at.y)));
    e->body_facing.set(heading, frame);
    // Speed is held as the bit pattern of a real number, so the constant is turned back from its
    // bits and not converted from an integer.
    fly.target_speed_bits = rules::saved_real::Real64::from_bits(locomotion::fly_height::kSpeedOne);
  }
}

// The landing part: where it may land, the retry, the effects and the
// touchdown. A retry answers 0 when it moved the aircraft on (no landing
// this frame), 1 without playfield bounds (it lands where it is) and 2 when
// no passable cell is near (it gives up and destroys itself).
StepResult<> WorldAirServices::land(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  const rules::ruleset::RuleSet& rules = inputs.rules;
  const auto follow_ups = [&]() -> StepResult<> { return frame_hosts::apply_pending_follow_ups(world, inputs); };
  // The height is taken once, up here, and the effect and touchdown tests below use this same
  // value even when a retry has run in between. The caller has already admitted the entity, so it
  // is used without a null test.
  const std::int32_t height = fly_landing::fly_bridge_relative_height(world, id, false);
  GameEntity* e = world.substrate.store.get_mut(id);
  const auto* type = world_reads::object_type_of(world, rules, *e);
  const bool dropship = type != nullptr && type->movement.is_dropship;
  // Decides just whether a landing animation is shown. A dropship counts whatever its category,
  // while a carryall type counts only for an aircraft.
  const bool effect =
      dropship || (e->category == EntityCategory::Aircraft && type != nullptr && type->movement.carryall);
  // Levels a dropship that is already at height 0. The touchdown further down is held back while
  // pitch is 1 or more.
  if (height == 0 && dropship) locomotion::fly_height::settle(e->flight_attitude);
  FlyRuntime& fly = admitted_fly(world, id, "admitted Fly landing");
  fly.target_speed_bits = {};
  const std::int32_t base = landing_base(world, id);

  const DriveCoord destination = fly.destination;
  bool may_land = false;
  // A flight bound for an airport may land only if a building stands at the destination and is
  // among the aircraft's radio contacts. The id is wrapped in an optional for the search, so empty
  // slots do not match, and no building at all means no landing.
  if (fly.airport_bound) {
    const auto building = fly_orders::fly_building_at(world, destination);
    const auto& slots = e->seldom->radio_contacts->slots;
    may_land = building && std::ranges::find(slots, std::optional<std::uint64_t>(*building)) != slots.end();
  } else {
    // 256 leptons make one cell, so x = 2600 falls in cell 10. The division rounds toward zero.
    const aircraft_fire_location::CellXy cell{static_cast<std::int16_t>(destination.x / 256),
                                              static_cast<std::int16_t>(destination.y / 256)};
    auto code = neighbours_.aircraft_can_enter(world, id, cell);
    if (!code) return std::unexpected(frame_error_of(world, id, "landing entry", code.error()));
    // Entry code 0 is the one answer that allows the landing; any other code leads to the retry.
    may_land = *code == 0;
  }
  if (!may_land) {
    // When the answer is neither of the two handled below, control falls through to the effects
    // and touchdown although may_land is false, which is how the aircraft comes to land where it
    // is.
    auto retried = fly_landing::retry_fly_landing(world, inputs, id, *this);
    if (!retried) return std::unexpected(frame_error_of(world, id, "landing retry", retried.error()));
    if (*retried == fly_landing::kRetryMoved) return {};
    if (*retried == fly_landing::kRetryNoCell) {
      if (auto destroyed = neighbours_.destroy_unlandable(world, inputs, id); !destroyed) {
        return std::unexpected(frame_error_of(world, id, "failed landing", destroyed.error()));
      }
      if (auto ran = follow_ups(); !ran) return ran;
      // The follow-ups may have removed the aircraft, so it is looked up again. If it is still
      // there, its destination and fall counter are reset, so that it does not go on toward the
      // place it could not land on.
      if (GameEntity* left = world.substrate.store.get_mut(id); left != nullptr && left->locomotor) {
        if (FlyRuntime* f = left->locomotor->runtime_payload.get_if<FlyRuntime>()) {
          f->destination = {};
          f->fall_counter = 0;
        }
      }
      return {};
    }
  }

  // Effects, once per landing.
  e = world.substrate.store.get_mut(id);
  FlyRuntime& effects = admitted_fly(world, id, "admitted Fly landing");
  // The first landing frame at 299 or lower passes; 300 does not. The latch is set before anything
  // is spawned, so it also holds for a type with no animation or sound, and for one whose
  // animation fails.
  if (height <= kLandingEffectHeight && !effects.landing_effect_latched) {
    effects.landing_effect_latched = true;
    const auto xy = movement::ground_pose::position_world_xy(e->position);
    // Effects are placed on the ground below the aircraft, not at its present height, and the
    // sound uses the same ground height.
    const DriveCoord at{xy.x, xy.y, ground_z_under(world, *e)};
    if (effect) {
      const std::string_view name = dropship ? "DROPLAND" : "CARYLAND";
      if (auto spawned = neighbours_.spawn_landing_anim(world, inputs, name, at); !spawned) {
        // A missing animation is logged and nothing more; it must not stop the landing, so the
        // error is not passed on.
        util::log::debug(kLogTarget, "landing animation [{}] did not construct: {}", name, spawned.error().message());
      }
    }
    // Spawning had access to the world, so the entity is fetched again, and the sound is left out
    // if it is gone or has no health left.
    e = world.substrate.store.get_mut(id);
    if (e != nullptr && e->health.current >= 1 && type != nullptr && type->behaviour.aux_sound2) {
      frame_effects::SimSoundEvent event;
      event.sound = rules::sound_ini::SoundReference::by_name(*type->behaviour.aux_sound2);
      event.cell_x = static_cast<std::int16_t>(e->position.rx);
      event.cell_y = static_cast<std::int16_t>(e->position.ry);
      event.offset_x = e->position.sub_x.whole();
      event.offset_y = e->position.sub_y.whole();
      event.height = at.z;
      world.sound_events.emit(event);
    }
  }

  // Touchdown.
  e = world.substrate.store.get_mut(id);
  // The aircraft must be down at its landing base and no longer pitched. With a base of 0, a
  // height of 1 still waits. The landing flag stays set on this return, so the phase tries again
  // in a later frame.
  if (e == nullptr || base < height || e->flight_attitude.pitch >= 1) return {};
  // Without an exact height, the level is read as a signed byte and multiplied by 104: level 3
  // gives 312, and a byte of 0xFE gives -2 and so -208.
  const std::int32_t z = e->position.exact_z_leptons.value_or(static_cast<std::int8_t>(e->position.z) * kLevelLeptons);
  if (has_deck(world, *e)) {
    // The grid needs no null test, since has_deck answers true only when there is one.
    const auto* grid = world.resolved_terrain_grid();
    const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*grid);
    const auto cell =
        movement::ground_pose::query_object_cell(query, movement::ground_pose::position_world_xy(e->position));
    // An aircraft at or above the deck surface stands on the bridge. One that is lower came down
    // beneath it, and its flag is left as it was.
    if (z >= movement::ground_pose::deck_surface_z(query, cell, z)) e->on_bridge.value = true;
  }
  // Sets height 0 above the surface chosen by the bridge flag, which is why the flag must be
  // settled first.
  e->position.set_height(e->on_bridge.value, 0, world.resolved_terrain_grid(), nullptr);
  world.substrate.aircraft_tracker_remove(id);
  FlyRuntime& down = admitted_fly(world, id, "admitted Fly landing");
  // Clearing both flags ends the landing: complete_fly_phase reads the take-off flag right after
  // this and skips the take-off part, and later frames leave at its step 3.
  down.taking_off = false;
  down.landing = false;
  down.halt();
  world.substrate.store.get_mut(id)->foot_speed.set_speed_fraction_native_bits(0);
  neighbours_.foot_neighbors_after_fly_landing(world, inputs, id);

  // The neighbour step can change the store, so entity and runtime are fetched once more, and an
  // aircraft that is gone ends the work here.
  e = world.substrate.store.get_mut(id);
  if (e == nullptr) return {};
  FlyRuntime& landed = admitted_fly(world, id, "admitted Fly landing");
  const DriveCoord goal = landed.destination;
  // The goal is in leptons and the position in cells, so a goal x of 2688 is compared as cell 10.
  const bool same_cell = e->position.rx == goal.x / 256 && e->position.ry == goal.y / 256;
  const auto building = fly_orders::fly_building_at(world, goal);
  const auto& slots = e->seldom->radio_contacts->slots;
  const bool has_first = !slots.empty() && slots.front().has_value();
  const bool building_is_first = building && has_first && *slots.front() == *building;
  // The destination is kept if the aircraft came down in another cell and either the building at
  // the goal is not its first radio contact, or no building is there but it has a first contact.
  // Down in the goal's cell, it is always cleared. In another cell, a goal building that is the
  // first contact clears it too, and so does having neither building nor first contact.
  const bool keeps = !same_cell && ((building && !building_is_first) || (!building && has_first));
  landed.moving = false;
  if (keeps) return {};
  // Reached only when the destination is given up. Clearing it goes through the air services, so
  // the follow-ups are applied before the phase goes on.
  fly_landing::clear_landed_fly_destination(world, id, *this);
  return follow_ups();
}

StepResult<bool> WorldAirServices::begin_fly_landing(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return fly_orders::begin_fly_landing(world, inputs, id, *this);
}

// The attack-cell searches draw from the world's scenario generator.
std::optional<NavTargetRef> WorldAirServices::find_attack_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                               const NavTargetRef& near) {
  return aircraft_fire_location::aircraft_find_attack_cell(world, inputs.rules, id, near,
                                                           neighbours_.scenario_init(world), world.scenario_rng, *this);
}

std::optional<DriveCoord> WorldAirServices::attack_cell_coordinate(Simulation& world, FrameInputs& inputs,
                                                                   std::uint64_t id, std::uint64_t building) {
  // The building is wrapped as a navigation target and goes through the same search, so this also
  // draws from the scenario generator. An extra call here would shift later random results. No
  // cell found gives no coordinate.
  const std::optional<NavTargetRef> found = find_attack_cell(world, inputs, id, NavTargetRef::object(building));
  if (!found) return std::nullopt;
  return aircraft_fire_location::fire_location_center(world, inputs.rules, *found);
}

void WorldAirServices::deselect_over_player_shroud(Simulation& world, FrameInputs&, std::uint64_t id) {
  foot_cell_process::deselect_over_player_shroud(world, id, module_);
}

util::Result<void> WorldAirServices::begin_fly_takeoff(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  // Nothing the order does is reported back; the result is success in each case.
  fly_orders::begin_fly_takeoff(world, inputs.rules, id);
  return {};
}

util::Result<void> WorldAirServices::move_air_coordinate(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                         const DriveCoord& destination) {
  fly_orders::move_air_coordinate(world, inputs, id, destination, std::nullopt, *this);
  return {};
}

StepResult<bool> WorldJumpjetServices::per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t owner) {
  // The cell process runs in mode 1, and any flag it returns other than 0 becomes true.
  auto flag = cell_arrival::per_cell_process_in_mode(world, inputs, owner, 1, module_);
  if (!flag) return std::unexpected(flag.error());
  return *flag != 0;
}

// The jumpjet orders.

movement::jumpjet_movement::JumpjetOrderWorld WorldJumpjetOrders::order_world() {
  Simulation& world = module_.world();
  // The host is this object itself, so order functions call back into the methods below while they
  // run. The bundle must not outlive the object, and as it holds the frame of the moment it was
  // made, the order methods build a new one per call.
  return {.store = world.substrate.store,
          .terrain = world.resolved_terrain_grid(),
          .host = *this,
          .frame = world_reads::frame_of(world),
          .blockage_path_delay = module_.inputs().rules.general.blockage_path_delay};
}

void WorldJumpjetOrders::complete_unload_by_jumpjet_move(std::uint64_t id) {
  neighbours_.complete_unload_by_jumpjet_move(module_.world(), module_.inputs(), id);
}

void WorldJumpjetOrders::release_raw_receiver_at(std::uint64_t id, const DriveCoord& at) {
  Simulation& world = module_.world();
  const track_marks::MarkPlace place{.bridges = module_.bridges(),
                                     .map = world.resolved_terrain_grid(),
                                     .onyx_form = module_.inputs().rules.reads_onyx_way};
  // Works on the given point, which need not be where the object is now.
  track_marks::object_raw_receiver_at(world, module_, place, id, at, false);
}

std::optional<locomotion::jumpjet_flight::CellXy> WorldJumpjetOrders::nearby_passable_cell(
    std::uint64_t owner, locomotion::jumpjet_flight::CellXy cell, std::optional<bool> bridge) {
  return neighbours_.jumpjet_nearby_passable_cell(module_.world(), owner, cell, bridge);
}

std::optional<locomotion::jumpjet_flight::CellXy> WorldJumpjetOrders::stop_search_cell(
    std::uint64_t owner, locomotion::jumpjet_flight::CellXy cell) {
  return neighbours_.jumpjet_stop_search_cell(module_.world(), owner, cell);
}

std::optional<std::pair<std::int32_t, std::int32_t>> WorldJumpjetOrders::free_infantry_spot_offset(
    std::uint64_t, const DriveCoord& point) {
  Simulation& world = module_.world();
  // The scenario generator is handed to the search, so asking for a spot may advance it; this is
  // not a pure query. The owner plays no part in the choice.
  movement::bump_crush::PlacementWorld placement{world.substrate.raw_occupation, world.substrate.occupancy,
                                                 neighbours_.crush_host(world), world.scenario_rng};
  const auto [spot, layer] = movement::bump_crush::pick_infantry_sublocation(world.resolved_terrain_grid(), placement,
                                                                             point.x, point.y, point.z);
  // The layer tells whether a spot was found, so it must be tested before the spot is turned into
  // an offset.
  if (layer == movement::bump_crush::kNoSpotLayer) return std::nullopt;
  const auto offset = util::lepton::subcell_offset(spot);
  return std::pair{offset[0], offset[1]};
}

util::Result<DriveCoord> WorldJumpjetOrders::nav_target_coordinate(std::uint64_t owner, const NavTargetRef& target) {
  Simulation& world = module_.world();
  const auto* terrain = world.resolved_terrain_grid();
  auto& host = module_.nav_coordinate_host();
  // The query is a local object passed by address, so the two cases are separate calls: without
  // terrain a null query goes in, otherwise one that lives until the coordinate has been returned.
  if (terrain == nullptr) {
    return movement::foot_coordinate::nav_target_coordinate(target, world.substrate.store, nullptr, host, owner);
  }
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*terrain);
  return movement::foot_coordinate::nav_target_coordinate(target, world.substrate.store, &query, host, owner);
}

void WorldJumpjetOrders::queue_destroy_jumpjet(std::uint64_t owner) {
  Simulation& world = module_.world();
  DamageFollowUps follow_ups(neighbours_);
  // The damage is dealt first and the entity looked up afterwards, since it may be gone by then.
  // If it is still there on a Jumpjet locomotor, its destination is cleared.
  sim_combat_commit::receive_own_health_c4(world.substrate.store, follow_ups, world.interner, owner,
                                           module_.inputs().rules);
  GameEntity* e = world.substrate.store.get_mut(owner);
  if (e == nullptr || !e->locomotor || e->locomotor->kind != rules::locomotor_type::LocomotorKind::Jumpjet) return;
  if (auto* runtime = e->locomotor->runtime_payload.get_if<locomotion::jumpjet_movement::JumpjetRuntime>()) {
    runtime->destination = {};
  }
}

std::uint8_t WorldJumpjetOrders::move_to(std::uint64_t owner, const DriveCoord& destination) {
  auto world = order_world();
  return movement::jumpjet_movement::jumpjet_move_to(world, owner, destination);
}

bool WorldJumpjetOrders::stop(std::uint64_t owner, bool skip) {
  auto world = order_world();
  // Reduces the answer to whether the stop gave a result; the result's own value is dropped.
  return movement::jumpjet_movement::jumpjet_stop_moving(world, owner, skip).has_value();
}

bool WorldJumpjetOrders::foot_destination(std::uint64_t owner, const NavTargetRef& target) {
  auto world = order_world();
  return movement::jumpjet_movement::jumpjet_foot_destination(world, owner, target);
}

// Passes false for skip, so this stop is carried out even while the scenario initialises, unlike
// the cruise's stop further down.
bool WorldModuleServices::jumpjet_stop(std::uint64_t id) { return WorldJumpjetOrders(*this).stop(id, false); }

std::uint8_t WorldModuleServices::jumpjet_move_to(std::uint64_t unit, const DriveCoord& destination) {
  return WorldJumpjetOrders(*this).move_to(unit, destination);
}

bool WorldWalkServices::jumpjet_foot_destination(Simulation&, FrameInputs&, std::uint64_t id,
                                                 const NavTargetRef& destination) {
  // The world and inputs passed in are not used; the order reads those held by the module
  // services, so the caller must mean the same ones.
  return WorldJumpjetOrders(services_).foot_destination(id, destination);
}

// Pinned: the cruise's stop is skipped while the scenario initialises.
void WorldJumpjetServices::jumpjet_stop_moving(Simulation& world, FrameInputs&, std::uint64_t owner) {
  WorldJumpjetOrders(module_).stop(owner, neighbours_.scenario_init(world) != 0);
}

std::int32_t WorldJumpjetServices::cell_passability(const Simulation& world, jumpjet_cruise::CellXy cell) const {
  const auto* grid = world.resolved_terrain_grid();
  // An optional, because a query can be made only when there is a grid. The context below keeps a
  // pointer to it, so it has to stay alive until the check is done.
  std::optional<map::resolved_terrain::native_cell::NativeCellQuery> query;
  if (grid != nullptr) query = map::resolved_terrain::native_cell::NativeCellQuery::canonical(*grid);
  const pathfinding::passability::CellPassContext context{.terrain = grid,
                                                          .overlays = neighbours_.overlays(),
                                                          .zones = world.zone_grid ? &*world.zone_grid : nullptr,
                                                          .query = query ? &*query : nullptr,
                                                          .raw = &world.substrate.raw_occupation,
                                                          .occupancy = &world.substrate.occupancy};
  const auto verdict = pathfinding::passability::check_cell_passability(
      occupancy::get_cellclass_fallback(grid, cell.x, cell.y), jumpjet_cruise::wheel_clear_query(), context);
  // The number is the position of the verdict's alternative, so reordering those alternatives
  // would change what the cruise is told.
  return static_cast<std::int32_t>(verdict.index());
}

std::int32_t WorldAirServices::run_jumpjet_order(Simulation&, FrameInputs&, std::uint64_t id,
                                                 const DriveCoord& coordinate) {
  // The order world holds a reference to this object as its host, so it must be a named local that
  // lives through the call.
  WorldJumpjetOrders orders(module_);
  auto world = orders.order_world();
  return movement::jumpjet_movement::run_jumpjet_order(world, id, movement::jumpjet_movement::JumpjetOrder::Move,
                                                       coordinate);
}

// The movement step's air and teleport methods.

StepResult<active_locomotor::FlightStep> WorldActiveLocomotorHost::fly_flight_step(Simulation& world,
                                                                                   FrameInputs& inputs,
                                                                                   std::uint64_t id) {
  // The service object is built for this one call, here and in the steps that follow. Anything
  // that must last until the next frame belongs in the entity or the world, not in the service.
  WorldAirServices air(services_);
  auto crashed = fly_process::fly_flight_step(world, inputs, id, air);
  if (!crashed) return std::unexpected(crashed.error());
  return active_locomotor::FlightStep{.crashed = *crashed};
}

StepResult<bool> WorldActiveLocomotorHost::fly_horizontal_step(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) {
  WorldAirServices air(services_);
  return fly_process::fly_horizontal_step_turn(world, inputs, id, air);
}

StepResult<> WorldActiveLocomotorHost::fly_phase_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  WorldAirServices air(services_);
  return fly_process::fly_phase_step(world, inputs, id, air);
}

StepResult<std::uint8_t> WorldActiveLocomotorHost::rocket_process(Simulation& world, FrameInputs& inputs,
                                                                  std::uint64_t id) {
  WorldAirServices air(services_);
  return rocket_flight::rocket_process(world, inputs, id, air);
}

StepResult<std::optional<active_locomotor::FlightStep>> WorldActiveLocomotorHost::jumpjet_cruise(Simulation& world,
                                                                                                 FrameInputs& inputs,
                                                                                                 std::uint64_t id) {
  WorldJumpjetServices jumpjet(services_);
  return jumpjet_cruise::jumpjet_cruise(world, inputs, id, jumpjet);
}

StepResult<std::uint8_t> WorldActiveLocomotorHost::jumpjet_crash_impact(Simulation& world, FrameInputs& inputs,
                                                                        std::uint64_t id) {
  WorldCrashServices crash(services_);
  // The impact is told only whether overlays exist, as a yes or no.
  auto hit = crash::jumpjet_crash_impact(world, inputs, id, neighbours_.overlays() != nullptr, crash);
  if (!hit) return std::unexpected(frame_error_of(world, id, "jumpjet crash impact", hit.error()));
  // The step's interface wants a number, so a hit becomes 1 and no hit 0. A failure has already
  // left above as an error and is not mixed up with 0.
  return static_cast<std::uint8_t>(*hit ? 1 : 0);
}

StepResult<> WorldActiveLocomotorHost::fly_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  WorldCrashServices crash(services_);
  if (auto impact = crash::fly_crash_impact(world, inputs, id, neighbours_.overlays() != nullptr, crash); !impact) {
    return std::unexpected(frame_error_of(world, id, "fly crash impact", impact.error()));
  }
  return {};
}

bool WorldActiveLocomotorHost::has_chrono_warp(const Simulation& world, std::uint64_t id) const {
  const game_entity::GameEntity* e = world.substrate.store.get(id);
  // An object that is gone counts as having no warp, so callers may ask with an old id.
  return e != nullptr && chrono_warp::chrono_warp(*e) != nullptr;
}

bool WorldActiveLocomotorHost::warp_destination_reached(const Simulation& world, std::uint64_t id) const {
  return chrono_warp::warp_destination_reached(world, id);
}

bool WorldActiveLocomotorHost::process_teleport(Simulation& world, FrameInputs&, std::uint64_t id) {
  return chrono_warp::process_teleport(world, id);
}

bool WorldModuleServices::fly_stop(std::uint64_t id) {
  WorldAirServices air(*this);
  return fly_orders::fly_stop_moving(world_, inputs_, id, air);
}

StepResult<> WorldModuleServices::assign_aircraft_destination(std::uint64_t aircraft,
                                                              const std::optional<NavTargetRef>& destination) {
  WorldAirServices air(*this);
  return aircraft_destination::assign_aircraft_destination(world_, aircraft, destination, inputs_, air);
}

}  // namespace sim::world::movement_wiring
