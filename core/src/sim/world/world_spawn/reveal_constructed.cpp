/*
 * Takes an object built in limbo through upgrade, wall and class-entry tests, then asks the
 * lifecycle code to reveal it. The cell, coordinate and delivery forms prepare a position and pass
 * through reveal_constructed_object, so the order of the tests is kept in one place. Each result
 * carries the id that was passed in, with a flag for success. Settings for one reveal are written
 * to a reborrowed context, and objects are looked up again after the reveal because it may change
 * the store.
 */
#include "sim/world/world_spawn/reveal_constructed.h"

#include <algorithm>
#include <variant>

#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/lifecycle/unlimbo.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/wall_unlimbo.h"

namespace sim::world::world_spawn::reveal_constructed {

namespace {

using map::entities::EntityCategory;
using movement::ground_pose::FixedI32;
using movement::ground_pose::Position;

// Height of one level in leptons; dividing z by it gives the level.
constexpr std::int32_t kLevelLeptons = 104;

// Division by 256 gives the cell, and the clamp keeps the result inside 16 bits before the cast:
// 1000 gives 3, and -300 gives -1, which becomes 0.
std::uint16_t clamped_cell(std::int32_t leptons) {
  return static_cast<std::uint16_t>(std::clamp(leptons / 256, 0, 0xFFFF));
}

}  // namespace

Position position_from_coord(movement::ground_pose::WorldCoord coord) {
  Position position;
  position.rx = clamped_cell(coord.x);
  position.ry = clamped_cell(coord.y);
  // The offset is measured from the clamped cell, so cell and offset still add up to the
  // coordinate. For x = 1000 the cell is 3 and the offset 1000 - 768 = 232; for x = -10 the cell
  // is 0 and the offset stays -10.
  position.sub_x = FixedI32::from_int(coord.x - 256 * position.rx);
  position.sub_y = FixedI32::from_int(coord.y - 256 * position.ry);
  // With z = 250 the level is 2, and the 42 leptons lost here survive in exact_z_leptons.
  position.z = static_cast<std::uint8_t>(static_cast<std::uint32_t>(coord.z / kLevelLeptons));
  position.exact_z_leptons = coord.z;
  return position;
}

RevealedObject reveal_constructed_object(Simulation& world, std::uint64_t id, const Position& position,
                                         std::uint8_t facing, std::uint8_t entry_mode,
                                         const lifecycle::UninitContext& context,
                                         const lifecycle::UnlimboHosts& hosts) {
  // The upgrade and wall steps need the rules; without them the object goes straight to the class
  // entry.
  if (context.rules != nullptr) {
    const auto upgrade = lifecycle::constructed_upgrade_host(world, *context.rules, id, position, true);
    // Installing an upgrade on its host is not held yet: it is refused.
    if (upgrade.answer != 2) return {false, id};
    // An empty answer means the wall step did not take the object, and the ordinary reveal goes
    // on. Any other answer is final, and absorption is the one that counts as revealed.
    if (context.walls != nullptr) {
      lifecycle::UninitContext walls = context.reborrow();
      if (auto wall = world_spawn::wall_unlimbo::unlimbo_constructed_wall(
              world, id, lifecycle::wall_coordinate(position), *context.rules,
              context.rules->retain_overlay_registry().get(), true, walls, *context.walls)) {
        return {std::holds_alternative<lifecycle::Absorbed>(*wall), id};
      }
    }
  }
  const auto* object = world.substrate.store.get(id);
  const bool infantry = object != nullptr && object->category == EntityCategory::Infantry;
  // The class entry may change both the position and the mode, so the code below uses its pair and
  // not the arguments. An empty answer is a refusal.
  auto entry = lifecycle::unlimbo_class_entry(world, id, position, entry_mode, hosts);
  if (!entry) return {false, id};
  lifecycle::UninitContext reveal = context.reborrow();
  // These settings go to the reborrowed context, which leaves the caller's const context as it
  // was.
  reveal.terrain_override = nullptr;
  reveal.mode = 1;
  const std::uint8_t mode = entry->second;
  reveal.snap_facing = mode != 0;
  reveal.facing = facing;
  const lifecycle::RevealRequest request{.position = entry->first, .register_logic = true, .unlimbo_mode = mode};
  const auto outcome = lifecycle::entity_reveal(world, id, request, reveal);
  // Mode 0 still runs entity_reveal, but it is reported as not revealed whatever the outcome.
  if (mode == 0 || !std::holds_alternative<lifecycle::Revealed>(outcome)) return {false, id};
  // The category was read before the reveal, while the object is fetched afresh here. An infantry
  // object holding another mission leaf breaks an invariant and stops the program flow.
  if (infantry) {
    auto* placed = world.substrate.store.get_mut(id);
    if (placed != nullptr) {
      auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&placed->mission_leaf);
      if (leaf == nullptr) util::invariant_failed("Infantry Mission leaf writer used for another category");
      leaf->water_state = 2;
    }
  }
  return {true, id};
}

RevealedObject reveal_constructed_object_at_height(Simulation& world, std::uint64_t id, std::uint16_t rx,
                                                   std::uint16_t ry, std::uint8_t facing, std::uint8_t z,
                                                   std::uint8_t entry_mode, const lifecycle::UninitContext& context,
                                                   const lifecycle::UnlimboHosts& hosts) {
  Position position;
  position.rx = rx;
  position.ry = ry;
  position.z = z;
  // A cell is 256 leptons wide, so 128 is its middle.
  position.sub_x = FixedI32::from_int(128);
  position.sub_y = FixedI32::from_int(128);
  return reveal_constructed_object(world, id, position, facing, entry_mode, context, hosts);
}

RevealedObject reveal_constructed_object_at_coord(Simulation& world, std::uint64_t id,
                                                  movement::ground_pose::WorldCoord coord, std::uint8_t facing,
                                                  std::uint8_t entry_mode, const lifecycle::UninitContext& context,
                                                  const lifecycle::UnlimboHosts& hosts) {
  // Checked before the conversion, so an unknown id does not reach the upgrade and wall steps.
  if (!world.substrate.store.contains(id)) return {false, id};
  return reveal_constructed_object(world, id, position_from_coord(coord), facing, entry_mode, context, hosts);
}

RevealedObject reveal_delivered_object_at_coord(Simulation& world, std::uint64_t id,
                                                movement::ground_pose::WorldCoord coord, std::uint8_t facing,
                                                bool on_bridge, const lifecycle::UninitContext& context,
                                                const lifecycle::UnlimboHosts& hosts) {
  auto* object = world.substrate.store.get_mut(id);
  if (object == nullptr) return {false, id};
  // Set before the reveal so that the placement check sees it. A refusal does not restore the old
  // value.
  object->on_bridge.value = on_bridge;
  const auto revealed =
      reveal_constructed_object_at_coord(world, id, coord, facing, lifecycle::kPlacementChecked, context, hosts);
  if (!revealed.revealed) return revealed;
  auto* placed = world.substrate.store.get_mut(id);
  // Success also covers an absorbed wall, so the object is looked up again and a missing one is
  // passed over.
  if (placed != nullptr && placed->category == EntityCategory::Structure) {
    auto* leaf = std::get_if<mission::leaf::BuildingMissionLeaf>(&placed->mission_leaf);
    if (leaf == nullptr) util::invariant_failed("Building Mission leaf writer used for another category");
    leaf->ready_latch = 1;
  }
  return {true, id};
}

}  // namespace sim::world::world_spawn::reveal_constructed
