#pragma once

// The runtime of the fly locomotor: its target height, flight phases,
// destination, crash spin and speed fractions.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/saved_real.h"
#include "sim/components/components.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::movement::locomotor {
struct FlightAttitude;
}

namespace sim::locomotion::fly_height {

using rules::saved_real::Real64;
using util::native_x87::X87Value;

// The speed constants, as double bits.
inline constexpr std::uint64_t kSpeedOne = 0x3FF0000000000000ull;
inline constexpr std::uint64_t kSpeedHalf = 0x3FE0000000000000ull;
inline constexpr std::uint64_t kSpeedTenth = 0x3FB999999999999Aull;
inline constexpr std::uint64_t kSpeedTwentieth = 0x3FA999999999999Aull;

// What the target speed of a frame depends on.
struct FlySpeedFacts {
  // Alive while above 0.
  std::int32_t health = 0;
  std::int32_t height = 0;
  // Leptons to the destination.
  std::int32_t distance = 0;
  std::int32_t slowdown_distance = 500;
  // -1: the type uses none.
  std::int32_t ammo = -1;
  bool is_aircraft = false;
  bool overflying = false;
  bool flyby = false;
  bool strafes = false;
  bool hunter_seeker = false;
  bool has_target = false;
};

// What the climb or descent of a frame depends on.
struct FlyHeightInput {
  bool over_bridge = false;
  // Read only when over_bridge.
  std::int32_t bridge_deck_z = 0;
  bool hunter_seeker = false;
  std::int32_t ascent_speed = 0;
  std::int32_t descent_speed = 0;
  std::int32_t emerge_speed = 0;
  // World Z and the supported ground under it (0 without one).
  std::int32_t z = 0;
  std::int32_t ground_z = 0;
  std::int32_t health = 0;
  std::int32_t flight_level = 0;
  bool on_bridge = false;
  bool carries_passengers = false;
  bool is_dropship = false;
};

struct FlyHeightStep {
  std::int32_t z = 0;
  // Above the deck when on_bridge, else above the ground.
  std::int32_t height = 0;
  bool on_bridge = false;
  bool descending = false;
  friend bool operator==(const FlyHeightStep&, const FlyHeightStep&) = default;
};

// A stored fraction as an x87 value; a non-finite one stops the program.
X87Value speed_value(Real64 bits);
// An x87 value as a stored fraction; one that does not fit stops the
// program.
Real64 stored_speed(const X87Value& value);

struct FlyRuntime {
  // Height above the surface, in leptons, that the climb or descent reaches.
  std::int32_t target_height = 0;
  bool taking_off = false;
  bool landing = false;
  // All zero: no destination.
  components::DriveCoord destination;
  bool cruise_mode = false;
  bool moving = false;
  bool landing_effect_latched = false;
  bool airport_bound = false;
  std::int32_t fall_counter = 0;
  bool spinning = false;
  std::int32_t spin_rate = 0;
  // Speed fractions (0 to 1) as double bits.
  Real64 target_speed_bits;
  Real64 current_speed_bits;

  // One step of the current fraction 0.1 toward the target, never past it.
  void ramp_speed();
  // The target fraction of this frame, and the current fraction's brake
  // near the destination.
  void write_target_speed(const FlySpeedFacts& facts);
  bool current_speed_is_positive() const;
  // Below 0.05.
  bool current_speed_below_landing_threshold() const;
  // Both fractions +0.
  void halt();
  // One frame's climb toward target_height, hold, or descent.
  FlyHeightStep step_height(const FlyHeightInput& input) const;
  // Back to cruise height after a stop at full target speed, unless
  // landing or taking off.
  void restore_flight_level(std::int32_t level);
  // Mode 1 puts the destination's Z `height` above the ground of the
  // ground source (the caller's supported ground there, none for 0).
  void retain_destination(const components::DriveCoord& destination, std::int32_t mode, std::int32_t height,
                          std::optional<std::int32_t> source_ground);

  // target_height, the two phase flags, the destination, the four flags,
  // fall_counter, the two speeds and, while spinning, the spin rate.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const FlyRuntime&, const FlyRuntime&) = default;

  static constexpr std::string_view kSavedName = "FlyRuntime";
  template <class V>
  void fields(V& v) {
    v.field("target_height", target_height);
    v.field("taking_off", taking_off);
    v.field("landing", landing);
    // The destination is saved as its three numbers, with no record name.
    std::array<std::int32_t, 3> saved_destination{destination.x, destination.y, destination.z};
    v.field("destination", saved_destination);
    if constexpr (V::kKind == util::save_codec::VisitKind::Read || V::kKind == util::save_codec::VisitKind::JsonRead ||
                  V::kKind == util::save_codec::VisitKind::Describe) {
      destination = components::DriveCoord{saved_destination[0], saved_destination[1], saved_destination[2]};
    }
    v.field("cruise_mode", cruise_mode);
    v.field("moving", moving);
    v.field("landing_effect_latched", landing_effect_latched);
    v.field("airport_bound", airport_bound);
    v.field("fall_counter", fall_counter);
    v.field("spinning", spinning);
    v.field("spin_rate", spin_rate);
    v.field("target_speed_bits", target_speed_bits);
    v.field("current_speed_bits", current_speed_bits);
  }
};

// A positive pitch sinks by 0.02 (1311 in 16.16) toward 0, never below.
void settle(movement::locomotor::FlightAttitude& attitude);

}  // namespace sim::locomotion::fly_height
