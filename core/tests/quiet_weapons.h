#pragma once

// The open weapon answers with a fire visit that fires nothing, an area
// damage that hits nothing and the world's end of targeting, for tests that run a module without a match (the
// match answers both with the fire and damage modules).

#include <cstdint>
#include <optional>

#include "sim/lifecycle/targeting.h"
#include "sim/match/open_questions/weapons_and_damage.h"

namespace quiet_weapons {

class QuietWeapons : public sim::match::open_questions::OpenWeaponsDamage {
 public:
  sim::roles::StepResult<sim::world::object_turn::CommitFlags> commit_fire_visit(sim::world::Simulation&,
                                                                                 sim::world::frame_inputs::FrameInputs&,
                                                                                 std::uint64_t) override {
    return sim::world::object_turn::CommitFlags{};
  }
  bool apply_area_damage(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&, const sim::roles::Coord&,
                         std::int32_t, sim::intern::InternedId, std::optional<std::uint64_t>) override {
    return false;
  }
  // Targeting ends as the match ends it.
  void stop_all_targeting_target(sim::world::Simulation& world, std::uint64_t id) override {
    sim::world::lifecycle::stop_all_targeting_target(world, sim::combat::attack_target::EntityTarget{id});
  }
};

}  // namespace quiet_weapons
