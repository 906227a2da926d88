#pragma once

// A transport of the Helios extension that deletes its passengers, optionally
// paying their cost.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/helios_shields.h"
#include "rules/saved_real.h"
#include "util/state_hasher.h"

namespace rules::ini_parser {
class IniSection;
}  // namespace rules::ini_parser

namespace rules::helios_passenger_deletion {

struct PassengerDeletionSettings {
  std::int32_t rate = 0;
  bool use_cost_as_rate = false;
  bool rate_size_multiply = true;
  saved_real::Real64 cost_multiplier = helios_shields::ShieldType::kOne;
  std::optional<std::int32_t> cost_rate_cap{};
  helios_shields::AffectedHouse allowed_houses{};
  bool dont_score = false;
  bool soylent = false;
  saved_real::Real64 soylent_multiplier = helios_shields::ShieldType::kOne;
  helios_shields::AffectedHouse soylent_allowed_houses{helios_shields::AffectedHouse::kEnemies};
  bool display_soylent = false;
  helios_shields::AffectedHouse display_soylent_to_houses{};
  // Pixels, x then y.
  std::array<std::int32_t, 2> display_soylent_offset{0, 0};
  std::optional<std::string> report_sound{};
  std::vector<std::string> anim{};
  bool under_emp = false;

  // Reads the object type's section of the merged rules (a Helios read);
  // none when the rate is below 1 and the cost is not the rate.
  static std::optional<PassengerDeletionSettings> from_section(const ini_parser::IniSection& section);
  // The fields in declaration order.
  void hash_state(util::state_hasher::StateHasher& h) const;
  friend bool operator==(const PassengerDeletionSettings&, const PassengerDeletionSettings&) = default;
};

}  // namespace rules::helios_passenger_deletion
