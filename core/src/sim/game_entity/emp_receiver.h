#pragma once

// The entity side of the EMP: the frames a pulse adds, the cell-spread walk,
// the count-down, the threshold and the immunity rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/object_type/category.h"
#include "rules/onyx_emp.h"
#include "sim/game_entity/game_entity.h"
#include "util/native_x87.h"

namespace sim::game_entity::emp::receiver {

// d × modifier for d > 0, else d; chopped to an i32 (−2147483648 when out of
// range).
std::int32_t duration_delta(std::int32_t duration, util::native_x87::NativeF64Bits modifier);

// The EMP frames after a pulse of `delta` with cap `cap` on `remaining`
// frames; may be negative (the caller stores at least 0).
std::int32_t accumulated_remaining(std::int32_t remaining, std::int32_t delta, std::int32_t cap);

// The rings a spread walks: the chopped x87 sum spread + 0.99, truncated.
std::int32_t spread_ring_count(util::native_x87::NativeF64Bits spread);

// Calls visit(x, y) for the centre cell, then for rings 1 to min(rings, 256):
// the cells with max(|dx|, |dy|) + floor(min(|dx|, |dy|) / 2) = k, row by row
// from dy = −k and by ascending dx. Coordinates may lie outside the map.
template <class F>
void for_each_spread_cell(std::int32_t cx, std::int32_t cy, std::uint32_t rings, F&& visit) {
  visit(cx, cy);
  const std::int32_t last = static_cast<std::int32_t>(rings < 256 ? rings : 256);
  for (std::int32_t k = 1; k <= last; ++k) {
    for (std::int32_t dy = -k; dy <= k; ++dy) {
      const std::int32_t ay = dy < 0 ? -dy : dy;
      for (std::int32_t dx = -k; dx <= k; ++dx) {
        const std::int32_t ax = dx < 0 ? -dx : dx;
        const std::int32_t big = ax > ay ? ax : ay;
        const std::int32_t small = ax > ay ? ay : ax;
        if (big + small / 2 == k) visit(cx + dx, cy + dy);
      }
    }
  }
}

// Whether the object's EMP time exceeds threshold t; `high_flying` is the
// locomotion's answer for the object.
bool onyx_emp_threshold_exceeded(const GameEntity& entity, std::int32_t threshold, bool high_flying);

// What the per-frame count-down asks of the world.
enum class CountDown : std::uint8_t {
  // Still under EMP, nothing to do.
  Wait,
  // Still under EMP: the object is to be switched off (`last_mission` set).
  Deactivate,
  // The frames ran out: switch the object on.
  Disable,
};

// One frame of `remaining`; the object must have frames left.
CountDown count_down(GameEntity& entity);

// The type's EMP sparkle name when it states the key (an empty value means
// none), else the general one.
std::optional<std::string> default_sparkle(const rules::onyx_emp::EmpTypeRules& type, std::string_view general);

// The sparkle an undeployed unit takes: the old sparkle's type name, unless
// it is (ASCII case-insensitively) the old type's default, then the new
// type's default.
std::optional<std::string> undeployed_sparkle(std::optional<std::string_view> old_sparkle_type,
                                              const std::optional<std::string>& old_default,
                                              const std::optional<std::string>& new_default);

}  // namespace sim::game_entity::emp::receiver
