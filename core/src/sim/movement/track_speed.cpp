// Drive-track speed: the ramp, the leptons of the frame, the braking
// distance and the fresh target fraction.

#include "sim/movement/track_speed.h"

#include <array>
#include <cmath>
#include <compare>
#include <variant>

#include "rules/object_type.h"
#include "sim/entity_store/mover_facts.h"
#include "sim/ext_modules/modifiers.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/drive_locomotion.h"
#include "util/fixed_math.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::movement::track_speed {
namespace {

using locomotion::drive_locomotion::BrakingContext;
using locomotion::drive_locomotion::SpeedInputs;
using rules::locomotor_type::LocomotorKind;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// A pattern that load_f64 cannot take ends in invariant_failed with `what` as its message, so
// callers sort out special values first where they can occur, as damaged_for_speed does through
// classify.
X87Value load(NativeF64Bits bits, std::string_view what) {
  const auto v = X87Chop53::load_f64(bits.bits());
  if (!v) util::invariant_failed(what);
  return *v;
}

enum class Class : std::uint8_t { Finite, PlusInf, MinusInf, NaN };

// An exponent field of all ones marks the non-finite values; a nonzero fraction then means NaN
// whatever the sign, which is why the sign is tested last.
Class classify(NativeF64Bits v) {
  using namespace util::native_x87;
  if ((v.bits() & kF64ExponentMask) != kF64ExponentMask) return Class::Finite;
  if ((v.bits() & kF64FractionMask) != 0) return Class::NaN;
  return (v.bits() & kF64Sign) != 0 ? Class::MinusInf : Class::PlusInf;
}

bool is_unit(const GameEntity& e) { return e.category == game_entity::EntityCategory::Unit; }

// Lets the ramp ask for the braking distance only if it needs it. The object holds references,
// including one to the caller's local destination, so it must not outlive the call it is built
// for. The member has the same name as the free function, hence the qualified call.
class Braking final : public BrakingContext {
 public:
  Braking(const GameEntity& entity, const std::optional<DriveCoord>& destination, const TrackSpeedHost& host)
      : entity_(entity), destination_(destination), host_(host) {}
  std::int32_t braking_distance() const override { return track_speed::braking_distance(entity_, destination_, host_); }

 private:
  const GameEntity& entity_;
  const std::optional<DriveCoord>& destination_;
  const TrackSpeedHost& host_;
};

std::optional<DriveCoord> runtime_destination(const GameEntity& e, bool ship) {
  if (!e.locomotor) return std::nullopt;
  // The lookup can be empty at two levels, with no runtime or with a runtime that has no
  // destination; both are flattened to none.
  return e.locomotor->track_destination(ship).value_or(std::nullopt);
}

}  // namespace

std::expected<ModuleSpeedFactor, util::Error> ModuleSpeedFactor::from_double(double factor) {
  if (auto checked = ext_modules::modifiers::check_speed_factor(factor); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return ModuleSpeedFactor(factor);
}

std::int32_t apply_module_factor(double factor, std::int32_t speed) {
  // The cast is defined only when the truncated value fits, so the limits lie one past each end:
  // -2147483648.9 still cuts to INT32_MIN, and 2147483647.9 to INT32_MAX. In range, 1.5 x 7 = 10.5
  // gives 10.
  const double scaled = factor * static_cast<double>(speed);
  // Both bounds are exact doubles; NaN fails both comparisons.
  if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) return INT32_MIN;
  return static_cast<std::int32_t>(scaled);
}

std::optional<TrackSpeedStep> advance_pure(const GameEntity& entity, const MoverFacts& facts,
                                           const rules::object_type::ObjectType* type, const TrackSpeedHost& host) {
  if (!entity.locomotor) return std::nullopt;
  const LocomotorKind kind = entity.locomotor->kind;
  if (kind != LocomotorKind::Drive && kind != LocomotorKind::Ship) return std::nullopt;
  const bool ship = kind == LocomotorKind::Ship;
  // Both values come from one selection of the runtime.
  std::int32_t turn_index = -1;
  // Stays empty when no runtime is selected. The step is still made then, but without a ramp, a
  // new target or a follower, and the speed comes from the fraction already applied.
  std::optional<NativeF64Bits> target;
  if (const auto selected = entity.locomotor->selected_track_runtime(ship)) {
    std::visit(
        [&](const auto* s) {
          turn_index = static_cast<std::int32_t>(s->track.turn_index);
          target = static_cast<NativeF64Bits>(s->target_speed_fraction);
        },
        *selected);
  }
  return advance_pure_with_track(entity, facts, type, host, ship, turn_index, target);
}

std::optional<TrackSpeedStep> advance_pure_with_track(const GameEntity& entity, const MoverFacts& facts,
                                                      const rules::object_type::ObjectType* type,
                                                      const TrackSpeedHost& host, bool ship, std::int32_t turn_index,
                                                      std::optional<NativeF64Bits> target) {
  if (!entity.locomotor) return std::nullopt;
  const std::int32_t base = host.adjusted_speed(entity);
  const std::optional<DriveCoord> destination = runtime_destination(entity, ship);
  const bool passive = is_unit(entity) && type != nullptr && type->movement.passive;

  SpeedInputs in;
  // Without a type the inputs keep their defaults, and the speed below still comes from the host's
  // adjusted speed.
  if (type != nullptr) {
    in.speed = util::fixed_math::du2_speed_to_leptons_per_frame(type->movement.speed);
    const auto& limpets = entity.seldom->limpets.attached;
    // Only a Unit on the Drive runtime is slowed by limpets. The factor acts after the conversion
    // to leptons per frame, and the product is cut to an integer, so 10 x 0.75 enters the ramp as
    // 7. This changes the ramp's input, not the adjusted speed that `base` holds.
    if (!ship && entity.foot_speed.limpeted && is_unit(entity) && limpets) {
      in.speed = X87Chop53::ftol_i32_low_masked(
          X87Chop53::mul(X87Chop53::load_i32(in.speed), load(limpets->speed_factor, "finite limpet speed factor")));
    }
    in.acceleration = type->movement.acceleration_factor;
    in.deceleration = type->movement.deacceleration_factor;
    in.braking_limit = type->movement.slowdown_distance;
  }
  in.turn_index = turn_index;
  in.on_track = facts.drive_accelerates;
  in.hold = passive;
  in.slow_ramp = entity.sinking.active;
  in.crush_slowdown = entity.foot_speed.crush_slowdown;

  TrackSpeedStep step;
  step.ship = ship;
  // Starts as the fraction the object already has and is replaced by the ramp's result, so the
  // leptons below use this frame's new fraction, not last frame's.
  NativeF64Bits fraction = NativeF64Bits::from_bits(entity.foot_speed.native_applied_fraction());
  if (target) {
    const Braking braking(entity, destination, host);
    const auto ramp = locomotion::drive_locomotion::track_speed_prefix(in, braking, *target, fraction);
    // When the ramp answers nothing, the old target is handed back unchanged and new_applied stays
    // empty, so apply_step leaves the applied fraction alone.
    step.new_target = ramp ? ramp->wanted : *target;
    if (ramp) {
      step.new_applied = ramp->fraction;
      fraction = ramp->fraction;
    }
    // A runtime without a track (-1) passes the track bound too.
    if (facts.drive_accelerates && turn_index <= 63 && !passive && is_unit(entity)) {
      step.follower = entity.seldom->unit_follower;
    }
  }

  // Everything below the upper 16 bits is dropped before the fraction is applied. A base of
  // 6553600 gives 436906 after the division and 6 after the shift; a fraction of 0.75 then makes
  // 4.5, cut to 4.
  std::int32_t factor_speed = (base / 15) >> 16;
  factor_speed = X87Chop53::ftol_i32_low_masked(
      X87Chop53::mul(X87Chop53::load_i32(factor_speed), load(fraction, "finite track speed fraction")));
  const auto factor = host.module_speed_factor(entity);
  // The module factor multiplies the already cut integer, so the order matters: with 4 from 4.5, a
  // factor of 2 gives 8, not 9. Without a factor, 1.0 leaves the speed as it is.
  step.speed = apply_module_factor(factor ? factor->value() : 1.0, factor_speed);
  return step;
}

// The only place where a step changes the entity, which keeps the computation above read-only. An
// empty step writes nothing and answers zero speed with no follower.
Advance apply_step(GameEntity& entity, const std::optional<TrackSpeedStep>& step) {
  if (!step) return {};
  if (step->new_target && entity.locomotor) {
    entity.locomotor->store_track_target_fraction_native(step->ship, *step->new_target);
  }
  if (step->new_applied) entity.foot_speed.set_speed_fraction_native_bits(step->new_applied->bits());
  return {step->speed, step->follower};
}

Advance advance(GameEntity& entity, const MoverFacts& facts, const rules::object_type::ObjectType* type,
                const TrackSpeedHost& host) {
  return apply_step(entity, advance_pure(entity, facts, type, host));
}

std::int32_t braking_distance(const GameEntity& entity, const std::optional<DriveCoord>& destination,
                              const TrackSpeedHost& host) {
  const WorldXy to = destination ? WorldXy{destination->x, destination->y} : WorldXy{};
  const bool bridge = host.cell_has_bridge(to);
  // The bridge answer picks the surface to ask for and also the fallback: with no height found, a
  // bridge cell counts as one deck rise and any other cell as 0.
  const std::int32_t ground = host.ground_surface_z(to, bridge).value_or(bridge ? ground_pose::kDeckRiseLeptons : 0);
  const WorldXy at = ground_pose::position_world_xy(entity.position);
  // Subtracts in unsigned arithmetic so that far-apart coordinates wrap instead of overflowing a
  // signed integer, which would be undefined.
  const auto wsub = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  };
  return util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 3>{wsub(host.world_z_leptons(entity), ground), wsub(at.y, to.y), wsub(at.x, to.x)});
}

std::uint32_t fresh_layer_word(bool on_bridge, const std::optional<LayerCell>& src, const std::optional<LayerCell>& dst,
                               const std::optional<std::int32_t>& deck_level) {
  const std::uint32_t word = on_bridge ? 1u : 0u;
  constexpr std::uint32_t kBridgeBit = 256;
  const std::uint32_t if_on_bridge = on_bridge ? kBridgeBit : 0u;
  // With either cell missing there is nothing to compare, so the object's own state decides: 257
  // on a bridge, 0 off it.
  if (!src || !dst) return word | if_on_bridge;
  // Moving from open ground onto a deck at the same level counts as entering the bridge. For an
  // object off the bridge, a source at level 4 without a bridge and a deck level of 4 give 256; a
  // source at level 3 gives 0. An object already on the bridge gets 257 either way.
  if (dst->has_bridge && deck_level) {
    return word | (on_bridge || (*deck_level == src->level && !src->has_bridge) ? kBridgeBit : 0u);
  }
  // The destination lies exactly four levels lower. A bridge there, reached here only without a
  // deck level, sets the bridge bit even for an object off the bridge. With no bridge there, a
  // bridged source drops the bit, so an object on the bridge gets 1.
  if (dst->level == src->level - 4) {
    if (dst->has_bridge) return word | kBridgeBit;
    return src->has_bridge ? word : word | if_on_bridge;
  }
  // Leaving a bridge cell for one without a bridge: bit 1 still tells where the object is now, but
  // the destination is not on the deck.
  if (src->has_bridge && !dst->has_bridge) return word;
  return word | if_on_bridge;
}

bool damaged_for_speed(std::int32_t health, std::int32_t strength, NativeF64Bits ratio) {
  // The quotient's class: a zero strength gives an infinity or NaN.
  Class q = Class::Finite;
  // Zero strength is classed by the sign of the health here, so the division further down runs
  // only with a nonzero strength.
  if (strength == 0) q = health > 0 ? Class::PlusInf : (health < 0 ? Class::MinusInf : Class::NaN);
  const Class r = classify(ratio);
  bool greater = false;
  // NaN compares as not greater, and the final negation turns that into damaged.
  if (q == Class::NaN || r == Class::NaN) {
    greater = false;
  } else if (q == Class::PlusInf) {
    greater = r != Class::PlusInf;
  } else if (q == Class::MinusInf) {
    greater = false;
  } else if (r != Class::Finite) {
    // A finite quotient exceeds a non-finite ratio only when that ratio is minus infinity.
    greater = r == Class::MinusInf;
  } else {
    // Equality counts as damaged: health 50 of 100 against a ratio of 0.5 is damaged, 51 of 100 is
    // not.
    const auto quotient = X87Chop53::div(X87Chop53::load_i32(health), X87Chop53::load_i32(strength));
    greater = X87Chop53::compare(*quotient, load(ratio, "finite speed-damage ratio")) == std::strong_ordering::greater;
  }
  return !greater;
}

std::optional<NativeF64Bits> fresh_track_target_pure(const GameEntity& entity, std::int32_t strength,
                                                     const FreshTrackHost& host, std::uint16_t cx, std::uint16_t cy,
                                                     bool land_multiplier) {
  if (!entity.locomotor) return std::nullopt;
  const bool damaged = damaged_for_speed(entity.health.current, strength, host.speed_damage_ratio());
  const SpeedType speed_type = entity.locomotor->speed_type;
  std::optional<NativeF64Bits> multiplier;
  if (land_multiplier) {
    // A speed type without a multiplier falls back to one, whereas a caller that did not ask for
    // the land multiplier passes none. The host therefore sees two different cases.
    multiplier = host.land_type_multiplier(speed_type).value_or(NativeF64Bits::from_bits(components::kF64One));
  }
  const bool on_bridge = entity.on_bridge.value;
  const auto src = host.layer_cell(entity.position.rx, entity.position.ry);
  const auto dst = host.layer_cell(cx, cy);
  // The deck level is looked up only when both cells exist and the destination has a bridge, the
  // one case in which fresh_layer_word uses it.
  const auto deck = src && dst && dst->has_bridge ? host.corrected_deck_level(cx, cy) : std::nullopt;
  const std::uint32_t layer = fresh_layer_word(on_bridge, src, dst, deck);
  const WorldXy at = ground_pose::position_world_xy(entity.position);
  return host.fresh_fraction(speed_type, at.x, at.y, cx, cy, layer, multiplier, damaged);
}

void publish_fresh_track_target(GameEntity& entity, std::int32_t strength, const FreshTrackHost& host, std::uint16_t cx,
                                std::uint16_t cy, bool land_multiplier) {
  const auto fraction = fresh_track_target_pure(entity, strength, host, cx, cy, land_multiplier);
  if (!fraction || !entity.locomotor) return;
  auto& loco = *entity.locomotor;
  if (loco.kind != LocomotorKind::Drive && loco.kind != LocomotorKind::Ship) return;
  const bool ship = loco.kind == LocomotorKind::Ship;
  // Runs before the progress is read and before the target is stored, since both work on the track
  // state it ensures.
  loco.ensure_installed_track_state();
  const auto progress = loco.track_progress(ship);
  // With no progress or no current track, the computed fraction is dropped and nothing is written.
  if (!progress || progress->turn_index == locomotion::track_process::TrackProgress::kNone) return;
  // Tracks above 63 bypass the ramp's target: the fraction goes straight into the applied speed,
  // and only when both values load and differ. The early return leaves the runtime's target as it
  // was.
  if (static_cast<std::int32_t>(progress->turn_index) > 63) {
    const auto a = X87Chop53::load_f64(fraction->bits());
    const auto b = X87Chop53::load_f64(entity.foot_speed.native_applied_fraction());
    if (a && b && X87Chop53::compare(*a, *b) != std::strong_ordering::equal) {
      entity.foot_speed.set_speed_fraction_native_bits(fraction->bits());
    }
    return;
  }
  // Tracks 0 to 63 get only a target here; the applied fraction moves toward it later, through the
  // ramp in advance_pure_with_track.
  loco.store_track_target_fraction_native(ship, *fraction);
}

}  // namespace sim::movement::track_speed
