/*
 * Carries an infantryman through deploying and undeploying by starting the matching actions. A
 * request starts the Deploy action, either directly or from a pending mark on the mission leaf
 * that pending_deploy_stop consumes. When Deploy or Undeploy has finished, deploy_completion
 * starts the resting action, Deployed or Ready, and brings the crush immunity into line with it.
 * Each start goes through a host built for that one call.
 */
#include "sim/object_pass/infantry_deploy.h"

#include <variant>

#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/infantry_action.h"
#include "sim/lifecycle/pointer_expiry.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::world::infantry_deploy {

namespace {

namespace doing = movement::infantry_action::doing;
using game_entity::GameEntity;

}  // namespace

util::Result<void> request_deploy(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                  InfantryTurnServices& services) {
  infantry_turn::WorldInfantryActionHost host(world, inputs, services);
  auto started = movement::infantry_action::infantry_do_action_from(host, id, doing::kDeploy, false, false);
  if (!started) return std::unexpected(std::move(started.error()));
  return {};
}

util::Result<void> pending_deploy_stop(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                       InfantryTurnServices& services) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return util::fail("pending deployment Stop receiver retired");
  auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&e->mission_leaf);
  if (leaf == nullptr || leaf->pending_deploy == 0) return {};
  // The mark is cleared before the request, so one mark gives one attempt even if the action fails
  // to start.
  leaf->pending_deploy = 0;
  return request_deploy(world, inputs, id, services);
}

util::Result<bool> deploy_completion(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t finished,
                                     InfantryTurnServices& services) {
  if (finished != doing::kDeploy && finished != doing::kUndeploy) {
    return util::fail("deployment completion received Doing {}", finished);
  }
  const bool deployed = finished == doing::kDeploy;
  // The finished action is not interruptible, so its successor is forced.
  infantry_turn::WorldInfantryActionHost host(world, inputs, services);
  auto next = movement::infantry_action::infantry_do_action_from(host, id, deployed ? doing::kDeployed : doing::kReady,
                                                                 true, false);
  if (!next) return std::unexpected(std::move(next.error()));
  // The entity is looked up only after the action has started, since starting it may change the
  // store. Failures from here on leave the new action in place.
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return util::fail("deployment completion receiver retired");
  const rules::object_type::ObjectType* type = world_reads::type_of(world, inputs.rules, id);
  if (type == nullptr) return util::fail("deployment completion requires the Infantry type");
  // Types that may be crushed while deployed keep whatever immunity value they had; for the others
  // it is 1 after Deploy and 0 after Undeploy.
  if (!type->movement.deployed_crushable) e->seldom->native_crush_immunity.value = deployed ? 1 : 0;
  if (deployed) lifecycle::shorten_passive_scan_timer(world, id);
  return deployed;
}

}  // namespace sim::world::infantry_deploy
