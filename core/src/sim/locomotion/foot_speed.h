#pragma once

// A ground mover's speed for one frame: its adjusted speed after the owner's
// house multiplier, veterancy and the multiplier pair, and its current speed
// after the applied speed fraction and the extension modules' factor.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::foot_speed {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

inline constexpr NativeF32Bits kF32One = NativeF32Bits::from_bits(0x3F800000u);
inline constexpr NativeF64Bits kF64One = NativeF64Bits::from_bits(0x3FF0000000000000ull);

// The arguments of the veterancy speed function.
struct VeterancySpeedInputs {
  // The type's Speed, 4 without a type.
  std::int32_t speed = 4;
  // The locomotor kind's number, -1 without a locomotor.
  std::int32_t kind = -1;
  // 0, 1 (veteran) or 2 (elite).
  std::int32_t rank = 0;
  const rules::object_type::ObjectType* type = nullptr;
  NativeF32Bits house_multiplier = kF32One;
  // The mover's crate multiplier, or the extension's attached speed.
  NativeF64Bits multiplier_pair;
  NativeF64Bits rules_speed;
  friend bool operator==(const VeterancySpeedInputs&, const VeterancySpeedInputs&) = default;
};

// The neighbours that the speed reads: houses, the veterancy speed function
// and the extension modules. Every call is read-only and answers the same
// for the same world.
class SpeedHost {
 public:
  virtual ~SpeedHost() = default;
  // The house's speed multipliers for infantry, vehicles and aircraft; none
  // when the owner has no house record.
  virtual std::optional<std::array<NativeF32Bits, 3>> country_speed_mults(intern::InternedId owner) const = 0;
  // The veterancy speed function: the adjusted speed in retail units.
  virtual std::int32_t veterancy_speed(const VeterancySpeedInputs& inputs,
                                       const game_entity::GameEntity& mover) const = 0;
  // The value of the mover's extension-module modifier terms for speed
  // applied to 1.0, when they yield one. The module refuses a NaN or
  // out-of-range factor where it sets it.
  virtual std::optional<NativeF64Bits> speed_modifier(const game_entity::GameEntity& mover) const = 0;
  // The object type the mover's type reference resolves to, or null.
  virtual const rules::object_type::ObjectType* object_type(const game_entity::GameEntity& mover) const = 0;
};

// The owner's multiplier for the type's category; 1.0 without a house
// record, without a type and for buildings.
NativeF32Bits owner_speed_bonus(const SpeedHost& houses, const game_entity::GameEntity& mover,
                                const rules::object_type::ObjectType* type);

// The inputs that adjusted_speed hands to the veterancy speed function.
VeterancySpeedInputs veterancy_speed_inputs(const game_entity::GameEntity& mover,
                                            const rules::object_type::ObjectType* type, const SpeedHost& houses,
                                            NativeF64Bits rules_speed);

std::int32_t adjusted_speed(const game_entity::GameEntity& mover, const rules::object_type::ObjectType* type,
                            const SpeedHost& houses, NativeF64Bits rules_speed);

// (speed / 15 >> 16) times the fraction in the x87 emulation, truncated;
// then times the modifier in native double precision, truncated toward
// zero. A NaN product or one outside the signed 32-bit range gives -2^31.
std::int32_t owner_current_speed_from_native_fraction(std::int32_t adjusted, NativeF64Bits fraction,
                                                      NativeF64Bits modifier);

std::int32_t owner_current_speed(const game_entity::GameEntity& mover, const rules::object_type::ObjectType* type,
                                 const SpeedHost& houses, NativeF64Bits rules_speed);

// The rule set's speed value with the world's type table and houses.
class SpeedRules {
 public:
  SpeedRules(const SpeedHost& host, NativeF64Bits rules_speed) : host_(host), rules_speed_(rules_speed) {}

  // A type reference that does not resolve counts as no type.
  std::int32_t owner_current_speed(const game_entity::GameEntity& mover) const;

 private:
  const SpeedHost& host_;
  NativeF64Bits rules_speed_;
};

}  // namespace sim::movement::foot_speed
