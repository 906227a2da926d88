#pragma once

// The steps after an object's mission handler and passive acquisition:
// the crate heal of the object and its passengers and the house heal of its
// arm, with the read-only twin the steady check asks.

#include <cstdint>
#include <optional>

#include "sim/unit_ai/neighbours.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::unit_ai {

struct VisitReport;

// The house heal arms: units heal vehicles that are not organic, infantry
// heals infantry and organic vehicles.
enum class HealArm : std::uint8_t { Units, Infantry };

// The arm of an object of the category; none for structures and aircraft.
std::optional<HealArm> heal_arm_of(const game_entity::GameEntity& object, const rules::object_type::ObjectType& type);

// 2 x strength x level / 100 (each product saturating), at least 1.
std::int32_t crate_heal_amount(std::int32_t strength, std::uint16_t level);

// Whether the frame is a crate-heal frame: room options, extra upgrade
// crates on, and a multiple of 45.
bool crate_heal_frame(const Simulation& world, std::int32_t frame);

// The house heal of one arm at the frame.
void house_heal_arm(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id, HealArm arm,
                    std::int32_t frame);

// Whether the house heal would act on the object at the frame; reads only.
bool house_heals(const Simulation& world, const game_entity::GameEntity& object,
                 const rules::object_type::ObjectType& type, std::int32_t frame, const rules::ruleset::RuleSet& rules);

// The after-acquisition steps; false when the object is gone or no longer
// alive, and the turn ends. A spawn manager takes its turn through `spawns`.
StepResult<bool> techno_after_acquisition(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool resting,
                                          VisitReport& report, SpawnTurns* spawns = nullptr);

}  // namespace sim::unit_ai
