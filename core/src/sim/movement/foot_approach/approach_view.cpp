/*
 * Computes the time left on a countdown and tells from house facts whether an owner is human.
 */
#include "sim/movement/foot_approach/approach_view.h"

namespace sim::movement::foot_approach {

std::int32_t Countdown::time_left(std::int32_t frame) const {
  if (start == -1) return duration;
  // Unsigned subtraction wraps instead of overflowing. With start 100 and duration 30, frame 110
  // leaves 20 and frame 140 gives -10, returned as 0.
  const auto elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) - static_cast<std::uint32_t>(start));
  const auto left =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(duration) - static_cast<std::uint32_t>(elapsed));
  return left > 0 ? left : 0;
}

bool owner_counts_as_human(const ApproachView& view, InternedId owner) {
  const std::optional<ApproachHouse> house = view.house(owner);
  // An owner without a house state is human here, but not in owner_is_human.
  if (!house) return true;
  return house->is_human || (view.rules().counts_player_control_as_human && house->player_control);
}

bool owner_is_human(const ApproachView& view, InternedId owner) {
  const std::optional<ApproachHouse> house = view.house(owner);
  return house && (house->is_human || (view.rules().counts_player_control_as_human && house->player_control));
}

}  // namespace sim::movement::foot_approach
