#pragma once

// The speed of a drive-track mover (Drive and Ship locomotors): the ramp of
// its applied fraction toward the track's target fraction, the leptons it
// advances this frame, the braking distance the ramp compares with
// SlowdownDistance, and the target fraction a fresh track takes from the
// terrain.

#include <cstdint>
#include <expected>
#include <optional>

#include "rules/locomotor_type.h"
#include "sim/components/components.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::mover_facts {
struct MoverFacts;
}

namespace sim::movement::track_speed {

using components::DriveCoord;
using game_entity::GameEntity;
using ground_pose::WorldXy;
using mover_facts::MoverFacts;
using rules::locomotor_type::SpeedType;
using util::native_x87::NativeF64Bits;

// The extension-module speed factor, the one speed step taken in native
// double precision. Only finite factors of magnitude at most 2^31 exist.
class ModuleSpeedFactor {
 public:
  static std::expected<ModuleSpeedFactor, util::Error> from_double(double factor);
  double value() const { return value_; }

 private:
  explicit ModuleSpeedFactor(double value) : value_(value) {}
  double value_;
};

// factor x speed in native double precision, truncated toward zero; NaN and
// values outside the signed 32-bit range give -2^31.
std::int32_t apply_module_factor(double factor, std::int32_t speed);

struct TrackSpeedStep {
  // The target fraction to keep in the track runtime.
  std::optional<NativeF64Bits> new_target;
  // The new applied fraction, when the ramp changed it.
  std::optional<NativeF64Bits> new_applied;
  // The object to receive this speed as its follower.
  std::optional<std::uint64_t> follower;
  // Leptons to advance this frame.
  std::int32_t speed = 0;
  // The step belongs to the ship runtime.
  bool ship = false;
  friend bool operator==(const TrackSpeedStep&, const TrackSpeedStep&) = default;
};

// What the speed step reads of the world. Every operation only reads, so the
// movement pass may call it from worker threads.
class TrackSpeedHost {
 public:
  virtual ~TrackSpeedHost() = default;
  // The object's adjusted speed (house, crate and rule multipliers, the rule
  // set's speed multiplier included).
  virtual std::int32_t adjusted_speed(const GameEntity& entity) const = 0;
  // The object's world height in leptons.
  virtual std::int32_t world_z_leptons(const GameEntity& entity) const = 0;
  // Whether the cell under the point carries a bridge; outside the map the
  // cell grid's fallback cell answers.
  virtual bool cell_has_bridge(WorldXy xy) const = 0;
  // The ground surface height at the point, on the bridge deck when asked;
  // none when no height is found.
  virtual std::optional<std::int32_t> ground_surface_z(WorldXy xy, bool on_bridge) const = 0;
  // The module factor when the object's extension-module modifier terms
  // apply to speed; none otherwise.
  virtual std::optional<ModuleSpeedFactor> module_speed_factor(const GameEntity& entity) const = 0;
};

// The step from the selected runtime (the ship one for a Ship locomotor);
// none without a locomotor or for a kind other than Drive and Ship.
std::optional<TrackSpeedStep> advance_pure(const GameEntity& entity, const MoverFacts& facts,
                                           const rules::object_type::ObjectType* type, const TrackSpeedHost& host);
// The step for track number `turn_index` (-1 for none) and the runtime's
// target fraction (none without a runtime); none without a locomotor.
std::optional<TrackSpeedStep> advance_pure_with_track(const GameEntity& entity, const MoverFacts& facts,
                                                      const rules::object_type::ObjectType* type,
                                                      const TrackSpeedHost& host, bool ship, std::int32_t turn_index,
                                                      std::optional<NativeF64Bits> target);

struct Advance {
  std::int32_t speed = 0;
  std::optional<std::uint64_t> follower;
  friend bool operator==(const Advance&, const Advance&) = default;
};

// Writes a step: the target fraction by the track-runtime routing rule, the
// applied fraction clamped to [0, 1] (NaN as 0).
Advance apply_step(GameEntity& entity, const std::optional<TrackSpeedStep>& step);
// advance_pure, then apply_step.
Advance advance(GameEntity& entity, const MoverFacts& facts, const rules::object_type::ObjectType* type,
                const TrackSpeedHost& host);

// The length of (dz, dy, dx) from the destination ((0, 0) when absent; its
// own height unused) to the object, by the retail square-root table.
std::int32_t braking_distance(const GameEntity& entity, const std::optional<DriveCoord>& destination,
                              const TrackSpeedHost& host);

// A passability cell as the fresh-track layer word reads it.
struct LayerCell {
  bool has_bridge = false;
  std::int32_t level = 0;
};

// The layer word of a fresh track: the object's on-bridge bit (1), plus the
// destination bridge bit (256) as the source and destination cells decide.
// A cell outside the passability grid (or no grid) is none; `deck_level` is
// the destination's corrected high bridge deck level, when the terrain has one.
std::uint32_t fresh_layer_word(bool on_bridge, const std::optional<LayerCell>& src, const std::optional<LayerCell>& dst,
                               const std::optional<std::int32_t>& deck_level);

// health / strength in the x87 emulation, not above the ratio. A zero
// strength divides as the masked unit does: a positive health gives +inf
// (not damaged), zero gives NaN and a negative one -inf (both damaged).
bool damaged_for_speed(std::int32_t health, std::int32_t strength, NativeF64Bits ratio);

// What a fresh track's target fraction reads of the world; read-only.
class FreshTrackHost {
 public:
  virtual ~FreshTrackHost() = default;
  // The rule set's speed-damage ratio.
  virtual NativeF64Bits speed_damage_ratio() const = 0;
  // The native speed multiplier of land type 1 for the speed type, none
  // when the terrain rules have no semantics for it.
  virtual std::optional<NativeF64Bits> land_type_multiplier(SpeedType speed_type) const = 0;
  // The passability cell, none outside the grid or without one.
  virtual std::optional<LayerCell> layer_cell(std::int32_t cx, std::int32_t cy) const = 0;
  // The terrain's corrected high bridge deck level of the cell, when it has one.
  virtual std::optional<std::int32_t> corrected_deck_level(std::int32_t cx, std::int32_t cy) const = 0;
  // terrain_speed::fresh_track_speed_fraction with the terrain and its
  // speed configuration.
  virtual NativeF64Bits fresh_fraction(SpeedType speed_type, std::int32_t from_x, std::int32_t from_y,
                                       std::uint16_t to_x, std::uint16_t to_y, std::uint32_t layer_word,
                                       std::optional<NativeF64Bits> multiplier, bool damaged) const = 0;
};

// The target fraction of a fresh track toward cell (cx, cy); none without a
// locomotor.
std::optional<NativeF64Bits> fresh_track_target_pure(const GameEntity& entity, std::int32_t strength,
                                                     const FreshTrackHost& host, std::uint16_t cx, std::uint16_t cy,
                                                     bool land_multiplier);
// Computes and writes the fresh target fraction: into the applied fraction
// on a track numbered above 63, else into the runtime's target fraction.
void publish_fresh_track_target(GameEntity& entity, std::int32_t strength, const FreshTrackHost& host, std::uint16_t cx,
                                std::uint16_t cy, bool land_multiplier);

}  // namespace sim::movement::track_speed
