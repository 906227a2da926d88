#pragma once

// The world's half of the object entry rules: a cell the terrain blocks
// refuses entry, the world's foot entry over a cell's ground layer and its
// occupants, and the fresh track's target stored into the locomotor.

#include <cstdint>

#include "sim/roles/object_entry.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::match::path_answers {
class WorldPathAnswers;
}

namespace sim::match::world_object_entry {

class WorldObjectEntry : public virtual roles::ObjectEntry {
 public:
  // The paths and the rules must outlive this.
  WorldObjectEntry(const path_answers::WorldPathAnswers& paths, const rules::ruleset::RuleSet& rules)
      : paths_(paths), rules_(rules) {}

  // A cell the terrain blocks refuses entry (7), as does every cell of a
  // world without a terrain; every other cell may be entered (0) until the
  // object entry rules land.
  std::uint8_t foot_can_enter_with_facts(const world::Simulation& world, std::uint64_t actor,
                                         ::map::cell_grid::NativeCellIdentity cell,
                                         const locomotion::track_fresh::EntryMoverFacts& mover) const override;
  // The world's foot entry over the cell's ground layer and its occupants.
  util::Result<std::uint8_t> foot_can_enter_ahead(world::Simulation& world, std::uint64_t actor,
                                                  world::track_arming::TrackCell cell, std::uint8_t octant,
                                                  std::int32_t level) override;
  roles::StepResult<std::uint8_t> foot_can_enter(const world::Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                                 std::int32_t cell_y, std::uint8_t facing, std::int32_t level) override;
  // Stores the target fraction fresh_track_target answers into the
  // object's locomotor; nothing for an object without one.
  void publish_fresh_track_target(world::Simulation& world, std::uint64_t id, std::int32_t type_speed,
                                  world::track_arming::TrackCell cell) override;

 protected:
  ~WorldObjectEntry() override = default;

 private:
  const path_answers::WorldPathAnswers& paths_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::match::world_object_entry
