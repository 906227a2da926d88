/*
 * Decides whether a moving foot object may end its move in the cell it is entering because its
 * attack target is in reach. It reads facts through the host and changes nothing. Target, weapon
 * and place are looked up first, then one of two range tests runs depending on whether the mover
 * is open-topped, and the mission and navigation queue have the last word.
 */
#include "sim/movement/foot_range_stop.h"

#include "util/native_x87/sqrt_approx.h"

namespace sim::movement::foot_range_stop {

namespace {

std::int32_t height_of(const RangePoint& point) {
  // Without an exact height each level counts 104 leptons, so level 3 gives 312; the unsigned
  // product wraps instead of overflowing.
  return point.exact_height ? *point.exact_height
                            : static_cast<std::int32_t>(static_cast<std::uint32_t>(point.height_level) * 104u);
}

}  // namespace

bool foot_per_cell_range_stop(const RangeStopHost& host, std::uint64_t mover) {
  const std::optional<std::uint64_t> target = host.target_object(mover);
  if (!target) return false;
  const std::optional<SelectedWeapon> weapon = host.selected_weapon(mover, *target);
  if (!weapon) return false;
  const std::optional<RangePoint> at_target = host.place(*target);
  if (!at_target || host.is_structure(*target)) return false;
  if (host.open_topped(mover)) {
    const std::optional<RangePoint> at_mover = host.place(mover);
    if (!at_mover) return false;
    const std::int32_t distance = util::native_x87::distance_3d_leptons(
        {at_mover->x, at_mover->y, height_of(*at_mover)}, {at_target->x, at_target->y, height_of(*at_target)});
    if (distance >= weapon->range) return false;
  } else {
    if (!host.has_map_cells() || weapon->kind == 2) return false;
    // The division truncates, so an x of 1000 is cell 3.
    const std::int32_t answer = host.cell_target_in_range(mover, static_cast<std::int16_t>(at_target->x / 256),
                                                          static_cast<std::int16_t>(at_target->y / 256));
    if (answer != 1 && answer != 3) return false;
  }
  const std::int32_t mission = host.mission(mover);
  if (mission != kMissionAttack && mission != kMissionAreaGuard && mission != kMissionHunt &&
      mission != kMissionRescue) {
    return false;
  }
  return host.nav_queue_empty(mover);
}

}  // namespace sim::movement::foot_range_stop
