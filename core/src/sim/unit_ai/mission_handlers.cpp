#include "sim/unit_ai/mission_handlers.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/greatest_threat.h"
#include "sim/unit_ai/foot_dispatch.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;

constexpr std::uint8_t kHuntScanKind = 2;

std::int32_t frame_of(const Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

// The current mission's delay, the fallback's when the object has none or
// is gone.
std::int32_t current_mission_delay(Simulation& world, const FrameInputs& inputs, std::uint64_t id,
                                   std::int32_t fallback) {
  const GameEntity* e = world.substrate.store.get(id);
  const std::int32_t current = e != nullptr ? mission_of(e->mission.current) : kNoMission;
  return mission_delay(world, inputs, current == kNoMission ? fallback : current);
}

}  // namespace

bool hunt_scans(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return true;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  return type == nullptr || !type->behaviour.stupid_hunt;
}

bool hunt_scan(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  combat::greatest_threat::ScanRequest request;
  request.kind = kHuntScanKind;
  auto outcome = combat::greatest_threat::greatest_threat_for_entity(world, inputs.rules, id, request);
  const std::optional<combat::attack_target::TargetKind> target =
      combat::greatest_threat::commit_threat_scan(world, id, std::move(outcome));
  if (target) neighbours.authority.assign_target(world, id, target);
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->attack_target.target.has_value();
}

HandlerAnswer evaluate_foot_hunt(Simulation& world, FrameInputs& inputs, std::uint64_t id, AiNeighbours& neighbours) {
  const bool found = hunt_scans(world, inputs, id) && hunt_scan(world, inputs, id, neighbours);
  const GameEntity* e = world.substrate.store.get(id);
  const bool infantry = e != nullptr && e->category == map::entities::EntityCategory::Infantry;
  // Infantry's special missions (capture, sabotage, theft) and the idle
  // and campaign marches of a hunter that found nothing wait on their
  // owners; a found target is approached.
  if (found && !infantry) neighbours.foot.approach_target(world, inputs, id);
  return {current_mission_delay(world, inputs, id, kHunt), kNoMission};
}

HandlerAnswer evaluate_foot_guard_cadence(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                          std::int32_t mission) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e != nullptr) {
    const std::uint32_t left = e->seldom->rearm_timer.remaining(frame_of(world));
    if (left > 0) return {static_cast<std::int32_t>(left), kNoMission};
    if (!e->seldom->distributed_fire->candidates.empty()) {
      const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
      if (type != nullptr && type->combat.distributed_fire) return {0, kNoMission};
    }
  }
  return {mission_delay(world, inputs, mission), kNoMission};
}

}  // namespace sim::unit_ai
