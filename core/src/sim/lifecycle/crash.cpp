/*
 * Takes an object from its fatal moment in the air down to its removal. foot_crash reports the
 * kill, marks the object as crashing, kills its cargo and sets it spinning; fly_crash_fall then
 * lowers it frame by frame, and an impact function settles what happens at the ground. Smoke and
 * sounds are separate steps driven by health and the crash flags. Outside effects go through
 * CrashServices, and since such calls may remove the object, it is looked up again by id
 * afterwards. Random draws come from the world's scenario generator, so their order and number are
 * part of the result.
 */
#include "sim/game_entity/crash.h"

#include "map/playfield.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/sound_ini.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/rocking/rocking.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/native_x87.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace sim::world::crash {

namespace {

using game_entity::EntityCategory;
using game_entity::GameEntity;
using locomotion::runtime_payload::FlyRuntime;
using rules::locomotor_type::LocomotorKind;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;

// The double nearest 1/2147483646, and the doubles nearest 0.15 and 0.1.
constexpr std::uint64_t kPerDraw = 0x3E00000000400000ull;
// A draw is scaled to between 0 and 1, so sideways rates run from 0.1 to about 0.25 and forwards
// rates from 0 to about 0.1.
constexpr std::uint64_t kSidewaysSpread = 0x3FC3333333333333ull;
constexpr std::uint64_t kSidewaysFloor = 0x3FB999999999999Aull;
constexpr std::uint64_t kForwardsSpread = 0x3FB999999999999Aull;
// The land type of water cells.
constexpr std::uint8_t kWaterLandType = 2;
constexpr std::int32_t kLevelLeptons = 104;

// Leaves the enclosing function with the error of a failed call. The value of a successful call is
// dropped, so falling_damage, whose answer matters, is checked by hand. The do-while makes it one
// statement, usable under an if without braces.
#define CRASH_TRY(expr)                                            \
  do {                                                             \
    if (auto crash_try_result = (expr); !crash_try_result) {       \
      return std::unexpected(std::move(crash_try_result.error())); \
    }                                                              \
  } while (false)

const GameEntity* stored(const Simulation& world, std::uint64_t id) { return world.substrate.store.get(id); }

// The flight height above the surface, with the map when there is one.
std::int32_t flight_height(const Simulation& world, const GameEntity& e) {
  if (!world.resolved_terrain) return locomotion::air_movement::current_fly_height(e, nullptr);
  const auto query = ::map::resolved_terrain::native_cell::NativeCellQuery::canonical(*world.resolved_terrain);
  return locomotion::air_movement::current_fly_height(e, &query);
}

// The kind alone is not enough: fly_crash_fall dereferences the FlyRuntime payload on the strength
// of this check.
bool flies(const GameEntity& e) {
  return e.locomotor && e.locomotor->kind == LocomotorKind::Fly &&
         e.locomotor->runtime_payload.get_if<FlyRuntime>() != nullptr;
}

// The object's place for sounds and smoke: its lepton x and y, its exact
// height or else its level in leptons.
WorldCoord sound_place(const GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  // The level is read as a signed byte: 3 gives 312 leptons, and a stored 255 means level -1, or
  // -104.
  const std::int32_t z = e.position.exact_z_leptons.value_or(static_cast<std::int8_t>(e.position.z) * kLevelLeptons);
  return WorldCoord{xy.x, xy.y, z};
}

frame_effects::SimSoundEvent positioned_sound(const GameEntity& e, const std::string& name) {
  frame_effects::SimSoundEvent event;
  event.sound = rules::sound_ini::SoundReference::by_name(name);
  event.cell_x = static_cast<std::int16_t>(e.position.rx);
  event.cell_y = static_cast<std::int16_t>(e.position.ry);
  event.offset_x = e.position.sub_x.whole();
  event.offset_y = e.position.sub_y.whole();
  event.height = sound_place(e).z;
  return event;
}

}  // namespace

// Computes r / 2147483646 * spread, plus the floor if wanted, and returns it in the rocking code's
// fixed form. Half the range, r = 1073741823, with the sideways constants gives about 0.5 * 0.15 +
// 0.1 = 0.175. Each step chops its result, so regrouping the operations could change the last
// bits.
std::int32_t spin_rate(std::int32_t r, std::uint64_t spread_bits, bool with_floor, std::uint64_t floor_bits) {
  using M = MaskedX87Chop53;
  const MaskedX87Value spread = M::load_f64(spread_bits);
  const MaskedX87Value floor = M::load_f64(floor_bits);
  // The floor has to be finite only when it is used; forwards spin passes none.
  if (!spread.is_finite() || (with_floor && !floor.is_finite())) util::invariant_failed("finite spin constants");
  MaskedX87Value x = M::mul(M::mul(M::load_i32(r), M::load_f64(kPerDraw)), spread);
  if (with_floor) x = M::add(x, floor);
  // The narrowing to 32 bits chops as well, and it is this narrowed value, not the wider x, that
  // is checked and converted.
  const auto stored = util::native_x87::NativeF32Bits::from_bits(M::store_f32_masked_chop(x));
  const MaskedX87Value rate = M::load_f32(stored.bits());
  if (rate.is_nan()) util::invariant_failed("NaN");
  if (rate.is_infinity()) util::invariant_failed("infinite");
  return rocking::fixed(stored);
}

// This only queues the deaths; foot_crash has them carried out by calling apply_follow_ups right
// after.
void kill_passengers(Simulation& world, CrashServices& services, std::uint64_t transport,
                     std::optional<std::uint64_t> killer, FollowUpContext context) {
  services.queue_kill_cargo_passengers(world, KillCargoPassengers{killer, transport, context, true});
}

// Uses the same queue as kill_passengers, but names no killer and passes false as the last field.
void onyx_kill_cargo(Simulation& world, CrashServices& services, std::uint64_t transport, FollowUpContext context) {
  services.queue_kill_cargo_passengers(world, KillCargoPassengers{std::nullopt, transport, context, false});
}

// Returns true only when the crash was carried through. False means that the object was missing,
// was less than 1 above the surface, or was removed while its death was being reported.
util::Result<bool> foot_crash(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                              std::optional<std::uint64_t> killer, CrashServices& services, FollowUpContext context) {
  const GameEntity* e = stored(world, id);
  if (e == nullptr || flight_height(world, *e) < 1) return false;

  // An object already at 0 health skips the events and the kill record and goes straight to
  // crashing.
  if (e->health.current >= 1) {
    // Looks the object up afresh each time, since the handlers of one event may remove or kill it
    // before the next.
    const auto alive = [&] {
      const GameEntity* now = stored(world, id);
      return now != nullptr && now->lifecycle.object_alive;
    };
    // With a killer, up to three events go out: the combat one, the general one without a source,
    // then the general one naming the killer. Without a killer only the middle one is sent.
    if (killer)
      CRASH_TRY(services.dispatch_object_tag_event(world, inputs, id, kEventFirstDamagedCombat, std::nullopt));
    if (alive()) CRASH_TRY(services.dispatch_object_tag_event(world, inputs, id, kEventFirstDamagedAny, std::nullopt));
    if (killer && alive())
      CRASH_TRY(services.dispatch_object_tag_event(world, inputs, id, kEventFirstDamagedAny, killer));
    if (alive()) CRASH_TRY(services.raise_module_fatal_without_damage(world, inputs, id));
    // Not guarded by alive(): the kill is recorded even if an event has already ended the object.
    CRASH_TRY(services.record_the_kill_by_warhead(world, inputs, id, killer));
    // An object held by a lifting locomotor keeps its health.
    if (alive()) {
      GameEntity* w = world.substrate.store.get_mut(id);
      if (!w->lift->swap_active) w->health.current = 0;
    }
  }

  // An object the bookkeeping removed does not crash.
  GameEntity* w = world.substrate.store.get_mut(id);
  if (w == nullptr) return false;
  w->crash.crashing = true;
  if (const auto contact = world_null_destination::first_live_contact(*w)) {
    services.transmit_radio_message(world, inputs, id, *contact, kRadioOverAndOut);
  }

  if (const GameEntity* now = stored(world, id)) {
    if (map::entities::is_foot(now->category)) {
      services.foot_stun(world, inputs, id);
    } else {
      services.techno_stun(world, inputs, id);
    }
  }

  // The cargo's deaths are applied before the spin is drawn, and the object is looked up again in
  // case they removed it.
  kill_passengers(world, services, id, killer, context);
  CRASH_TRY(world_reads::apply_follow_ups(world, inputs));

  if (const GameEntity* now = stored(world, id)) {
    const auto* type = world_reads::object_type_of(world, inputs.rules, *now);
    // Infantry never spins here, and nothing does while the scenario initialises. The type's
    // crash_spin setting counts only when onyx_plays is set; otherwise it is ignored.
    const bool no_spin = now->category == EntityCategory::Infantry ||
                         (inputs.rules.onyx_plays && type != nullptr && !type->techno_combat().movement.crash_spin) ||
                         services.scenario_initialising(world);
    if (!no_spin) {
      // The three draws must stay in this order, and none is made when there is no spin. A change
      // in order or number would shift what later users of scenario_rng get.
      const std::int32_t r1 = world.scenario_rng.next_range_i32_inclusive(0, 2147483646);
      const std::int32_t r2 = world.scenario_rng.next_range_i32_inclusive(0, 1);
      const std::int32_t r3 = world.scenario_rng.next_range_i32_inclusive(0, 2147483646);
      // r1 sets the size and r2 the side: with r2 at 0 a rate of 0.175 becomes -0.175, with 1 it
      // stays.
      std::int32_t sideways = spin_rate(r1, kSidewaysSpread, true, kSidewaysFloor);
      // Wrapping: no rate comes near the 32-bit limits.
      if (r2 == 0) sideways = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(sideways));
      const std::int32_t forwards = spin_rate(r3, kForwardsSpread, false);
      rocking::RockingState::spin_for_crash(world.substrate.store.get_mut(id)->rocking, sideways, forwards);
    }
  }

  // Announced only after the stun, the cargo and the spin are done; whatever the announcement
  // queues is applied before returning.
  if (stored(world, id) != nullptr) services.announce_detach_all(world, id);
  CRASH_TRY(world_reads::apply_follow_ups(world, inputs));
  return true;
}

// Moves a dead flyer down by one frame's step and returns true once it is at or below the surface,
// which is the sign for impact. An object exactly at height 0 on entry gives false and is not
// moved.
bool fly_crash_fall(Simulation& world, std::uint64_t id, CrashServices& services) {
  const GameEntity* e = stored(world, id);
  if (e == nullptr || e->health.current != 0 || flight_height(world, *e) == 0) return false;

  // The position is read in full before the object is taken off the map below, so the new place is
  // worked out from the old one.
  const movement::ground_pose::PoseFacts pose{e->position, e->on_bridge.value, e->category};
  const std::int32_t world_z = movement::ground_pose::object_world_z_leptons(pose, world.resolved_terrain_grid());
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  // Stays false when the world has no playfield bounds. An object outside the playfield keeps its
  // place, though its fall counter still advances.
  bool inside = false;
  if (world.playfield_bounds && world.playfield_size_height) {
    inside = map::playfield::size_diamond_contains(
        world.playfield_bounds->base, *world.playfield_size_height,
        {static_cast<std::int16_t>(e->position.rx), static_cast<std::int16_t>(e->position.ry)});
  }
  if (!flies(*e)) return false;

  FlyRuntime& fly = *world.substrate.store.get_mut(id)->locomotor->runtime_payload.get_if<FlyRuntime>();
  // The old count sets this frame's step, count + 1: 1 lepton, then 2, then 3, so 10 frames drop
  // it 55 leptons in all.
  const std::int32_t c = fly.fall_counter;
  // Wrapping: a fall never lasts 2^31 frames.
  fly.fall_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(c) + 1u);

  if (inside) {
    // The object leaves the display layers and its map marks while still at the old place, and is
    // entered again only after the move.
    services.display_layers_remove(world, id);
    services.unmark_entity_remove(world, id);
    const std::int32_t z =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(world_z) - static_cast<std::uint32_t>(c) - 1u);
    services.foot_set_location(world, id, WorldCoord{xy.x, xy.y, z});
    services.foot_mark_put(world, id);
    services.submit_entity_display(world, id);
  }
  const GameEntity* now = stored(world, id);
  return now != nullptr && flight_height(world, *now) <= 0;
}

void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id, CrashServices& services) {
  const GameEntity* e = stored(world, id);
  if (e == nullptr || e->category != EntityCategory::Aircraft || !e->lifecycle.object_alive) return;
  const auto* type = world_reads::object_type_of(world, inputs.rules, *e);
  if (type == nullptr) return;

  // A 0 strength gives an infinity or a NaN, masked.
  using M = MaskedX87Chop53;
  // Smoke needs a ratio strictly below condition_red; one exactly equal to it gives none.
  const MaskedX87Value ratio = M::div(M::load_i32(e->health.current), M::load_i32(type->role.strength));
  switch (M::compare(ratio, M::load_f64(inputs.rules.general.condition_red.bits()))) {
    case MaskedX87Ordering::Less:
      break;
    // Reached for 0 health over 0 strength, which is NaN. With onyx_plays there is no smoke;
    // otherwise it counts as below the limit. Positive health over 0 strength is infinite and
    // never smokes.
    case MaskedX87Ordering::Unordered:
      if (inputs.rules.onyx_plays) return;
      break;
    default:
      return;
  }
  if (flight_height(world, *e) <= 0) return;

  std::string anim;
  std::int32_t chance = 0;
  if (inputs.rules.onyx_plays) {
    const auto smoke = type->techno_combat().damage.smoke(e->health.current > 0);
    if (!smoke) return;
    anim = std::string(smoke->first);
    chance = smoke->second;
  } else {
    anim = std::string(kCrashSmokeAnim);
    // Here a dead aircraft and a damaged live one differ only in their chance; the animation is
    // the same.
    chance = e->health.current != 0 ? kSmokeChanceAlive : kSmokeChanceDead;
  }
  // d runs from 0 to 99, so a chance of 30 is met by 0 to 29, or 30 in 100. The draw comes after
  // all the checks, so aircraft that cannot smoke use up no random number.
  const std::int32_t d = world.scenario_rng.next_range_i32_inclusive(0, 99);
  if (d < chance) services.admit_death_anim(world, inputs, anim, sound_place(*e));
}

// Ends a flyer's fall: the height is set to 0 first, so that the death weapon and the impact sound
// start from there.
util::Result<void> fly_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool overlay_registry,
                                    CrashServices& services) {
  if (stored(world, id) == nullptr) return {};
  world.substrate.aircraft_tracker_remove(id);
  GameEntity* w = world.substrate.store.get_mut(id);
  w->position.set_height(false, 0, world.resolved_terrain_grid(), nullptr);

  services.queue_death_weapon_detonation(world, inputs, id, overlay_registry);
  CRASH_TRY(world_reads::apply_follow_ups(world, inputs));

  // If the detonation has already removed the object, there is no sound and no second removal.
  if (const GameEntity* e = stored(world, id)) {
    bool water = false;
    if (const auto* terrain = world.resolved_terrain_grid()) {
      const auto index = terrain->native_fixed_cell_index(static_cast<std::int16_t>(e->position.rx),
                                                          static_cast<std::int16_t>(e->position.ry));
      // A cell that is not on the terrain has no index and counts as land, as does a world without
      // terrain.
      water = index && terrain->cells[*index].land_type == kWaterLandType;
    }
    const auto* type = world_reads::object_type_of(world, inputs.rules, *e);
    const std::optional<std::string>* own = nullptr;
    if (type != nullptr) own = water ? &type->behaviour.impact_water_sound : &type->behaviour.impact_land_sound;
    const auto& general = water ? inputs.rules.general.impact_water_sound : inputs.rules.general.impact_land_sound;
    // The type's own sound for this surface wins, then the general one for the same surface; with
    // neither, the impact is silent.
    const std::optional<std::string>& sound = own != nullptr && *own ? *own : general;
    if (sound) world.sound_events.emit(positioned_sound(*e, *sound));
    CRASH_TRY(services.uninit_with_context(world, inputs, id));
  }
  return {};
}

// The result is what falling_damage reported, and false on the paths that do not call it. An
// aircraft with no active swap takes no damage and is not removed here.
util::Result<bool> jumpjet_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool overlay_registry,
                                        CrashServices& services) {
  const GameEntity* e = stored(world, id);
  if (e == nullptr) return false;
  // These facts are copied out now because the calls below may remove the object and leave e
  // dangling.
  const EntityCategory category = e->category;
  const bool swap_active = e->lift->swap_active;
  const auto* type = world_reads::object_type_of(world, inputs.rules, *e);
  const bool crashable = type != nullptr && type->movement.crashable;
  const bool balloon_hover = type != nullptr && type->movement.balloon_hover;
  world.substrate.aircraft_tracker_remove(id);

  // A reference the rules lack gives an empty name, which is passed on to falling_damage as it is.
  const auto warhead = [&](std::string_view key) {
    const auto* name = inputs.rules.type_references.pointer(key);
    return name != nullptr ? *name : std::optional<std::string>{};
  };
  bool hit = false;
  if (category == EntityCategory::Aircraft) {
    if (swap_active) {
      auto fell = services.falling_damage(world, inputs, id, warhead("C4Warhead"));
      if (!fell) return std::unexpected(std::move(fell.error()));
      hit = *fell;
    }
  } else if (crashable) {
    world.substrate.store.get_mut(id)->position.set_height(false, 0, world.resolved_terrain_grid(), nullptr);
    // One of two endings is used, never both: the queued death weapon, which needs its follow-ups
    // applied, or the unit's death explosion.
    if (balloon_hover || inputs.rules.npatch_plays) {
      services.queue_death_weapon_detonation(world, inputs, id, overlay_registry);
      CRASH_TRY(world_reads::apply_follow_ups(world, inputs));
    } else {
      CRASH_TRY(services.unit_death_explosion(world, inputs, id));
    }
    if (stored(world, id) != nullptr) CRASH_TRY(services.uninit_with_context(world, inputs, id));
  } else if (swap_active) {
    auto fell = services.falling_damage(world, inputs, id, warhead("CrushWarhead"));
    if (!fell) return std::unexpected(std::move(fell.error()));
    hit = *fell;
  }

  // The object may be gone by now; if it survived, its record of who manipulated or warped it is
  // cleared.
  if (GameEntity* now = world.substrate.store.get_mut(id)) {
    now->seldom->drop_credit.manipulated_by.reset();
    now->seldom->drop_credit.warped_by_house.reset();
  }
  return hit;
}

// Acts only when crashing differs from the value seen last, so each start or end of a crash is
// handled once.
void crash_edge_sounds(Simulation& world, const FrameInputs& inputs, std::uint64_t id, CrashServices& services) {
  const GameEntity* e = stored(world, id);
  if (e == nullptr || e->crash.crashing == e->crash.seen) return;
  if (e->crash.crashing) {
    // The old tied sound is ended before the crashing sound is tied to the object; in the reverse
    // order this call would end the new one.
    services.end_tied_sound(world, id);
    e = stored(world, id);
    if (e == nullptr) return;
    // The drop credit's flag of an object dropped by a holder.
    const bool suppressed = inputs.rules.npatch_plays && e->seldom->drop_credit.being_manipulated;
    const auto* type = world_reads::object_type_of(world, inputs.rules, *e);
    if (type != nullptr && !suppressed) {
      // The voice is heard only for a human player's object, while the crashing sound below plays
      // for any owner.
      if (type->behaviour.voice_crashing && services.house_is_human_player(world, e->owner)) {
        world.sound_events.emit(positioned_sound(*e, *type->behaviour.voice_crashing));
      }
      if (type->behaviour.crashing_sound) {
        services.emit_tied_sound(world, id, rules::sound_ini::SoundReference::by_name(*type->behaviour.crashing_sound),
                                 sound_place(*e));
      }
    }
  } else if (world.substrate.store.move_sound(id) != std::optional<bool>(true)) {
    // Reached when move_sound gives false or nothing; when it gives true, the tied sound is left
    // to play on.
    services.end_tied_sound(world, id);
  }
  // Updated even if the sounds were suppressed or the type has none, so they are not tried again
  // next time.
  if (GameEntity* w = world.substrate.store.get_mut(id)) w->crash.seen = w->crash.crashing;
}

#undef CRASH_TRY

}  // namespace sim::world::crash
