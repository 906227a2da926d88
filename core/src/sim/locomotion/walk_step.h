#pragma once

// One frame of a walker's step toward its head, computed without touching
// the world, and the idle finish of a walker without a head.

#include <cstdint>

#include "sim/components/components.h"
#include "sim/game_entity/motion/facing_class.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/native_x87.h"

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::locomotion::walk_step {

struct PureWalkStep {
  movement::ground_pose::Position position;
  movement::facing_class::FacingClass facing;
  // The new point lies in the walker's cell: its offsets there are 0 to 255.
  bool same_cell = false;
  // The lepton point changed.
  bool moved = false;
  friend bool operator==(const PureWalkStep&, const PureWalkStep&) = default;
};

inline constexpr std::uint8_t kCrawlFalse = 0;
inline constexpr std::uint8_t kCrawlTrue = 1;
inline constexpr std::uint8_t kCrawlUnset = 2;

struct StepInputs {
  // The walker's speed (its step length is speed / 15 >> 16).
  std::int32_t speed = 0;
  // kCrawlTrue or kCrawlFalse for a prone infantry (its art's Crawls),
  // kCrawlUnset otherwise.
  std::uint8_t crawl = kCrawlUnset;
  // 1 scales a reduced step by `rate_factor`; the parallel pass hands 0.
  std::uint8_t rate_mode = 0;
  util::native_x87::NativeF64Bits rate_factor;
  // The extension modules' applied modifier of the walker's speed (1.0 when
  // none applies); the movement pass reads it from the walker's terms.
  util::native_x87::NativeF64Bits modifier = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
};

// The step from the walker's lepton point toward its head (the hover head
// for a Hover locomotor, else the walk head); a walker without one stops
// the program. Reads only the walker and the terrain.
PureWalkStep advance_pure(const game_entity::GameEntity& walker, const StepInputs& inputs, std::int32_t frame,
                          const movement::ground_pose::ResolvedTerrainGrid* terrain,
                          const movement::ground_pose::PathGrid* path_grid);
// The same step toward the given head in place of the walker's own.
PureWalkStep advance_pure_toward(const game_entity::GameEntity& walker, const components::DriveCoord& head,
                                 const StepInputs& inputs, std::int32_t frame,
                                 const movement::ground_pose::ResolvedTerrainGrid* terrain,
                                 const movement::ground_pose::PathGrid* path_grid);

// The length of one frame's step before it turns toward the head.
std::int32_t step_length(const StepInputs& inputs);

// A Walk or Mech walker with no walk runtime, or with neither head nor
// destination, stops: a positive speed fraction becomes 0 and the scold
// latch clears.
void finish_idle(game_entity::GameEntity& walker);

}  // namespace sim::locomotion::walk_step
