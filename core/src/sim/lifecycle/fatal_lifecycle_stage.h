#pragma once

// The world-level effects of the lifecycle stage that damage left an object
// in: a damage level refreshes its smoke, a building's death ejects its
// occupants and puts its light out, and a removal takes the object out of
// the world (a building leaving rubble and uncovering its crate). The
// services it calls are reached through LifecycleStageHost.

#include <cstdint>

#include "map/entities.h"
#include "rules/rubble_catalogs.h"
#include "sim/combat/receiver_run.h"
#include "sim/world/frame_effects.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace rules::rubble_catalogs {
struct RubbleArt;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::fatal_lifecycle_stage {

using combat::receiver_run::CellRef;
using map::entities::EntityCategory;

// Stages below this one are damage levels.
inline constexpr std::uint8_t kBuildingDeath = 6;
// This stage and any higher one remove the object.
inline constexpr std::uint8_t kRemoval = 7;

// Rubble placement answers.
inline constexpr std::uint8_t kRubbleContinue = 1;
inline constexpr std::uint8_t kRubbleStopTargetingCell = 2;

struct RubbleStep {
  std::uint8_t result = 0;
  CellRef cell;
};

// The caller's context of a removal; data is the caller's own.
struct RemovalContext {
  std::uint64_t data = 0;
  friend bool operator==(const RemovalContext&, const RemovalContext&) = default;
};

class LifecycleStageHost {
 public:
  virtual ~LifecycleStageHost() = default;
  virtual void maintain_damage_smoke_after_receive(Simulation& world, std::uint64_t id, std::uint8_t stage) = 0;
  virtual void sell_building_occupants(Simulation& world, std::uint64_t id, bool flag) = 0;
  // When the entity has a light source that is on: switches it off and
  // appends a lighting event of kind 3 with the entity id and the light's
  // data.
  virtual void switch_off_light(Simulation& world, std::uint64_t id) = 0;
  virtual void uninit_with_context(Simulation& world, std::uint64_t id, const RemovalContext& context,
                                   frame_effects::FrameEffects effects) = 0;
  // Starts a rubble placement over the type's foundation at the cell, and
  // walks it one cell at a time.
  virtual void begin_rubble(Simulation& world, const rules::rubble_catalogs::RubbleArt& art,
                            const rules::object_type::ObjectType& type, CellRef at) = 0;
  virtual RubbleStep rubble_cell(Simulation& world) = 0;
  // Every object stops targeting the cell.
  virtual void stop_all_targeting_cell(Simulation& world, CellRef cell) = 0;
  // Records the rubble building type at the cell when the world has an
  // overlay grid.
  virtual void set_rubble_building_type(Simulation& world, intern::InternedId type, CellRef at) = 0;
  virtual void place_crate_beneath(Simulation& world, CellRef at) = 0;
};

// Carries out the stage for the object; a missing object or a type that
// does not resolve skips the steps that need them.
void apply_fatal_lifecycle_stage(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint8_t stage,
                                 std::uint64_t id, EntityCategory category, const RemovalContext& context,
                                 const frame_effects::FrameEffects& effects, LifecycleStageHost& host);

}  // namespace sim::world::fatal_lifecycle_stage
