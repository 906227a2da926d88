// Turret selection, voxel recoil, deploy and fall parts of the entity record.

#include <algorithm>

#include "sim/game_entity/game_entity.h"

namespace sim::game_entity {
namespace {

// The turret a charge turret shows for the rearm time left.
std::int32_t charge_index(const gunner::TurretSelection& selection, const gunner::GunnerType& type,
                          std::int32_t time_left) {
  // The turret count must be at least 1, or the clamp's upper bound would fall below its lower
  // one; both callers test this first.
  const std::int32_t n = type.turret_count;
  const std::int32_t d = selection.charge_turret_delay;
  if (d <= 0) return 0;
  // Widened to 64 bits so the product cannot overflow. With 4 turrets and a delay of 100, 50
  // frames left give turret 2; 100 left give 4, clamped to 3; 0 left give turret 0.
  const std::int64_t index = static_cast<std::int64_t>(n) * time_left / d;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, n - 1));
}

}  // namespace

void GameEntity::set_gunner_weapon(std::int32_t weapon, const gunner::GunnerType& type, bool extended) {
  // A charge turret's index belongs to update_charge_turret, so choosing a weapon leaves it alone.
  if (type.charge_turret) return;
  const std::int32_t limit = extended ? type.weapon_count : 18;
  // A number outside the limit falls back to weapon 0 and is not refused, so the turret lookup
  // below gets an index within the limit.
  const std::int32_t number = weapon >= 0 && weapon < limit ? weapon : 0;
  auto& selection = seldom->turret_selection;
  selection.current_weapon_number = number;
  selection.current_turret_index = type.turret_for_weapon(number);
}

bool GameEntity::update_charge_turret(std::int32_t frame, const gunner::GunnerType& type) {
  // The answer tells whether the type has a charge turret, not whether the index changed: an
  // exempt type or one without turrets also gives true.
  if (!type.charge_turret) return false;
  if (type.turret_count > 0 && !type.charge_turret_exempt) {
    auto& selection = seldom->turret_selection;
    selection.current_turret_index = charge_index(selection, type, seldom->rearm_timer.timer.time_left(frame));
  }
  return true;
}

bool GameEntity::charge_turret_rests(std::int32_t frame, const gunner::GunnerType& type) const {
  // Types whose index update_charge_turret would not touch are at rest by definition.
  if (!type.charge_turret || type.turret_count <= 0 || type.charge_turret_exempt) return true;
  const auto& rearm = seldom->rearm_timer.timer;
  if (rearm.start_frame != timer::CdTimer::kStopped && rearm.time_left(frame) > 0) return false;
  const auto& selection = seldom->turret_selection;
  // Even with the rearm time over, the turret rests only once the stored index has caught up with
  // the one update_charge_turret would set.
  return selection.current_turret_index == charge_index(selection, type, rearm.time_left(frame));
}

void GameEntity::initialize_voxel_recoil(const rules::recoil::RecoilConfig& config) {
  if (!config.enabled) {
    voxel_recoil.reset();
    return;
  }
  // Built afresh, so calling this again discards any recoil motion in progress.
  voxel_recoil::VoxelRecoil recoil;
  const auto controls = config.controls();
  for (std::size_t i = 0; i < 2; ++i) recoil.parts[i].control = controls[i];
  voxel_recoil.emplace(recoil);
}

void GameEntity::fire_voxel_recoil(bool fired) {
  if (!fired || !voxel_recoil) return;
  for (auto& part : voxel_recoil->parts) part.fire();
}

void GameEntity::update_voxel_recoil() {
  if (!voxel_recoil) return;
  for (auto& part : voxel_recoil->parts) part.update();
}

voxel_recoil::RecoilReading GameEntity::recoil_reading() const {
  if (!voxel_recoil) return {};
  const auto& parts = voxel_recoil->parts;
  // The last value is true while either part is in a nonzero state, whatever the two travels are.
  return {parts[0].travel, parts[1].travel, parts[0].state != 0 || parts[1].state != 0};
}

bool GameEntity::unit_deploying() const {
  // get_if gives null when the entity holds another kind of mission leaf, so non-units answer
  // false.
  const auto* leaf = std::get_if<mission::leaf::UnitMissionLeaf>(&mission_leaf);
  return leaf && (leaf->deploy_begin_active != 0 || leaf->deploy_reverse_active != 0);
}

bool GameEntity::is_deployed() const {
  if (category == EntityCategory::Infantry) return infantry_deploy_doing();
  const auto* leaf = std::get_if<mission::leaf::UnitMissionLeaf>(&mission_leaf);
  // Deploying and undeploying both count as deployed here; is_fully_deployed leaves out these
  // transitions.
  return leaf && (leaf->deployed != 0 || leaf->deploy_begin_active != 0 || leaf->deploy_reverse_active != 0);
}

bool GameEntity::is_fully_deployed() const {
  if (category == EntityCategory::Infantry) {
    const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&mission_leaf);
    // Doing 27 is left out, although infantry_deploy_doing accepts it: such an infantry is
    // deployed but not fully.
    return leaf && leaf->doing >= 28 && leaf->doing <= 30;
  }
  const auto* leaf = std::get_if<mission::leaf::UnitMissionLeaf>(&mission_leaf);
  return leaf && leaf->deployed != 0;
}

bool GameEntity::infantry_deploy_doing() const {
  if (category != EntityCategory::Infantry) return false;
  const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&mission_leaf);
  return leaf && leaf->doing >= 27 && leaf->doing <= 30;
}

void GameEntity::begin_bomb_fall() {
  // Only the two flags are set; the fall rate keeps its value until advance_fall_rate changes it.
  auto& state = fall.write();
  state.falling = true;
  state.dropped_as_bomb = true;
}

void GameEntity::advance_fall_rate(std::int32_t a, std::int32_t b, const FallRateType* type, bool onyx,
                                   std::int32_t e) {
  auto& state = fall.write();
  // Both a type and the switch are needed for the type's own steps and caps; otherwise the state's
  // own rule applies, and e is used only there.
  if (type == nullptr || !onyx) {
    state.advance_rate(a, b, e);
    return;
  }
  // The extension's step and cap of the case; the pair gives the default
  // caps (with a parachute, without).
  const bool parachute = state.parachute_animation.has_value();
  const std::int32_t decrement = parachute ? type->parachute_step : type->free_fall_step;
  const std::optional<std::int32_t>& cap = parachute ? type->parachute_cap : type->free_fall_cap;
  const std::int32_t floor = cap.value_or(parachute ? a : b);
  // Subtracted as unsigned so that an overflow wraps instead of being undefined.
  const auto next =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(state.rate) - static_cast<std::uint32_t>(decrement));
  // Falling is negative, so the cap is a lower bound: with a step of 3 and a cap of -8, a rate of
  // 0 goes to -3, -6 and then stays at -8.
  state.rate = std::max(next, floor);
}

}  // namespace sim::game_entity
