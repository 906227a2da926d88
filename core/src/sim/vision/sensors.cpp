/*
 * Keeps signed 16-bit counters per house, one per fog cell in row order, in two separate maps: one
 * for sensors, one for disguise detection. Writers check the bounds, fetch the house's list
 * through a helper that makes or refills it, then step the counters; readers use a lookup that
 * never creates a list. Only a counter above 0 means covered, so an add is undone by a remove with
 * the same house, cell and radius.
 */
#include "sim/vision/sensors.h"

#include <algorithm>
#include <map>

namespace sim::vision::sensors {

namespace {

using Counters = std::map<InternedId, std::vector<std::int16_t>>;

// Steps in unsigned 16-bit form so that the wrap is well defined: 32767 plus 1 gives -32768, and 0
// minus 1 gives -1.
std::int16_t wrapped(std::int16_t counter, std::int32_t step) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(counter) + step));
}

bool inside(const FogState& fog, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < fog.width && y < fog.height;
}

std::size_t index_of(const FogState& fog, std::int32_t x, std::int32_t y) {
  return static_cast<std::size_t>(y) * fog.width + static_cast<std::size_t>(x);
}

// The house's list, made or refilled to the fog's size.
std::vector<std::int16_t>& counters(const FogState& fog, Counters& lists, InternedId house) {
  std::vector<std::int16_t>& list = lists[house];
  const std::size_t n = std::size_t{fog.width} * fog.height;
  if (list.size() != n) list.assign(n, 0);
  return list;
}

bool counted(const FogState& fog, const Counters& lists, InternedId house, std::int64_t x, std::int64_t y) {
  if (!inside(fog, x, y)) return false;
  const auto found = lists.find(house);
  if (found == lists.end()) return false;
  const std::size_t i = static_cast<std::size_t>(y) * fog.width + static_cast<std::size_t>(x);
  // The size test guards against a list made for a smaller fog, since a read does not refill it. A
  // counter below 0 reads as not covered.
  return i < found->second.size() && found->second[i] > 0;
}

void add_circle(FogState& fog, InternedId house, std::int32_t x, std::int32_t y, std::uint16_t radius,
                std::int32_t step) {
  const std::vector<Cell> cells = sensor_circle_cells(fog, x, y, radius);
  // Returning before the list is fetched means that a radius of 0, or a circle wholly outside the
  // fog, creates no list for the house.
  if (cells.empty()) return;
  std::vector<std::int16_t>& list = counters(fog, fog.disguise_detect_by_house, house);
  for (const Cell& cell : cells) {
    std::int16_t& counter = list[index_of(fog, cell.first, cell.second)];
    counter = wrapped(counter, step);
  }
}

}  // namespace

std::vector<Cell> sensor_circle_cells(const FogState& fog, std::int32_t x, std::int32_t y, std::uint16_t radius) {
  std::vector<Cell> cells;
  const std::int64_t r = radius;
  // Only the offsets that land inside the fog are walked.
  const std::int64_t dy0 = std::max<std::int64_t>(-r, -std::int64_t{y});
  // Offset r itself could never pass the distance test below, so the range ends at r - 1. At (0,
  // 0) with radius 2 both offsets run from 0 to 1 and four cells result; well inside the fog the
  // same radius gives nine. The 64-bit values keep the negations and squares from overflowing.
  const std::int64_t dy1 = std::min<std::int64_t>(r - 1, std::int64_t{fog.height} - 1 - y);
  const std::int64_t dx0 = std::max<std::int64_t>(-r, -std::int64_t{x});
  const std::int64_t dx1 = std::min<std::int64_t>(r - 1, std::int64_t{fog.width} - 1 - x);
  for (std::int64_t dy = dy0; dy <= dy1; ++dy) {
    for (std::int64_t dx = dx0; dx <= dx1; ++dx) {
      if (dx * dx + dy * dy >= r * r) continue;
      cells.emplace_back(static_cast<std::uint16_t>(x + dx), static_cast<std::uint16_t>(y + dy));
    }
  }
  return cells;
}

bool increment_sensor_at(FogState& fog, InternedId house, std::int32_t x, std::int32_t y) {
  if (!inside(fog, x, y)) return false;
  std::int16_t& counter = counters(fog, fog.sensors_by_house, house)[index_of(fog, x, y)];
  counter = wrapped(counter, 1);
  return true;
}

bool decrement_sensor_at_if_positive(FogState& fog, InternedId house, std::int32_t x, std::int32_t y) {
  if (!inside(fog, x, y)) return false;
  // A house without a list gets a zeroed one here, even though the call then returns false.
  std::int16_t& counter = counters(fog, fog.sensors_by_house, house)[index_of(fog, x, y)];
  if (counter <= 0) return false;
  --counter;
  return true;
}

bool decrement_sensor_at_unconditional(FogState& fog, InternedId house, std::int32_t x, std::int32_t y) {
  if (!inside(fog, x, y)) return false;
  std::int16_t& counter = counters(fog, fog.sensors_by_house, house)[index_of(fog, x, y)];
  // Going below 0 keeps paired steps balanced in either order: 0 drops to -1, and a later
  // increment brings it back to 0.
  counter = wrapped(counter, -1);
  return true;
}

void disguise_detect_add_at(FogState& fog, InternedId house, std::int32_t x, std::int32_t y, std::uint16_t radius) {
  add_circle(fog, house, x, y, radius, 1);
}

void disguise_detect_remove_at(FogState& fog, InternedId house, std::int32_t x, std::int32_t y, std::uint16_t radius) {
  add_circle(fog, house, x, y, radius, -1);
}

bool senses_point_for_house(const FogState& fog, InternedId house, std::int32_t x_leptons, std::int32_t y_leptons,
                            std::optional<std::pair<std::int32_t, std::int32_t>> foundation) {
  std::int64_t x = x_leptons;
  std::int64_t y = y_leptons;
  if (foundation) {
    // Half a cell is 128 leptons, so a width of 1 adds nothing, 2 adds 128 and 3 adds 256, one
    // whole cell.
    x += std::int64_t{foundation->first} * 128 - 128;
    y += std::int64_t{foundation->second} * 128 - 128;
  }
  // Truncation toward zero, as lepton_to_cell; a cell that is negative or
  // past 16 bits is never sensed.
  const std::int64_t cx = x / 256;
  const std::int64_t cy = y / 256;
  if (cx < 0 || cy < 0 || cx > 0xFFFF || cy > 0xFFFF) return false;
  return counted(fog, fog.sensors_by_house, house, cx, cy);
}

bool detects_disguise_for_house(const FogState& fog, InternedId house, std::int32_t x, std::int32_t y) {
  return counted(fog, fog.disguise_detect_by_house, house, x, y);
}

std::optional<BuildingSensorDeposit> npatch_sensor_deposit(const FogState& fog, std::uint64_t building) {
  const auto found = fog.npatch_sensor_deposits.find(building);
  if (found == fog.npatch_sensor_deposits.end()) return std::nullopt;
  return found->second;
}

}  // namespace sim::vision::sensors
