#pragma once

// The saved runtimes of the drive and ship locomotors: the slope state and
// the retained track state of the current move.

#include <optional>
#include <string_view>

#include "rules/saved_real.h"
#include "sim/components/components.h"
#include "sim/locomotion/slope_transition.h"
#include "sim/locomotion/track_process.h"
#include "util/native_x87.h"
#include "util/state_hasher.h"

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::locomotion::drive_locomotion {

using components::DriveCoord;
using rules::saved_real::Real64;
using slope_transition::SlopeTransitionState;
using track_process::TrackProgress;

struct DriveLocomotionRuntime {
  // The end of the current move.
  std::optional<DriveCoord> destination;
  // The coordinate the vehicle heads for.
  std::optional<DriveCoord> head_to;
  TrackProgress track;
  bool end_permitted = true;
  // The progress may be driven.
  bool track_valid = false;
  bool straight = false;
  bool turn_latched = false;
  // The wanted speed fraction.
  Real64 target_speed_fraction;

  friend bool operator==(const DriveLocomotionRuntime&, const DriveLocomotionRuntime&) = default;

  static constexpr std::string_view kSavedName = "DriveLocomotionRuntime";
  template <class V>
  void fields(V& v) {
    v.field("destination", destination);
    v.field("head_to", head_to);
    v.field("track", track);
    v.field("end_permitted", end_permitted);
    v.field("track_valid", track_valid);
    v.field("straight", straight);
    v.field("turn_latched", turn_latched);
    v.field("target_speed_fraction", target_speed_fraction);
  }
};

struct ShipLocomotionRuntime {
  std::optional<DriveCoord> destination;
  std::optional<DriveCoord> head_to;
  TrackProgress track;
  bool track_valid = false;
  bool turn_latched = false;
  Real64 target_speed_fraction;

  friend bool operator==(const ShipLocomotionRuntime&, const ShipLocomotionRuntime&) = default;

  static constexpr std::string_view kSavedName = "ShipLocomotionRuntime";
  template <class V>
  void fields(V& v) {
    v.field("destination", destination);
    v.field("head_to", head_to);
    v.field("track", track);
    v.field("track_valid", track_valid);
    v.field("turn_latched", turn_latched);
    v.field("target_speed_fraction", target_speed_fraction);
  }
};

struct DriveRuntime {
  SlopeTransitionState slope;
  std::optional<DriveLocomotionRuntime> retained;

  // A runtime without a track state, its slope settled on ramp 0 at the frame.
  static DriveRuntime fresh(std::int32_t frame);

  // The slope, then a signed 64-bit 0 or 1 and the retained state when
  // present: destination and head, the progress, track_valid, turn_latched
  // and straight.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const DriveRuntime&, const DriveRuntime&) = default;

  static constexpr std::string_view kSavedName = "DriveRuntime";
  template <class V>
  void fields(V& v) {
    v.field("slope", slope);
    v.field("retained", retained);
  }
};

struct ShipRuntime {
  SlopeTransitionState slope;
  std::optional<ShipLocomotionRuntime> retained;

  static ShipRuntime fresh(std::int32_t frame);

  // As the drive runtime's, ending with target_speed_fraction's bits
  // (unsigned 64-bit) instead of straight.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  friend bool operator==(const ShipRuntime&, const ShipRuntime&) = default;

  static constexpr std::string_view kSavedName = "ShipRuntime";
  template <class V>
  void fields(V& v) {
    v.field("slope", slope);
    v.field("retained", retained);
  }
};

// Turns the entity's body toward the facing with the timed facing's rule.
void drive_do_turn(game_entity::GameEntity& entity, std::uint16_t facing, std::int32_t frame);

// The braking distance of the move, asked only when the ramp needs it.
class BrakingContext {
 public:
  virtual ~BrakingContext() = default;
  virtual std::int32_t braking_distance() const = 0;
};

struct SpeedInputs {
  util::native_x87::NativeF64Bits acceleration;
  util::native_x87::NativeF64Bits deceleration;
  std::int32_t turn_index = 0;
  // Leptons a frame.
  std::int32_t speed = 0;
  std::int32_t braking_limit = 0;
  bool on_track = false;
  bool hold = false;
  bool slow_ramp = false;
  bool crush_slowdown = false;
};

struct SpeedStep {
  // The fraction for this step, and the wanted fraction to keep.
  util::native_x87::NativeF64Bits fraction;
  util::native_x87::NativeF64Bits wanted;
  friend bool operator==(const SpeedStep&, const SpeedStep&) = default;
};

// The speed ramp of a track mover from the current fraction toward the
// wanted one, in the masked x87 arithmetic; none for no adjustment.
std::optional<SpeedStep> track_speed_prefix(const SpeedInputs& inputs, const BrakingContext& braking,
                                            util::native_x87::NativeF64Bits wanted,
                                            util::native_x87::NativeF64Bits current);

}  // namespace sim::locomotion::drive_locomotion
