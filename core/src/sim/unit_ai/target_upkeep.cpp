#include "sim/unit_ai/target_upkeep.h"

#include <array>
#include <variant>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/alliances.h"
#include "sim/house/houses.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"

namespace sim::unit_ai {

namespace {

using game_entity::GameEntity;

// The missions under which a passive target is not kept: Sleep, Enter,
// Stop, Ambush, Unload, Construction, Selling, Repair, Missile, Harmless,
// Open and Deliberate.
constexpr std::array<std::int32_t, 12> kPassiveOffMissions{0, 7, 13, 14, 16, 18, 19, 20, 22, 23, 24, 28};

}  // namespace

bool allied_target_drops(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->attack_target.target) return false;
  // The transport's controlling house is not known here yet: the
  // effective house is the owner. A house that is not found counts as not
  // human.
  const house::HouseState* house = world.houses.get(e->owner);
  if (house != nullptr && house->is_human) return false;
  const rules::object_type::ObjectType* type = world::world_reads::object_type_of(world, inputs.rules, *e);
  if (type == nullptr) return false;
  const auto* object = std::get_if<combat::attack_target::EntityTarget>(&*e->attack_target.target);
  // Healers (and so a cell target's case) are the Onyx extension's.
  if (object == nullptr || inputs.rules.onyx_plays) return false;
  const GameEntity* target = world.substrate.store.get(object->id);
  if (target == nullptr) return false;
  const bool friendly =
      target->owner == e->owner || world.house_alliances.is_allied(world.interner, e->owner, target->owner);
  if (!friendly) return false;
  // An engineer keeps its friendly target; the garrison and electric
  // assault exceptions wait on the passenger and weapon choices.
  if (e->category == map::entities::EntityCategory::Infantry && type->transport.engineer) return false;
  return !e->berserk.active;
}

void clear_passive_target_off_mission(Simulation& world, std::uint64_t id, AiNeighbours& neighbours) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->attack_target.target) return;
  const std::optional<entity_store::PassiveScan> scan = world.substrate.store.passive_scan(id);
  if (!scan || !scan->acquired) return;
  const std::int32_t mission = e->mission.current;
  bool off = false;
  for (const std::int32_t m : kPassiveOffMissions) off = off || m == mission;
  if (!off) return;
  neighbours.authority.clear_target_represented(world, id);
  world.substrate.store.passive_scan_mut(id)->acquired = false;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> behind_indicator_cell(std::int32_t x, std::int32_t y) {
  constexpr std::int32_t kLowest = -255;
  constexpr std::int32_t kHighestCell = 65535;
  if (x < kLowest || y < kLowest) return std::nullopt;
  const std::int32_t cx = x / 256;
  const std::int32_t cy = y / 256;
  if (cx > kHighestCell || cy > kHighestCell) return std::nullopt;
  return std::pair{static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)};
}

}  // namespace sim::unit_ai
