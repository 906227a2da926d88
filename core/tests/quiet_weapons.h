#pragma once

// The open weapon answers with a fire visit that fires nothing and an area
// damage that hits nothing, for tests that run a module without a match (the
// match answers both with the fire and damage modules).

#include <cstdint>
#include <optional>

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
};

}  // namespace quiet_weapons
