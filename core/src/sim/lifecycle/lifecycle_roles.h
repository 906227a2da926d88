#pragma once

// The object lifecycle's answers to the roles the frame and the movement ask
// it: the pass's spawn latch, deferred deletion, uninit and detach-all.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "sim/roles/object_lifecycle.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::roles {
class DisplayLayers;
class Triggers;
}  // namespace sim::roles
namespace sim::world::lifecycle::placement {
struct BuildingPut;
}
namespace sim::world::movement_wiring {
class MovementNeighbours;
}

namespace sim::world::lifecycle {

class RevealIdle;

class WorldLifecycle : public virtual roles::Lifecycle {
 public:
  // The deletions ever queued; the other counters have no owner yet and
  // stay 0.
  world::frame_hosts::PassCounters pass_counters(const Simulation& world) const override;
  bool take_spawned_during_pass(Simulation& world) override;
  // A kind byte above 4 is a broken invariant: only our own code queues.
  void queue_deletion(Simulation& world, std::uint8_t kind, std::uint64_t id) override;
};

// A building's placement marks as the owner change asks for them: removed,
// then put again cell by cell, the put carried from its beginning to its
// end. A foot object keeps its marks through an owner change (the
// movement's foot marks hold them). Until bound to the rules and the
// display layers nothing is marked.
class WorldPlacementMarks : public virtual roles::Lifecycle {
 public:
  WorldPlacementMarks();
  ~WorldPlacementMarks() override;

  void bind_marks(const rules::ruleset::RuleSet* rules, const roles::DisplayLayers* display) {
    rules_ = rules;
    display_ = display;
  }

  void unmark_entity_remove(Simulation& world, std::uint64_t id) override;
  void begin_mark_entity_put(Simulation& world, std::uint64_t id) override;
  // The cells of the put begun for the building; 0 without one.
  std::size_t building_cells(const Simulation& world, std::uint64_t id) const override;
  void mark_building_cell_put(Simulation& world, std::uint64_t id, std::size_t cell) override;
  void finish_building_put(Simulation& world, std::uint64_t id) override;

 private:
  const rules::ruleset::RuleSet* rules_ = nullptr;
  const roles::DisplayLayers* display_ = nullptr;
  std::map<std::uint64_t, std::unique_ptr<placement::BuildingPut>> puts_;
};

// Uninit and detach-all take the foot objects' cell marks off through the
// movement's neighbours, which the holder hands out with the team scripts
// and the idle entry in use.
class WorldObjectRemoval : public virtual roles::ObjectLifecycle {
 public:
  void uninit(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t victim) override;
  void detach_all(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) override;
  util::Result<void> uninit_crashed(Simulation& world, frame_inputs::FrameInputs& inputs, std::uint64_t id) override;

 protected:
  ~WorldObjectRemoval() override = default;
  virtual movement_wiring::MovementNeighbours& removal_neighbours() = 0;
  // The team scripts that take a removed object out of its team; none
  // leaves team membership as it is.
  virtual roles::Triggers* removal_teams() = 0;
  // The idle entry of an object the removal reveals (a parasite let out of
  // its host).
  virtual RevealIdle& removal_idle() = 0;
};

}  // namespace sim::world::lifecycle
