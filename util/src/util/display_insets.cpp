/*
 * Asks the installed hook for the inset in surface pixels and scales each axis to the frame in
 * integer arithmetic. The hook sits in one process-wide cell, so install must run before
 * frame_offset can return anything but zero.
 */
#include "util/display_insets.h"

#include <limits>

#include "util/hook_cell.h"

namespace util::display_insets {
namespace {

hook_cell::HookCell<Hooks>& cell() {
  static hook_cell::HookCell<Hooks> hooks;
  return hooks;
}

}  // namespace

void install(Hooks hooks) { (void)cell().fill(hooks); }

std::int32_t scale(std::int32_t inset, std::uint32_t frame, std::uint32_t surface) {
  if (surface == 0) return inset;
  // Exact in integers: |inset| * frame < 2^63, doubled and offset below 2^65.
  const bool negative = inset < 0;
  // Widening to 64 bits before negating keeps the smallest inset from overflowing.
  const unsigned __int128 magnitude =
      static_cast<unsigned __int128>(negative ? -static_cast<std::int64_t>(inset) : inset) * frame;
  // Adding half the divisor rounds halves up on the magnitude: inset 5, frame 1, surface 2 gives
  // (10 + 2) / 4 = 3, and -5 gives -3.
  const unsigned __int128 rounded = (magnitude * 2 + surface) / (static_cast<unsigned __int128>(surface) * 2);
  constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<std::int32_t>::max());
  if (negative) {
    // The negative side reaches one further, to 2^31.
    return rounded > kMax + 1 ? std::numeric_limits<std::int32_t>::min()
                              : static_cast<std::int32_t>(-static_cast<std::int64_t>(rounded));
  }
  return rounded > kMax ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(rounded);
}

Offset frame_offset(std::uint32_t frame_width, std::uint32_t frame_height, std::uint32_t surface_width,
                    std::uint32_t surface_height) {
  const Hooks* hooks = cell().get();
  if (hooks == nullptr || hooks->insets == nullptr) return {};
  const Offset inset = hooks->insets();
  return {scale(inset.x, frame_width, surface_width), scale(inset.y, frame_height, surface_height)};
}

}  // namespace util::display_insets
