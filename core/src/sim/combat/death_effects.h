#pragma once

// What one damage run leaves to be carried out after its commit: the
// victims whose death was handled, the bodies to remove, the loss notices
// and the change marks. Moved, never shared.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/combat/smudge_request.h"
#include "sim/intern/intern.h"

namespace sim::combat::death_effects {

struct UnitLostEvent {
  // Absent: the default loss announcement.
  std::optional<std::string> announcement{};
  std::uint8_t announcement_flag = 0;
  intern::InternedId owner{};
  intern::InternedId type{};
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  friend bool operator==(const UnitLostEvent&, const UnitLostEvent&) = default;
};

struct DeathEffects {
  // Every victim whose death was finished, in order.
  std::vector<std::uint64_t> dead{};
  // Victims whose bodies the consequences remove, in order.
  std::vector<std::uint64_t> uninit{};
  std::vector<UnitLostEvent> unit_lost{};
  // Craters and scorch marks the detonation commit places.
  std::vector<smudge_request::SmudgeRequest> smudges{};
  bool building_died = false;
  bool second_change = false;
  friend bool operator==(const DeathEffects&, const DeathEffects&) = default;

  bool empty() const { return *this == DeathEffects{}; }
  // Moves each list of `source` to the end of this one's and ORs the flags;
  // `source` is left empty.
  void append(DeathEffects&& source) {
    const auto move_into = [](auto& to, auto& from) {
      to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
      from.clear();
    };
    move_into(dead, source.dead);
    move_into(uninit, source.uninit);
    move_into(unit_lost, source.unit_lost);
    move_into(smudges, source.smudges);
    building_died = building_died || source.building_died;
    second_change = second_change || source.second_change;
    source.building_died = false;
    source.second_change = false;
  }
};

}  // namespace sim::combat::death_effects
