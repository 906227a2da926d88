#pragma once

// Recording a kill: the victim's score value, the experience the killer (or
// the object that earned it) gains, the victim's kill record and the two
// houses' statistics.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::record_kill {

// Who killed: nobody, the attacker object (it may be gone), or a house only.
struct NoCredit {
  friend bool operator==(NoCredit, NoCredit) = default;
};
struct ObjectCredit {
  std::uint64_t attacker = 0;
  friend bool operator==(ObjectCredit, ObjectCredit) = default;
};
struct HouseCredit {
  intern::InternedId house{};
  friend bool operator==(HouseCredit, HouseCredit) = default;
};
using KillCredit = std::variant<NoCredit, ObjectCredit, HouseCredit>;

// (entity id, gain in hundredths) of each experience gain of at least 1.
using ExperienceGained = std::vector<std::pair<std::uint64_t, std::int64_t>>;

struct AwardResult {
  // The object whose experience changed, if any.
  std::optional<std::uint64_t> gainer{};
  std::int32_t points = 0;
  friend bool operator==(const AwardResult&, const AwardResult&) = default;
};

// Nothing for a victim that is gone. `victim_value` is the victim type's
// cost; `owner_change` marks a "kill" that is a change of owner. The
// experience follows the retail rules (transport, killer, missile spawner,
// building occupant); the Onyx bounty and veterancy rules are not applied.
AwardResult record_kill_and_award(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t victim,
                                  const KillCredit& credit, std::int32_t victim_value, bool owner_change,
                                  ExperienceGained* gained);

// The victim's value: its type's cost (0 when the type does not resolve).
std::int32_t victim_value(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t victim);

}  // namespace sim::combat::record_kill
