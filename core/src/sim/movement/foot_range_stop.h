#pragma once

// Whether a mover crossing into a cell may stop there because its attack
// target is already within reach.

#include <cstdint>
#include <optional>

namespace sim::movement::foot_range_stop {

// The weapon the mover would use against its target.
struct SelectedWeapon {
  // The selection's kind; kind 2 never stops a mover that is not open-topped.
  std::int32_t kind = 0;
  // The weapon's range in leptons.
  std::int32_t range = 0;
};

// An object's place for the range test.
struct RangePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The exact height in leptons, when the object has one.
  std::optional<std::int32_t> exact_height;
  std::int32_t height_level = 0;
};

// The world as the range stop reads it. Reads only.
class RangeStopHost {
 public:
  virtual ~RangeStopHost() = default;
  // The attack target when it is an object (not a cell); none for a missing
  // mover or another target.
  virtual std::optional<std::uint64_t> target_object(std::uint64_t mover) const = 0;
  // The weapon selected against the target; none when the mover's type does
  // not resolve or no weapon is selected.
  virtual std::optional<SelectedWeapon> selected_weapon(std::uint64_t mover, std::uint64_t target) const = 0;
  // None for a missing object.
  virtual std::optional<RangePoint> place(std::uint64_t id) const = 0;
  virtual bool is_structure(std::uint64_t id) const = 0;
  virtual bool open_topped(std::uint64_t mover) const = 0;
  virtual bool has_map_cells() const = 0;
  // The cell-target range test on the cell: 1 and 3 are in range.
  virtual std::int32_t cell_target_in_range(std::uint64_t mover, std::int16_t cell_x, std::int16_t cell_y) const = 0;
  // The current mission, else the queued one.
  virtual std::int32_t mission(std::uint64_t mover) const = 0;
  virtual bool nav_queue_empty(std::uint64_t mover) const = 0;
};

inline constexpr std::int32_t kMissionAttack = 1;
inline constexpr std::int32_t kMissionAreaGuard = 11;
inline constexpr std::int32_t kMissionHunt = 15;
inline constexpr std::int32_t kMissionRescue = 21;

// No unless every test passes; missing objects and types answer no.
bool foot_per_cell_range_stop(const RangeStopHost& host, std::uint64_t mover);

}  // namespace sim::movement::foot_range_stop
