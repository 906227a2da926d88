#pragma once

// The tilt and rock of a vehicle: two damped axes (roll and pitch) that the
// presentation draws and the fire-coordinate code reads, the impulses that
// set them moving (crushes, rocker pushes, ion blasts, crash spins), the
// tip of a sinking hull, and the test that a vehicle has rolled over.
//
// All arithmetic is the x87 emulation at 53 bits with truncation; a value
// said to be stored is cut to a single by the truncating store.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace sim::rocking {

using util::native_x87::NativeF32Bits;

// A stored single of the rocking state. It converts both ways with the bit
// type; a saved one that is an infinity or a NaN is refused when read.
class RockingFloat {
 public:
  constexpr RockingFloat() = default;
  constexpr RockingFloat(NativeF32Bits value) : value_(value) {}
  static constexpr RockingFloat from_bits(std::uint32_t bits) { return RockingFloat(NativeF32Bits::from_bits(bits)); }
  constexpr operator NativeF32Bits() const { return value_; }
  constexpr std::uint32_t bits() const { return value_.bits(); }
  constexpr bool is_finite() const {
    return (value_.bits() & util::native_x87::kF32ExponentMask) != util::native_x87::kF32ExponentMask;
  }
  friend constexpr bool operator==(RockingFloat, RockingFloat) = default;

 private:
  NativeF32Bits value_{};
};

// Why a restored rocking value is refused.
struct NonFiniteRockingValue {
  std::string message() const { return "a saved rocking value is not a finite number"; }
};

// Both angles in radians, both velocities in radians per frame. A new state
// has all four at +0; an object without one stands level and still.
struct RockingState {
  RockingFloat angle_sideways;  // roll about the long axis
  RockingFloat angle_forwards;  // pitch; negative tips the nose down
  RockingFloat vel_sideways;
  RockingFloat vel_forwards;

  // (sideways, forwards) as their raw bits.
  std::pair<NativeF32Bits, NativeF32Bits> angles_native() const { return {angle_sideways, angle_forwards}; }
  // The angles as signed 16.16 fixed values (see fixed).
  std::int32_t forwards_fixed() const;
  std::int32_t sideways_fixed() const;
  // Both angles are exactly +0 (a -0 angle is not at rest) and both
  // velocities compare equal to 0 (either sign).
  bool at_rest() const;

  // Creates the state zeroed when absent, then sets the velocities to the
  // 16.16 rates over 65536, each to the nearest single (ties to even).
  static void spin_for_crash(std::optional<RockingState>& state, std::int32_t sideways, std::int32_t forwards);
  // A forward velocity that is neither below nor above 0 (either zero, or a
  // NaN) becomes the single nearest -0.05; any other is kept.
  void tilt_after_unit_crush();
  // vel_forwards += the single nearest 0.02, stored.
  void recoil_after_overlay_crush();

  friend bool operator==(const RockingState&, const RockingState&) = default;

  static constexpr std::string_view kSavedName = "RockingState";
  template <class V>
  void fields(V& v) {
    // Older saves wrote the record without fields: their JSON reads zeros.
    v.field("angle_sideways", angle_sideways, util::save_codec::kJsonDefault);
    v.field("angle_forwards", angle_forwards, util::save_codec::kJsonDefault);
    v.field("vel_sideways", vel_sideways, util::save_codec::kJsonDefault);
    v.field("vel_forwards", vel_forwards, util::save_codec::kJsonDefault);
  }
};

// The limits, as the bits of the singles nearest pi/4, pi/2, pi and pi/10.
inline constexpr std::uint32_t kQuarterLimit = 0x3F490FDBu;
inline constexpr std::uint32_t kRightAngle = 0x3FC90FDBu;
inline constexpr std::uint32_t kHalfTurn = 0x40490FDBu;
inline constexpr std::uint32_t kCrushSlowedLimit = 0x3EA0D97Cu;

// The single times 65536 rounded to the nearest integer, ties to even,
// saturating at the 32-bit limits; a NaN stops the program.
std::int32_t fixed(NativeF32Bits value);

// The bits of the single nearest x / 65536 (ties to even).
NativeF32Bits single_from_fixed(std::int32_t x);

namespace self_destruct {

// Either angle lies beyond a half turn either way (strict comparisons): the
// vehicle has rolled over and must destroy itself.
bool needs_damage(const RockingState& state);

}  // namespace self_destruct

}  // namespace sim::rocking

// Saved as the single's 32-bit word.
template <>
struct util::save_codec::ProxyForm<sim::rocking::RockingFloat> {
  using Proxy = util::native_x87::NativeF32Bits;
  static Proxy to_proxy(const sim::rocking::RockingFloat& value) { return Proxy::from_bits(value.bits()); }
  static std::expected<void, sim::rocking::NonFiniteRockingValue> from_proxy(sim::rocking::RockingFloat& value,
                                                                             Proxy&& saved) {
    const auto read = sim::rocking::RockingFloat::from_bits(saved.bits());
    if (!read.is_finite()) return std::unexpected(sim::rocking::NonFiniteRockingValue{});
    value = read;
    return {};
  }
};
