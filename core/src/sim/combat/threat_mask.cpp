/*
 * Adjusts the target mask of an infantry scanner, or replaces the scan with one fixed target or
 * with none. infantry_scan_facts collects what matters about the scanner, and infantry_override
 * applies it to the mask in a fixed order, in which later steps see the bits that earlier ones set
 * or cleared. The facts hold plain pointers to the house, scanner and type, so they must be used
 * while those objects stay in place.
 */
#include "sim/combat/threat_mask.h"

#include <array>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/greatest_threat_candidate.h"
#include "sim/combat/in_range.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/house/house_state.h"
#include "sim/world/simulation.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/wrapping.h"

namespace sim::combat::threat_mask {

namespace {

using rules::object_type::Ability;

// The point of an object (a structure's foundation centre) at its height.
std::array<std::int32_t, 3> point_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                     const game_entity::GameEntity& e) {
  const in_range::Coord at = in_range::entity_center(world, rules, e);
  const std::int32_t z = movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(e),
                                                                       world.resolved_terrain_grid());
  return {at.x, at.y, z};
}

// The house's lost building when it still exists and lies within reach.
std::optional<std::uint64_t> lost_building_in_reach(const world::Simulation& world,
                                                    const rules::ruleset::RuleSet& rules,
                                                    const InfantryScanFacts& facts) {
  if (facts.house == nullptr || !facts.house->lost_building || facts.scanner == nullptr) return std::nullopt;
  const game_entity::GameEntity* building = world.entities().get(*facts.house->lost_building);
  if (building == nullptr) return std::nullopt;
  const auto from = point_of(world, rules, *facts.scanner);
  const auto to = point_of(world, rules, *building);
  // Measured as (x, height, y).
  const std::array<std::int32_t, 3> delta{util::wrapping::sub(to[0], from[0]), util::wrapping::sub(to[2], from[2]),
                                          util::wrapping::sub(to[1], from[1])};
  // The limit itself is out of reach: 3839 leptons passes and 3840, fifteen cells of 256, does
  // not.
  if (util::native_x87::sqrt_approx_length(delta) >= kLostBuildingReach) return std::nullopt;
  return *facts.house->lost_building;
}

// The primary weapon's warhead spares medium armour and wood.
bool spares_medium_and_wood(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type,
                            std::uint16_t rank) {
  const auto record = combat_weapon::weapon_for_index(type, rank, 0);
  const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
  const auto* warhead = weapon != nullptr ? combat_weapon::warhead_of(rules, *weapon) : nullptr;
  // A missing weapon or warhead answers false, which leaves the mask as it is.
  return warhead != nullptr && warhead->uses_medium_wood_target_mask();
}

}  // namespace

bool carries_c4(const rules::object_type::ObjectType& type, std::uint16_t rank) {
  if (type.infantry_infiltration.c4) return true;
  // An elite keeps its veteran abilities, so both lists count from rank 200 on, while 199 still
  // reads only the veteran list.
  if (rank > 199) return type.veteran_abilities.has(Ability::C4) || type.elite_abilities.has(Ability::C4);
  if (rank > 99) return type.veteran_abilities.has(Ability::C4);
  return false;
}

InfantryScanFacts infantry_scan_facts(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                      const game_entity::GameEntity& scanner,
                                      const rules::object_type::ObjectType& type, std::uint16_t rank, bool human) {
  InfantryScanFacts facts;
  facts.house = world.houses.get(scanner.owner);
  facts.scanner = &scanner;
  facts.type = &type;
  facts.rank = rank;
  facts.human = human;
  facts.engineer = type.infantry_infiltration.engineer;
  // Arms and C4 are judged at the rank passed in, not at one read from the scanner.
  facts.armed = greatest_threat::is_armed(rules, type, rank);
  facts.infiltrate = type.infantry_infiltration.infiltrate;
  facts.vehicle_thief = type.transport.vehicle_thief;
  facts.thief = type.transport.thief;
  facts.c4 = carries_c4(type, rank);
  return facts;
}

InfantryScanMask infantry_override(std::uint32_t mask, const world::Simulation& world,
                                   const rules::ruleset::RuleSet& rules, const InfantryScanFacts& facts) {
  std::uint32_t m = mask;
  if (!facts.human && facts.engineer) {
    // Returning here skips the steps below, so an engineer without a weapon still gets its
    // building and not NoScan.
    if (const auto building = lost_building_in_reach(world, rules, facts)) return ScanTarget{*building};
    m |= kLostBuilding;
  }
  if (!facts.armed) {
    if (!facts.infiltrate && !facts.vehicle_thief) return NoScan{};
    // The thief trades the spared group for vehicles alone: 0x00A4 becomes 0x0010. An unarmed
    // infiltrator that is no vehicle thief keeps its mask unchanged.
    if (facts.vehicle_thief) m = (m & ~kSparedTargets) | kVehicles;
  }
  // The vehicle bit belongs to this group, so a vehicle thief's mask is not completed, whereas the
  // lost-building bit does not and leaves an otherwise empty mask open to completion. C4 and thief
  // bits also touch the group, so they are added afterwards; set earlier, they would suppress the
  // class bits.
  if ((m & kClassGroup) == 0 && facts.type != nullptr) {
    m |= static_cast<std::uint32_t>(greatest_threat::passive_scan_class_bits(rules, *facts.type, facts.rank));
  }
  if (facts.armed && facts.type != nullptr && spares_medium_and_wood(rules, *facts.type, facts.rank)) {
    // Runs after the completion so that it also strips spared bits which the weapon classes have
    // just brought in.
    m &= ~kSparedTargets;
  }
  // The C4 bit lies inside the spared group and must be set after the clearing above: 0x00B4 goes
  // to 0 and then to 0x0020. In the other order it would be lost.
  if (facts.c4 && !facts.human) m |= kC4;
  if (facts.thief) m |= kThief;
  return ScanMask{m};
}

}  // namespace sim::combat::threat_mask
