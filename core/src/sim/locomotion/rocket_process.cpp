// The rocket's state machine, aim, speed, move and detonation.

#include "sim/locomotion/rocket_process.h"

#include <array>

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/air_movement.h"
#include "util/direction_tables/native_angle.h"
#include "util/lepton.h"
#include "util/native_coord.h"
#include "util/native_trig.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace sim::locomotion::rocket_process {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;
using M = MaskedX87Chop53;

// Flies a rocket from launch to detonation. move_to arms it once with target, pitch and first
// timer; process then runs once a frame, letting the current mission state set speed and pitch
// before a shared tail spawns the trail and moves the rocket along its nose. State 1 leads to 2,
// or to 6 for a cruise missile, then to 3, 4 and, without the lazy curve, 5. World effects go
// through RocketHost, and detonate ends with uninit, so process returns at once after it.
// Arithmetic uses chopping x87 helpers, and their rounding is part of the result.
constexpr std::uint64_t kHalfPi = 0x3FF921FB54442D18ull;
constexpr std::uint32_t kIndexStepsPerRadian = 0x4522F983;
constexpr std::int32_t kTakeoffTrailFrames = 24;

MaskedX87Value half_pi() { return M::load_f64(kHalfPi); }
MaskedX87Value f32(NativeF32Bits bits) { return M::load_f32(bits.bits()); }
MaskedX87Value i32(std::int32_t v) { return M::load_i32(v); }
// Narrowing to a single chops toward zero. Pitches pass through here whenever they are stored, so
// a value meant to equal a stored pitch must be narrowed the same way.
NativeF32Bits single(const MaskedX87Value& v) { return NativeF32Bits::from_bits(M::store_f32_masked_chop(v)); }
MaskedX87Value table(NativeF32Bits entry) { return MaskedX87Value::from(util::retail_trig::table_value(entry)); }

const GameEntity& owner_of(const RocketHost& host) {
  const GameEntity* owner = host.owner();
  // The reference holds just until uninit, so nothing may use the owner after detonate.
  if (owner == nullptr) util::invariant_failed("Rocket Process owner exists until its UnInit returns");
  return *owner;
}

std::int32_t owner_z(const GameEntity& owner) {
  if (owner.position.exact_z_leptons) return *owner.position.exact_z_leptons;
  // The level byte is read as signed: 255 means one level below zero, not 255 levels up.
  return std::int32_t{static_cast<std::int8_t>(owner.position.z)} * movement::ground_pose::kLevelLeptons;
}

// The sine-table index of a pitch.
std::int32_t nose_index(NativeF32Bits pitch) {
  return M::ftol_i32_low_masked(M::mul(f32(pitch), M::load_f32(kIndexStepsPerRadian)));
}

bool mission_run_out(const RocketRuntime& rocket, std::int32_t now) {
  // A rate of 0 means no timing and counts as run out, so a stage given 0 frames ends at its first
  // check. It also keeps the tilt's division by the rate away from zero.
  return rocket.mission_timer_rate == 0 || rocket.mission_timer.has_run_out(now);
}

void start_mission(RocketRuntime& rocket, std::int32_t now, std::int32_t frames) {
  // Timer and rate must be set together, because the tilt works out its progress from the time
  // left and the full duration.
  rocket.mission_timer = timer::CdTimer::started(now, frames);
  rocket.mission_timer_rate = frames;
}

void spawn(RocketHost& host, const std::optional<std::string>& name) {
  if (name) host.anim(*name, host.location(), 2, -10);
}

bool untracked(const GameEntity& owner) {
  // Cell 0,0 stands for not tracked, as does a missing foot_air. Callers test this before adding
  // the rocket to the tracker, so it is not added twice.
  return !owner.foot_air || owner.foot_air->air_tracker_cell == game_entity::foot_air::AirCell{0, 0};
}

std::int32_t horizontal_distance(const WorldCoord& a, const components::DriveCoord& b) {
  // The differences are taken unsigned so that far apart coordinates wrap instead of overflowing.
  // Height is left out.
  return util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{
      static_cast<std::int32_t>(static_cast<std::uint32_t>(a.x) - static_cast<std::uint32_t>(b.x)),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(a.y) - static_cast<std::uint32_t>(b.y))});
}

WorldCoord as_world(const components::DriveCoord& c) { return {c.x, c.y, c.z}; }

bool finite_less(const MaskedX87Value& a, const MaskedX87Value& b) {
  // An unordered result is not Less, so a NaN on either side gives false.
  return M::compare(a, b) == MaskedX87Ordering::Less;
}

}  // namespace

RocketTypeExt rocket_type_ext(const rules::object_type::ObjectType* type, const rules::ruleset::RuleSet* rules) {
  // An empty result means no named weapon and no animation names, so detonate falls back on the
  // spawn parameters and spawn does nothing.
  if (rules == nullptr || !rules->onyx_plays || type == nullptr) return {};
  const auto& missile = type->techno_combat().missile;
  if (!missile || !missile->custom) return {};
  return RocketTypeExt{.weapon = missile->weapons[0],
                       .elite_weapon = missile->weapons[1],
                       .takeoff_anim = missile->takeoff_anim,
                       .trailer_anim = missile->trailer_anim,
                       .trailer_separation = missile->trailer_separation};
}

void move_to(RocketRuntime& rocket, const MissileSpawnParams& params, const components::DriveCoord& coordinate,
             std::int32_t now) {
  // A destination of all zeros marks a rocket not yet armed. Once it has a target, later calls
  // change nothing, so a flying rocket cannot be redirected from here.
  if (rocket.destination.x != 0 || rocket.destination.y != 0 || rocket.destination.z != 0) return;
  // Without a pause the rocket starts in the tilt. A pause of 30 and a tilt of 60 give state 1 for
  // 30 frames; a pause of 0 gives state 2 with 60.
  start_mission(rocket, now, params.pause_frames != 0 ? params.pause_frames : params.tilt_frames);
  rocket.mission_state = params.pause_frames != 0 ? 1 : 2;
  // Pitch parameters are fractions of a quarter turn: 1 points straight up and 0.5 gives 45
  // degrees.
  rocket.current_pitch = single(M::mul(f32(params.pitch_initial), half_pi()));
  rocket.destination = coordinate;
}

void accelerate(RocketRuntime& rocket, NativeF32Bits acceleration, const RocketHost& host) {
  const MaskedX87Value speed = M::add(M::load_f64(rocket.current_speed.bits()), f32(acceleration));
  rocket.current_speed = NativeF64Bits::from_bits(M::store_f64_masked_chop(speed));
  const MaskedX87Value cap = i32(host.type_speed());
  // The cap is compared with the speed as stored, after rounding. Speed 38 plus 4 under a cap of
  // 40 becomes 42 and is then set to 40.
  if (finite_less(cap, M::load_f64(rocket.current_speed.bits()))) {
    rocket.current_speed = NativeF64Bits::from_bits(M::store_f64_masked_chop(cap));
  }
}

WorldCoord along_nose(NativeF32Bits pitch, const RocketHost& host, std::int32_t distance) {
  const GameEntity& owner = owner_of(host);
  const WorldCoord from = host.location();
  const std::int32_t i = nose_index(pitch);
  const auto& trig = util::retail_trig::TrigTable::embedded();
  // The distance is split by the pitch: the cosine part goes along the body facing, the sine part
  // into height. A level nose puts it all into x and y, a vertical one all into z.
  const std::int32_t step = M::ftol_i32_low_masked(M::mul(table(trig.cos(i)), i32(distance)));
  const auto xy = util::native_trig::facing_step_world_xy({from.x, from.y}, owner.body_facing.current, step);
  // The owner's height is added before the chop, so the sum is rounded once: 100 plus -0.5 gives
  // 99, where chopping the product first would give 100.
  const std::int32_t z = M::ftol_i32_low_masked(M::add(M::mul(table(trig.sin(i)), i32(distance)), i32(owner_z(owner))));
  return {xy[0], xy[1], z};
}

// A root that does not fit a single stops with the first sentence, a root
// the unit cannot load with the second, a division with no result with the
// third.
X87Value target_angle(const WorldCoord& from, const WorldCoord& to, bool extended_map) {
  const std::int64_t squared =
      util::native_coord::squared_xy_leptons_for_map({from.x, from.y}, {to.x, to.y}, extended_map);
  X87Value square = X87Value::zero();
  if (squared != 0) {
    // The magnitude is negated as unsigned, which stays defined even for the lowest 64-bit value;
    // the sign is passed on separately.
    const std::uint64_t magnitude =
        squared < 0 ? 0 - static_cast<std::uint64_t>(squared) : static_cast<std::uint64_t>(squared);
    square = util::native_x87::detail::normalize_u64(magnitude, squared < 0);
  }
  const auto root = util::native_x87::sqrt_approx_f32(square);
  if (!root) util::invariant_failed("a finite int32 has a finite root");
  const auto distance = X87Chop53::load_f32(*root);
  if (!distance) util::invariant_failed("Sqrt_Approx returns a finite value");
  // With no horizontal distance there is no slope to divide out, so the answer is straight down
  // whatever the heights are.
  if (X87Chop53::compare(*distance, X87Value::zero()) != std::strong_ordering::greater) {
    return X87Chop53::neg(*X87Chop53::load_f64(kHalfPi));
  }
  // Callers pass the destination as from and the rocket as to, so a rocket above its target gets a
  // negative angle. A target at height 0 with the rocket 300 up and 300 away has slope -1, a dive
  // of 45 degrees.
  const X87Value rise = X87Chop53::sub(X87Chop53::load_i32(from.z), X87Chop53::load_i32(to.z));
  const auto slope = X87Chop53::div(rise, *distance);
  if (!slope) util::invariant_failed("the distance is positive");
  return util::direction_tables::native_angle::native_atan_from_table(*slope);
}

bool predicted_impact(RocketRuntime& rocket, const MissileSpawnParams& params, const RocketTypeExt& ext,
                      RocketHost& host) {
  const GameEntity& owner = owner_of(host);
  const auto& trig = util::retail_trig::TrigTable::embedded();
  // The test uses the nose, not the owner's centre: at height 120 with a body of 60 pitched 30
  // degrees down, the nose is at about 90, and a destination at 104 counts as hit.
  const std::int32_t nose_z = M::ftol_i32_low_masked(
      M::add(M::mul(table(trig.sin(nose_index(rocket.current_pitch))), i32(params.body_length)), i32(owner_z(owner))));
  bool hit = rocket.destination.z >= nose_z;
  if (!hit) {
    const StructuralBridge bridge = host.structural_bridge_floor_and_deck();
    // A target on the floor under a bridge is hit as soon as the nose is down to the deck. With
    // floor and destination at 0, deck at 416 and nose at 400, the rocket explodes although the
    // floor is far below.
    const bool under_deck = bridge.present && bridge.floor == rocket.destination.z && bridge.deck >= nose_z;
    hit = under_deck || air_movement::current_fly_height(owner, host.query()) <= 0;
  }
  // True means the owner has already been detonated and uninitialised, so the caller must return
  // without touching it.
  if (hit) detonate(rocket.current_pitch, rocket.spawner_is_elite, params, ext, host);
  return hit;
}

void detonate(NativeF32Bits pitch, bool elite, const MissileSpawnParams& params, const RocketTypeExt& ext,
              RocketHost& host) {
  // Tracking ends and the point is worked out while the owner still exists; uninit has to stay
  // last.
  if (host.owner() != nullptr) host.leave_air_tracking();
  const WorldCoord point = along_nose(pitch, host, params.body_length);
  // A named weapon replaces the damage and warhead of the parameters altogether. An elite rocket
  // without an elite weapon uses the elite parameters, not the ordinary weapon.
  const std::optional<std::string>& weapon = elite ? ext.elite_weapon : ext.weapon;
  if (weapon) {
    host.weapon_detonation(*weapon, point);
  } else {
    const std::int32_t damage = params.damage_for(elite);
    const std::string_view warhead = params.warhead_for(elite);
    host.explosion(damage, warhead, point);
    host.combat_light(damage, warhead, point);
    host.area_damage(point, damage, warhead);
  }
  host.uninit();
}

void process(RocketRuntime& rocket, const MissileSpawnParams& params, bool is_cruise_missile, const RocketTypeExt& ext,
             RocketHost& host) {
  const std::int32_t now = host.frame();
  const MaskedX87Value initial = M::mul(f32(params.pitch_initial), half_pi());
  const MaskedX87Value final_pitch = M::mul(f32(params.pitch_final), half_pi());

  switch (rocket.mission_state) {
    case 1:
      // Zero speed makes the shared tail return before the move, which holds the rocket on its
      // launcher.
      rocket.current_speed = NativeF64Bits::from_bits(0);
      // The elite flag is refreshed through states 1, 2 and 6 and then kept, so what happens to
      // the spawner in flight no longer alters the warhead.
      rocket.spawner_is_elite = host.spawn_owner_is_elite();
      if (is_cruise_missile) {
        if (rocket.trailer_timer.has_run_out(now)) {
          spawn(host, ext.takeoff_anim);
          rocket.trailer_timer = timer::CdTimer::started(now, kTakeoffTrailFrames);
        }
        // Clearing the latch makes this resubmission happen once and lets state 3 do its own
        // later. The foot mark comes off before the display change and goes back on after it.
        if (rocket.resubmit_latch) {
          host.remove_foot_mark();
          rocket.resubmit_latch = false;
          host.submit_display();
          host.mark(true);
        }
        // A cruise missile skips the gradual tilt: the tilt frames become the length of its
        // vertical rise, and its pitch stays at the initial value meanwhile.
        if (mission_run_out(rocket, now)) {
          start_mission(rocket, now, params.tilt_frames);
          rocket.mission_state = 6;
        }
      } else {
        // With the latch set here, state 3 skips its display resubmission. A rocket that had no
        // pause arrives there with it unset and is resubmitted.
        rocket.resubmit_latch = true;
        if (mission_run_out(rocket, now)) {
          start_mission(rocket, now, params.tilt_frames);
          rocket.mission_state = 2;
        }
      }
      break;
    case 2:
      rocket.current_speed = NativeF64Bits::from_bits(0);
      rocket.spawner_is_elite = host.spawn_owner_is_elite();
      if (!mission_run_out(rocket, now)) {
        const std::int32_t rate = rocket.mission_timer_rate;
        const std::int32_t left = rocket.mission_timer.time_left(now);
        // Progress runs from 0 to 1. With a rate of 60 and 45 frames left it is 0.25, so a tilt
        // from 0 to 1 stands at 22.5 degrees.
        const MaskedX87Value t = M::div(M::sub(i32(rate), i32(left)), i32(rate));
        rocket.current_pitch = single(M::add(initial, M::mul(M::sub(final_pitch, initial), t)));
      } else {
        // The final pitch is stored outright instead of through the blend, so draw_key_bits can
        // match it exactly.
        rocket.current_pitch = single(final_pitch);
        rocket.mission_state = 3;
        if (untracked(owner_of(host))) host.aircraft_tracker_add();
        spawn(host, ext.takeoff_anim);
        host.aux_sound();
      }
      break;
    case 3: {
      if (!rocket.resubmit_latch) {
        host.remove_foot_mark();
        rocket.resubmit_latch = true;
        host.submit_display();
        host.mark(true);
      }
      accelerate(rocket, params.acceleration, host);
      const GameEntity& owner = owner_of(host);
      if (air_movement::current_fly_height(owner, host.query()) >= params.altitude) {
        rocket.mission_state = 4;
        // Measured once on reaching the cruise altitude; the lazy curve in state 4 uses it as the
        // full length of the flight.
        rocket.cruise_start_distance = horizontal_distance(host.location(), rocket.destination);
      }
      break;
    }
    case 4: {
      // A rocket already at the ground explodes before it gains speed or turns, and the return
      // keeps the tail away from the removed owner.
      if (air_movement::current_fly_height(owner_of(host), host.query()) < 1) {
        detonate(rocket.current_pitch, rocket.spawner_is_elite, params, ext, host);
        return;
      }
      accelerate(rocket, params.acceleration, host);
      // The nonzero test protects the division below. On this branch the state stays 4 until
      // impact, with no separate dive.
      if (params.lazy_curve && rocket.cruise_start_distance != 0) {
        if (predicted_impact(rocket, params, ext, host)) return;
        const WorldCoord at = host.location();
        // The share of the flight still ahead, 1 at the start of the cruise and 0 over the target.
        const MaskedX87Value r =
            M::div(i32(horizontal_distance(at, rocket.destination)), i32(rocket.cruise_start_distance));
        const MaskedX87Value angle =
            MaskedX87Value::from(target_angle(as_world(rocket.destination), at, host.extended_map()));
        const MaskedX87Value curve = M::mul(M::mul(f32(params.pitch_final), r), half_pi());
        // Blends the final launch pitch into the direct angle to the target. With a share of 0.25,
        // a final pitch of 1 and a target angle of -40 degrees, the result is 22.5 - 30, or -7.5
        // degrees.
        rocket.current_pitch = single(M::add(curve, M::mul(angle, M::sub(M::load_i32(1), r))));
      } else {
        const MaskedX87Value pitch = f32(rocket.current_pitch);
        if (M::compare(pitch, i32(0)) == MaskedX87Ordering::Greater) {
          const MaskedX87Value lowered = M::sub(pitch, f32(params.turn_rate));
          // Levels the nose by one turn step a frame and stops at zero: 0.05 less 0.08 is stored
          // as 0, not as a dive.
          rocket.current_pitch = finite_less(lowered, i32(0)) ? NativeF32Bits::from_bits(0) : single(lowered);
        }
        const WorldCoord at = host.location();
        const std::int32_t drop = static_cast<std::int32_t>(static_cast<std::uint32_t>(owner_z(owner_of(host))) -
                                                            static_cast<std::uint32_t>(rocket.destination.z));
        const std::int32_t reach = util::native_x87::sqrt_approx_length(
            std::array<std::int32_t, 3>{0,
                                        static_cast<std::int32_t>(static_cast<std::uint32_t>(at.y) -
                                                                  static_cast<std::uint32_t>(rocket.destination.y)),
                                        static_cast<std::int32_t>(static_cast<std::uint32_t>(at.x) -
                                                                  static_cast<std::uint32_t>(rocket.destination.x))});
        // The dive begins once the rocket is at least as high above the target as it is far from
        // it, a line of 45 degrees or steeper. Being 1500 up and 1400 away starts it.
        if (drop >= reach) rocket.mission_state = 5;
      }
      const WorldCoord at = host.location();
      // The heading follows the target through state 4 alone. State 5 does not set it again, so
      // the dive keeps the last heading.
      host.set_facing(static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_between(
          {at.x, at.y}, {rocket.destination.x, rocket.destination.y})));
      break;
    }
    case 5: {
      // The dive does not accelerate, so the speed from state 4 is kept. Impact is tested with the
      // pitch of the last move, before this frame's turn.
      if (predicted_impact(rocket, params, ext, host)) return;
      const MaskedX87Value angle =
          MaskedX87Value::from(target_angle(as_world(rocket.destination), host.location(), host.extended_map()));
      const MaskedX87Value pitch = f32(rocket.current_pitch);
      const MaskedX87Value d = M::sub(angle, pitch);
      const MaskedX87Value turn = f32(params.turn_rate);
      const bool up = M::compare(d, i32(0)) != MaskedX87Ordering::Less;
      const MaskedX87Value size = up ? d : M::neg(d);
      // The nose turns by at most one turn step. From 0 toward -0.785 with a step of 0.1 it goes
      // to -0.1; a smaller gap is closed in full.
      if (M::compare(size, turn) == MaskedX87Ordering::Greater) {
        rocket.current_pitch = single(up ? M::add(pitch, turn) : M::sub(pitch, turn));
      } else {
        rocket.current_pitch = single(M::add(pitch, d));
      }
      break;
    }
    case 6: {
      rocket.spawner_is_elite = host.spawn_owner_is_elite();
      if (rocket.trailer_timer.has_run_out(now)) {
        spawn(host, ext.takeoff_anim);
        rocket.trailer_timer = timer::CdTimer::started(now, kTakeoffTrailFrames);
      }
      const GameEntity& owner = owner_of(host);
      if (!mission_run_out(rocket, now)) {
        // The rise is made here, straight up by the raise rate, because the speed is still zero
        // from state 1 and the tail will not move the rocket. Outside the playfield it holds its
        // height while the timer runs on.
        if (host.playfield_contains(owner.position.rx, owner.position.ry)) {
          const WorldCoord at = host.location();
          host.set_location_marked({at.x, at.y,
                                    static_cast<std::int32_t>(static_cast<std::uint32_t>(owner_z(owner)) +
                                                              static_cast<std::uint32_t>(params.raise_rate))});
        }
      } else {
        rocket.current_pitch = single(final_pitch);
        if (untracked(owner)) {
          host.aux_sound();
          host.aircraft_tracker_add();
        }
        // A zero duration ends the take-off trail at once, so the tail of this same call can spawn
        // the first flight trail.
        rocket.trailer_timer = timer::CdTimer::started(now, 0);
        rocket.mission_state = 3;
      }
      break;
    }
    default:
      break;
  }

  // Tested after the switch, so a state entered in this call already counts. The timer restarts
  // even when no trailer animation is named.
  if (rocket.mission_state >= 3 && rocket.mission_state <= 5 && rocket.trailer_timer.has_run_out(now)) {
    spawn(host, ext.trailer_anim);
    rocket.trailer_timer = timer::CdTimer::started(now, ext.trailer_separation);
  }

  const MaskedX87Value speed = M::load_f64(rocket.current_speed.bits());
  // A rocket without speed is done here; the tracking and health tests below are for a moving one.
  if (M::compare(speed, i32(0)) != MaskedX87Ordering::Greater) return;
  const WorldCoord next = along_nose(rocket.current_pitch, host, M::ftol_i32_low_masked(speed));
  // A step that would leave the playfield is dropped and the rocket stays where it is, but the
  // tests below still run. The chop above moves whole leptons: speed 38.7 goes 38.
  if (host.playfield_contains(util::lepton::lepton_to_cell(next.x), util::lepton::lepton_to_cell(next.y))) {
    host.set_location_marked(next);
  }
  const GameEntity& owner = owner_of(host);
  const game_entity::foot_air::AirCell cell{static_cast<std::int16_t>(owner.position.rx),
                                            static_cast<std::int16_t>(owner.position.ry)};
  const auto tracked = owner.foot_air ? owner.foot_air->air_tracker_cell : game_entity::foot_air::AirCell{0, 0};
  // The tracker is told just when the cell after the move differs from the recorded one and the
  // owner is alive.
  if (cell != tracked && owner.lifecycle.object_alive) host.aircraft_tracker_update_cell();
  // A rocket shot down in flight detonates where it is, with its usual warhead. This stays last
  // because the owner is gone afterwards.
  if (owner.health.current < 1) detonate(rocket.current_pitch, rocket.spawner_is_elite, params, ext, host);
}

// An unordered comparison counts as equal.
std::optional<std::int32_t> draw_key_bits(const RocketRuntime& rocket, const MissileSpawnParams& params) {
  const MaskedX87Value pitch = f32(rocket.current_pitch);
  auto equal = [](const MaskedX87Value& a, const MaskedX87Value& b) {
    const auto order = M::compare(a, b);
    return order == MaskedX87Ordering::Equal || order == MaskedX87Ordering::Unordered;
  };
  // Zero is tested first, so a rocket whose initial pitch is 0 gets key 0 and not 32. A NaN pitch
  // ends here too.
  if (equal(pitch, i32(0))) return 0;
  if (equal(pitch, M::mul(f32(params.pitch_initial), half_pi()))) return 32;
  // The product is narrowed to a single as it was when states 2 and 6 stored it; the wider value
  // might not compare equal.
  if (equal(pitch, f32(single(M::mul(f32(params.pitch_final), half_pi()))))) return 64;
  return std::nullopt;
}

}  // namespace sim::locomotion::rocket_process
