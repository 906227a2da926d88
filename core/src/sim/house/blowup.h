#pragma once

// The blow-up of a house: what it owns destroyed outright, all of it or
// the objects of one kind.

#include <cstdint>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}

namespace sim::house {

enum class BlowupScope : std::uint8_t { All = 0, Buildings = 1, LandUnits = 2, NavalUnits = 3 };

// The outright kill of one object: a direct damage of the amount with the
// warhead, committed at once with its deaths.
class ObjectKill {
 public:
  virtual ~ObjectKill() = default;
  virtual void kill(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                    std::int32_t damage, intern::InternedId warhead) = 0;
};

// Whether the house's blow-up of the scope takes the object: one the house
// owns; outside `All` only a placed one of the scope's kind. No mind-control
// link names a controller yet, so the owner of record is the owner.
bool blown_up_with(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                   const game_entity::GameEntity& object, intern::InternedId house, BlowupScope scope);

// Kills every object the scope takes, in id order, with a direct damage of
// its current health and the rules' C4 warhead; objects made meanwhile are
// visited too. Rules that name no C4 warhead kill nothing. Under the Onyx
// rules a returnable tech building due back to its passive first owner is
// left standing: handing it over is not built.
void house_blowup(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, intern::InternedId house,
                  BlowupScope scope, ObjectKill& kill);

}  // namespace sim::house
