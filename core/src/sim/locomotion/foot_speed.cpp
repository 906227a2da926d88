// Mover speed: house multiplier, adjusted speed and current speed.

#include "sim/locomotion/foot_speed.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "util/native_x87/masked.h"

namespace sim::movement::foot_speed {
namespace {

using rules::object_type::ObjectCategory;
using util::native_x87::MaskedX87Chop53;

}  // namespace

NativeF32Bits owner_speed_bonus(const SpeedHost& houses, const game_entity::GameEntity& mover,
                                const rules::object_type::ObjectType* type) {
  const auto mults = houses.country_speed_mults(mover.owner);
  if (!mults || type == nullptr) return kF32One;
  switch (type->category) {
    case ObjectCategory::Infantry:
      return (*mults)[0];
    case ObjectCategory::Vehicle:
      return (*mults)[1];
    case ObjectCategory::Aircraft:
      return (*mults)[2];
    case ObjectCategory::Building:
      break;
  }
  return kF32One;
}

VeterancySpeedInputs veterancy_speed_inputs(const game_entity::GameEntity& mover,
                                            const rules::object_type::ObjectType* type, const SpeedHost& houses,
                                            NativeF64Bits rules_speed) {
  VeterancySpeedInputs inputs;
  inputs.speed = type != nullptr ? type->movement.speed : 4;
  inputs.house_multiplier = owner_speed_bonus(houses, mover, type);
  inputs.rank = mover.veterancy_rank_value() / 100;
  inputs.kind = mover.locomotor ? static_cast<std::int32_t>(mover.locomotor->kind) : -1;
  inputs.type = type;
  // With the override flag the extension's attached speed replaces the
  // crate multiplier when it holds one (the shared default part holds none).
  inputs.multiplier_pair = NativeF64Bits::from_bits(mover.foot_speed.crate_multiplier());
  if (mover.foot_speed.attached) {
    if (const auto& attached = mover.seldom->onyx->attached_speed) inputs.multiplier_pair = *attached;
  }
  inputs.rules_speed = rules_speed;
  return inputs;
}

std::int32_t adjusted_speed(const game_entity::GameEntity& mover, const rules::object_type::ObjectType* type,
                            const SpeedHost& houses, NativeF64Bits rules_speed) {
  return houses.veterancy_speed(veterancy_speed_inputs(mover, type, houses, rules_speed), mover);
}

std::int32_t owner_current_speed_from_native_fraction(std::int32_t adjusted, NativeF64Bits fraction,
                                                      NativeF64Bits modifier) {
  // INT32_MIN / 15 cannot overflow; the shift of a negative quotient is
  // arithmetic.
  const std::int32_t q = (adjusted / 15) >> 16;
  const std::int32_t n = MaskedX87Chop53::ftol_i32_low_masked(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(q), MaskedX87Chop53::load_f64(fraction.bits())));
  // The one native double step of movement: rounded to nearest, then
  // truncated toward zero with the retail integer indefinite for NaN and for
  // products outside the signed 32-bit range, never an undefined conversion.
  const double d = std::bit_cast<double>(modifier.bits()) * static_cast<double>(n);
  if (std::isnan(d) || d < -2147483648.0 || d >= 2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(d);
}

std::int32_t owner_current_speed(const game_entity::GameEntity& mover, const rules::object_type::ObjectType* type,
                                 const SpeedHost& houses, NativeF64Bits rules_speed) {
  const std::int32_t k = adjusted_speed(mover, type, houses, rules_speed);
  const NativeF64Bits modifier = houses.speed_modifier(mover).value_or(kF64One);
  return owner_current_speed_from_native_fraction(
      k, NativeF64Bits::from_bits(mover.foot_speed.native_applied_fraction()), modifier);
}

std::int32_t SpeedRules::owner_current_speed(const game_entity::GameEntity& mover) const {
  return foot_speed::owner_current_speed(mover, host_.object_type(mover), host_, rules_speed_);
}

}  // namespace sim::movement::foot_speed
