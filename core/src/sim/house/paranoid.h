#pragma once

// The computer players' paranoid reaction, which a human alliance or a
// computer's defeat sets off.

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::house {

// Every live computer house allies every other live computer house and
// breaks with every live human house. Only where alliances are allowed (or
// the policy ignores that), no nearest enemy is chosen and no computer slot
// has a team; a network game also needs a human that is no observer.
void computer_paranoid(world::Simulation& world, const rules::ruleset::RuleSet& rules);

}  // namespace sim::house
