#pragma once

// The start positions of a skirmish or network match: gathered from the
// map's waypoints (the map searched for more when it lists too few), the
// explicit choices preassigned, and the rest dealt to the launch slots with
// draws on the generator passed in, in the order of the native start
// sequence.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map/waypoints.h"
#include "sim/session/launch_descriptor.h"
#include "util/error.h"

namespace sim::rng {
class SimRng;
}

namespace sim::session {

// Inclusive cell bounds; the minimum corner is always (1, 1).
struct NativeStartBounds {
  std::uint16_t min_x = 1;
  std::uint16_t min_y = 1;
  std::uint16_t max_x = 0;
  std::uint16_t max_y = 0;

  // (1, 1, width - 1, height - 1), a subtraction from 0 giving 0.
  static NativeStartBounds from_size(std::uint16_t width, std::uint16_t height);
  std::pair<std::uint16_t, std::uint16_t> clamp(std::int32_t x, std::int32_t y) const;
  friend bool operator==(const NativeStartBounds&, const NativeStartBounds&) = default;
};

// The passable cell nearest a probe, as the map answers it, or none.
using NearbyPassableCell =
    std::function<std::optional<std::pair<std::uint16_t, std::uint16_t>>(std::uint16_t x, std::uint16_t y)>;

// Failures in a row after which the search for more starts gives up.
inline constexpr std::uint32_t kStartSearchFailures = 8192;

struct NoRoomForStarts {
  std::size_t found = 0;
  std::size_t required = 0;
  std::string message() const;
};

// The starts of a map that needs `needed` of them: the leading waypoints up
// to the capacity, at least `needed`, then cells found near random probes.
std::expected<std::vector<map::waypoints::Waypoint>, NoRoomForStarts> gather_start_positions_with_search(
    const map::waypoints::WaypointTable& waypoints, std::size_t needed, std::uint32_t capacity,
    const NativeStartBounds& bounds, rng::SimRng& rng, const NearbyPassableCell& nearby);

// One entry per start: the launch slot that chose it, a later slot winning.
using StartTable = std::vector<std::optional<std::size_t>>;
StartTable native_preassign_launch_start_table(std::span<const NormalizedSkirmishSlot> slots, std::size_t starts);

// The distance the retail engine measures between two starts: the table
// root of the squared signed 16-bit differences, truncated.
std::int32_t start_distance(const map::waypoints::Waypoint& a, const map::waypoints::Waypoint& b);

// With nothing taken a draw among all starts; else the untaken start farthest
// (summed) from the taken ones, the lowest index on ties, without a draw.
std::size_t choose_battle_automatic_start(std::span<const map::waypoints::Waypoint> starts,
                                          std::span<const std::uint8_t> taken, rng::SimRng& rng);

struct StartAssignment {
  // Launch slot and its start, in slot order.
  std::vector<std::pair<std::size_t, map::waypoints::Waypoint>> placements;
  // The start index of each placement.
  std::vector<std::size_t> start_indexes;
  StartTable table;
};

// The standard dealing; observers watch from the first taken start.
StartAssignment native_assign_launch_starts_from_preassignment(const SkirmishLaunchSession& session,
                                                               std::span<const NormalizedSkirmishSlot> slots,
                                                               std::span<const map::waypoints::Waypoint> starts,
                                                               StartTable table, rng::SimRng& rng);

struct QuickCoopStartsExhausted {
  std::size_t start_count = 0;
  std::string message() const;
};

// Humans first (each its preassigned start, else by draw or distance), then
// the others by the count of starts taken; fails when no start is left.
std::expected<StartAssignment, QuickCoopStartsExhausted> native_assign_quick_coop_starts_from_preassignment(
    std::span<const NormalizedSkirmishSlot> slots, std::span<const map::waypoints::Waypoint> starts, StartTable table,
    rng::SimRng& rng);

// The cooperative dealing's failures: the human spots all taken, or no
// start left.
struct CoopStartsFailure {
  bool human_spots_full = false;
  std::size_t first = 0;   // human spots, or starts
  std::size_t second = 0;  // human count, or houses
  std::string message() const;
};

// Humans (while fewer starts than humans are taken) draw among the first
// `human_spots` starts; the rest take the first free start past them, else
// the first free one.
std::expected<StartAssignment, CoopStartsFailure> native_assign_cooperative_starts_from_preassignment(
    std::span<const NormalizedSkirmishSlot> slots, std::span<const map::waypoints::Waypoint> starts, StartTable table,
    std::size_t human_spots, std::size_t human_count, rng::SimRng& rng);

}  // namespace sim::session
