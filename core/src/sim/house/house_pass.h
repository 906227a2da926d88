#pragma once

// The houses' turn in the late region of a frame, house by house in array
// order: power and radar, outcome admission, a due house's death, the power
// totals, and the elimination of a house that holds nothing. A dying or
// eliminated house is blown up through the kill in use. Teams, notices,
// strategy and production choices are not run yet.

#include "sim/world/frame_hosts.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::house {

class ObjectKill;

class HousePass final : public world::frame_hosts::HousePassHost {
 public:
  // The kill is the outright kill of a blow-up; both must outlive this.
  HousePass(const rules::ruleset::RuleSet& rules, ObjectKill& kill) : rules_(rules), kill_(kill) {}

  std::size_t house_count(const world::Simulation& world) const override;
  bool uses_elimination_results(const world::Simulation& world) const override;
  world::frame_hosts::StepResult<> upkeep_before_outcome(world::Simulation& world,
                                                         world::frame_inputs::FrameInputs& inputs,
                                                         std::size_t house) override;
  std::optional<world::frame_completion::HouseOutcomeKind> ready_outcome(const world::Simulation& world,
                                                                         std::size_t house) const override;
  bool local_client_watches(const world::Simulation& world) const override;
  bool is_local_player_house(const world::Simulation& world, std::size_t house) const override;
  world::frame_hosts::StepResult<> admit_outcome(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                 std::size_t house,
                                                 world::frame_completion::HouseOutcomeKind kind) override;
  world::frame_hosts::StepResult<> upkeep_after_outcome(world::Simulation& world,
                                                        world::frame_inputs::FrameInputs& inputs,
                                                        std::size_t house) override;
  world::frame_hosts::StepResult<std::optional<world::frame_completion::EncodedCommand>> defeat_check(
      world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::size_t house) override;
  world::frame_hosts::StepResult<> raise_house_tags(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                    std::size_t house) override;
  world::frame_hosts::StepResult<> update_strategy(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                   std::size_t house) override;
  void rescan_ore(world::Simulation& world, std::size_t house) override;
  world::frame_hosts::StepResult<std::vector<world::frame_completion::EncodedCommand>> upkeep_late(
      world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::size_t house) override;

 private:
  // Destroys everything the house owns.
  void blow_up(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, intern::InternedId house);

  const rules::ruleset::RuleSet& rules_;
  ObjectKill& kill_;
};

}  // namespace sim::house
