#include "sim/house/direct_kill.h"

#include <utility>

#include "sim/combat/damage_area.h"
#include "sim/combat/receiver_run.h"
#include "sim/combat/world_damage.h"
#include "sim/world/frame_inputs.h"

namespace sim::house {

namespace {

// The receiver switches of an outright kill: the war-factory and fence
// protections are lifted and nobody leaves the body.
constexpr std::uint8_t kForced = 1;
constexpr std::uint8_t kNoCrew = 1;

}  // namespace

void DirectKill::kill(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                      std::int32_t damage, intern::InternedId warhead) {
  const auto bound = neighbours_.bind(inputs);
  combat::receiver_run::ReceiverRun run;
  combat::death_effects::DeathEffects death;
  const combat::combat_aoe::ObjectReceiver receiver{
      .target = id, .damage = damage, .warhead = warhead, .forced = kForced, .crew = kNoCrew};
  combat::damage_area::commit_entity(world, run, receiver, inputs.rules, neighbours_, death);
  death.append(std::move(run.death));
  combat::damage_area::commit_death_effects(world, std::move(death), neighbours_);
}

}  // namespace sim::house
