/*
 * Turns a firer held in the world into the muzzle point of one shot, without changing the world.
 * The work runs from shot_coordinate through shot_coordinate_with_burst, which takes the firer's
 * position and facings at a frame from fire_pose and passes them, with the shot's own facts, to
 * fire_coordinate_at_pose. Structures take a path of their own: structure_aim turns them toward
 * their target, and their position is shifted by half a cell. Positions are in leptons, 256 to a
 * cell.
 */
#include "sim/combat/fire_coord_world.h"

#include "rules/art_data.h"
#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/aim_coord.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/simulation.h"
#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"
#include "util/pixel_conversion.h"

namespace sim::combat::fire_coord_world {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;

// Cell 10 with a sub-cell part of 128 gives 2688, the middle of that cell.
std::int32_t lepton_of(std::uint16_t cell, movement::ground_pose::FixedI32 sub) {
  return static_cast<std::int32_t>(cell) * 256 + sub.whole();
}

// A structure's facing toward its target: from the centre of its
// foundation, moved by the art's fire pixel offset.
std::optional<std::uint16_t> structure_aim(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                           const GameEntity& firer, const rules::object_type::ObjectType& type,
                                           const rules::art_data::ArtEntry* art) {
  // An empty result makes fire_pose fall back on the structure's rounded turret facing.
  if (!firer.attack_target.target) return std::nullopt;
  if (const auto* entity = std::get_if<attack_target::EntityTarget>(&*firer.attack_target.target)) {
    // A target that has left the store has no point to aim at, so it counts as no target.
    if (world.substrate.store.get(entity->id) == nullptr) return std::nullopt;
  }
  const auto target = aim_coord::target_coordinate(world, rules, firer.stable_id, *firer.attack_target.target);
  const auto [width, height] = rules::foundation::dimensions(type.projected.foundation);
  // Taking 128 off moves a position at the middle of its cell to the cell's corner, and width
  // times 128 is half the foundation. At cell 10, sub-cell 128 and width 3 this gives 2688 + 384 -
  // 128 = 2944, the middle of cells 10 to 12.
  std::int32_t x = lepton_of(firer.position.rx, firer.position.sub_x) + static_cast<std::int32_t>(width) * 128 - 128;
  std::int32_t y = lepton_of(firer.position.ry, firer.position.sub_y) + static_cast<std::int32_t>(height) * 128 - 128;
  // The pair 0xffff, 0xffff is treated like an absent offset; converting it as pixels would throw
  // the start point far off.
  if (art != nullptr && art->primary_fire_pixel_offset &&
      *art->primary_fire_pixel_offset != rules::art_data::Size2{0xffff, 0xffff}) {
    const auto [px, py] = *art->primary_fire_pixel_offset;
    const auto offset = util::pixel_conversion::PixelConversionBounds::isometric_pixel_to_leptons(px, py);
    x += offset[0];
    y += offset[1];
  }
  return static_cast<std::uint16_t>(
      util::direction_tables::native_angle::facing16_between({x, y}, {target.x, target.y}));
}

}  // namespace

const rules::art_data::ArtEntry* firer_art(const rules::ruleset::RuleSet& rules,
                                           const rules::object_type::ObjectType& type) {
  // The result may be null when neither name has an entry, so callers have to test it as
  // structure_aim does.
  if (const auto* art = rules.art().get(type.image)) return art;
  return rules.art().get(type.id);
}

fire_coord::FirePose fire_pose(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                               const GameEntity& firer, const rules::object_type::ObjectType& type,
                               std::int32_t frame) {
  fire_coord::FirePose pose;
  const auto* terrain = world.resolved_terrain ? &*world.resolved_terrain : nullptr;
  pose.z = movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(firer), terrain);
  pose.body_facing = firer.body_facing_current(frame);
  // A firer without a barrel facing of its own points its turret where its body points.
  pose.turret_facing = firer.barrel_facing ? firer.barrel_facing->reached(frame) : pose.body_facing;
  const bool flies = firer.locomotor && firer.locomotor->kind == rules::locomotor_type::LocomotorKind::Fly;
  // Only flying locomotors take the turret facing as the pose facing.
  pose.pose_facing = flies ? pose.turret_facing : pose.body_facing;
  pose.art = firer_art(rules, type);
  const bool structure = firer.category == EntityCategory::Structure;
  pose.kind = structure ? 2 : 0;
  // The shift drops the 16 fraction bits of the sub-cell value and keeps whole leptons.
  pose.x = static_cast<std::int32_t>(firer.position.rx) * 256 + (firer.position.sub_x.bits >> 16);
  pose.y = static_cast<std::int32_t>(firer.position.ry) * 256 + (firer.position.sub_y.bits >> 16);
  if (!structure) {
    pose.aim_facing = pose.turret_facing;
    return pose;
  }
  // The same half cell that structure_aim takes off, so a structure at cell 10, sub-cell 128 is
  // posed at 2560.
  pose.x -= 128;
  pose.y -= 128;
  // Turret upgrades are not read yet: a structure turns toward its target.
  if (const auto aim = structure_aim(world, rules, firer, type, pose.art)) {
    pose.turret_facing = *aim;
    pose.aim_facing = *aim;
  } else {
    // Without a target only the aim facing is rounded, to a multiple of 256; the turret facing
    // keeps its full precision.
    pose.aim_facing = static_cast<std::uint16_t>(
        static_cast<std::uint32_t>(util::direction_tables::quantize::round_facing16_to_8(pose.turret_facing)) << 8);
  }
  return pose;
}

fire_coord::FireCoordinate shot_coordinate(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                           const GameEntity& firer, const rules::object_type::ObjectType& type,
                                           const rules::weapon_offsets::Coordinate& flh, std::int32_t frame) {
  // The counter is read as it stands, so this has to run before the shot is counted, or the muzzle
  // would be that of the next shot.
  return shot_coordinate_with_burst(world, rules, firer, type, flh, frame, firer.seldom->weapon_burst.index);
}

fire_coord::FireCoordinate shot_coordinate_with_burst(const world::Simulation& world,
                                                      const rules::ruleset::RuleSet& rules, const GameEntity& firer,
                                                      const rules::object_type::ObjectType& type,
                                                      const rules::weapon_offsets::Coordinate& flh, std::int32_t frame,
                                                      std::int32_t burst_index) {
  const fire_coord::FirePose pose = fire_pose(world, rules, firer, type, frame);
  fire_coord::ShotOffset shot;
  shot.flh = flh;
  shot.burst_index = burst_index;
  shot.helios = rules.helios_plays;
  shot.structure = firer.category == EntityCategory::Structure;
  shot.infantry = firer.category == EntityCategory::Infantry;
  // The turret offset is left out only under Helios, for a firer that is no structure and whose
  // type has no turret.
  const bool use_turret = type.combat.turret || shot.structure || !rules.helios_plays;
  // Starts at zero, so nothing extra is added; it is a named variable because the call takes it by
  // reference.
  fire_coord::Triple adjustment{};
  return fire_coord::fire_coordinate_at_pose(type, pose, shot, use_turret, adjustment);
}

}  // namespace sim::combat::fire_coord_world
