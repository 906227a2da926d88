#pragma once

// What an uncloaking cell contact reads of the world: the cloak values of
// the contact's type come from the rules. The start-uncloaking transition
// and the cloak sounds are not built; their answers are the neutral ones
// below.

#include <cstdint>
#include <optional>

#include "sim/movement/cell_contact.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_cell_contact {

// Borrows the world and the rules for as long as it lives.
class WorldCellContact final : public movement::cell_contact::CellContactHost {
 public:
  WorldCellContact(const world::Simulation& world, const rules::ruleset::RuleSet& rules)
      : world_(world), rules_(rules) {}

  // The type's CloakingSpeed and its own CloakingStages, when it has them.
  std::optional<movement::cell_contact::CloakType> cloak_type(std::uint64_t object) const override;
  // Cloaking: the transitions are not built; nothing changes.
  movement::cell_contact::CloakUpdate start_uncloaking(std::uint64_t object,
                                                       const movement::cell_contact::UncloakRequest&) override {
    return {.receiver = object, .changed = false};
  }
  // Sounds: the cloak sounds are not played yet.
  void emit_configured_cloak_sound(std::uint64_t, const std::optional<movement::cell_contact::CloakType>&) override {}

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::match::world_cell_contact
