/*
 * Turns start positions and teams into single shell integers and back, and switches a human slot
 * between playing and watching. Both pairs of converters share one marker, so a converted choice
 * reads back as the same choice.
 */
#include "sim/session/launch_slots.h"

namespace sim::session {

namespace {
constexpr std::int32_t kShellAuto = -2;
}

std::int32_t start_shell_value(const LaunchStartPosition& start) {
  const auto p = start_index(start);
  return p ? *p : kShellAuto;
}

std::optional<LaunchStartPosition> start_from_shell_value(std::int32_t value) {
  std::optional<LaunchStartPosition> start;
  if (value == kShellAuto) start.emplace(std::in_place_index<0>);
  // The range test comes before the cast, so 256 gives no choice instead of wrapping to start 0.
  if (value >= 0 && value <= 255) start.emplace(std::in_place_index<1>, static_cast<std::uint8_t>(value));
  return start;
}

std::int32_t team_shell_value(const LaunchTeam& team) {
  const auto t = team_number(team);
  return t ? *t : kShellAuto;
}

std::optional<LaunchTeam> team_from_shell_value(std::int32_t value) {
  std::optional<LaunchTeam> team;
  if (value == kShellAuto) team.emplace(std::in_place_index<0>);
  if (value >= 0 && value <= 255) team.emplace(std::in_place_index<1>, static_cast<std::uint8_t>(value));
  return team;
}

// Turning observing off for a slot that already plays changes nothing, so its group survives; a
// slot that was observing returns as group 0.
void SkirmishHumanSlot::set_observer(bool observer) {
  if (observer) {
    role = ObserverRole{};
  } else if (is_observer()) {
    role = PlayerRole{};
  }
}

}  // namespace sim::session
