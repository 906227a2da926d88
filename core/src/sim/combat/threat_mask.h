#pragma once

// The threat-scan mask of an infantry scanner, adjusted before the scan
// runs: a computer engineer near its house's lost building goes for it,
// unarmed infantry scans only as an infiltrator or vehicle thief, and C4
// carriers and thieves add their own target bits.

#include <cstdint>
#include <variant>

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::house {
struct HouseState;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::threat_mask {

// The group of bits cleared together for a vehicle thief and for a
// warhead that spares medium armour and wood.
inline constexpr std::uint32_t kSparedTargets = 0x00B4;
// A mask holding none of these is completed with the weapon class bits.
inline constexpr std::uint32_t kClassGroup = 0x1B978;
inline constexpr std::uint32_t kLostBuilding = 0x0200;
inline constexpr std::uint32_t kVehicles = 0x0010;
inline constexpr std::uint32_t kC4 = 0x0020;
inline constexpr std::uint32_t kThief = 0x0240;
// Leptons within which a computer engineer answers its lost building.
inline constexpr std::int32_t kLostBuildingReach = 3840;

struct InfantryScanFacts {
  // The scanner's owner, if it has a house state.
  const house::HouseState* house = nullptr;
  const game_entity::GameEntity* scanner = nullptr;
  const rules::object_type::ObjectType* type = nullptr;
  std::uint16_t rank = 0;
  // The owner counts as human.
  bool human = false;
  bool engineer = false;
  bool armed = false;
  bool infiltrate = false;
  bool vehicle_thief = false;
  bool thief = false;
  bool c4 = false;
};

// The facts of the scanner from its type, rank and owner; `human` as the
// caller's house policy decides it.
InfantryScanFacts infantry_scan_facts(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                      const game_entity::GameEntity& scanner,
                                      const rules::object_type::ObjectType& type, std::uint16_t rank, bool human);

// The type's C4, else the C4 ability of its rank: elite (above 199) from
// either ability list, veteran (above 99) from the veteran one.
bool carries_c4(const rules::object_type::ObjectType& type, std::uint16_t rank);

struct NoScan {
  friend bool operator==(NoScan, NoScan) = default;
};
struct ScanTarget {
  std::uint64_t id = 0;
  friend bool operator==(ScanTarget, ScanTarget) = default;
};
struct ScanMask {
  std::uint32_t mask = 0;
  friend bool operator==(ScanMask, ScanMask) = default;
};
using InfantryScanMask = std::variant<NoScan, ScanTarget, ScanMask>;

// The infantry scanner's mask from the incoming one.
InfantryScanMask infantry_override(std::uint32_t mask, const world::Simulation& world,
                                   const rules::ruleset::RuleSet& rules, const InfantryScanFacts& facts);

}  // namespace sim::combat::threat_mask
