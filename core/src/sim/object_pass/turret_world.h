#pragma once

// The world's answers to the turret facing decision: the object's type, its
// targets as lepton points, its current weapon and its motion. Reads only.

#include "sim/movement/turret.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::turret_world {

class WorldTurret final : public movement::turret::TurretHost {
 public:
  WorldTurret(const Simulation& world, const rules::ruleset::RuleSet& rules) : world_(world), rules_(rules) {}

  const rules::object_type::ObjectType* type_of(const game_entity::GameEntity& entity) const override;
  std::optional<movement::ground_pose::WorldXy> attack_target_point(
      const game_entity::GameEntity& entity) const override;
  std::optional<movement::ground_pose::WorldXy> nav_target_point(const game_entity::GameEntity& entity) const override;
  std::optional<bool> current_weapon_omni_fire(const game_entity::GameEntity& entity,
                                               const rules::object_type::ObjectType& type) const override;
  bool is_moving(const game_entity::GameEntity& entity) const override;
  // No object links to a bunker yet.
  bool linked_to_bunker(const game_entity::GameEntity& entity) const override;
  bool is_fully_deployed(const game_entity::GameEntity& entity) const override;
  std::int32_t guard_area_targeting_delay() const override;
  bool zavido() const override;
  // No freeze rules yet: nothing is frozen.
  bool zavido_frozen(const game_entity::GameEntity& entity, const rules::object_type::ObjectType& type) const override;

 private:
  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
};

}  // namespace sim::world::turret_world
