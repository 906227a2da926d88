#pragma once

// The greatest-threat scan: the one object a scanner should attack next.
// The scan only reads the world; what it would change comes back in a
// ThreatScanOutcome that the caller commits in visit order, so many scans
// of one frame may be computed on the worker pool.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/rng/sim_rng.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::greatest_threat {

using attack_target::TargetKind;

// Threat mask bits.
inline constexpr std::int32_t kThreatRange = 0x1;
inline constexpr std::int32_t kThreatArea = 0x2;
inline constexpr std::int32_t kThreatAir = 0x4;
inline constexpr std::int32_t kThreatInfantry = 0x8;
inline constexpr std::int32_t kThreatVehicles = 0x10;
inline constexpr std::int32_t kThreatBuildings = 0x20;
inline constexpr std::int32_t kThreatStorage = 0x40;
inline constexpr std::int32_t kThreatNaval = 0x80;
inline constexpr std::int32_t kThreatCivilians = 0x100;
inline constexpr std::int32_t kThreatCapture = 0x200;
inline constexpr std::int32_t kThreatFakes = 0x400;
inline constexpr std::int32_t kThreatPower = 0x800;
inline constexpr std::int32_t kThreatFactories = 0x1000;
inline constexpr std::int32_t kThreatBaseDefense = 0x2000;
inline constexpr std::int32_t kThreatFriendlies = 0x4000;
inline constexpr std::int32_t kThreatOccupiable = 0x8000;
inline constexpr std::int32_t kThreatTech = 0x10000;

// The caller's question. Kind 0 range scan, 1 area scan, 2 no method,
// 3 explicit mask; kinds 4 and 5 (extension selections) find nothing here.
struct ScanRequest {
  std::uint8_t kind = 0;
  // Kind 3: only candidates of the house the scanner's owner is told to
  // attack.
  bool house_only = false;
  std::uint8_t selection = 0;
  bool ai_target_types_only = false;
  // Kind 3: the threat mask.
  std::int32_t mask = 0;
  friend bool operator==(const ScanRequest&, const ScanRequest&) = default;
};

// A lepton coordinate.
struct ScanPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(ScanPosition, ScanPosition) = default;
};

struct DistributedCandidate {
  std::uint64_t id = 0;
  TargetKind target;
  std::int32_t score = 0;
  friend bool operator==(const DistributedCandidate&, const DistributedCandidate&) = default;
};

struct ThreatScanOutcome {
  // Present when the scan drew random numbers: replaces the world's
  // scenario generator.
  std::optional<rng::SimRng> rng;
  // Present when the scanner's type keeps distributed-fire candidates:
  // replaces the scanner's list.
  std::optional<std::vector<DistributedCandidate>> distributed_candidates;
  // Always an entity, or absent.
  std::optional<TargetKind> target;
  // The scanner is not a structure: an empty result clears its
  // retarget-after-stop flag at commit.
  bool clears_retarget = false;
  bool disguise_latch = false;
};

// The scan for the object with the id: an empty outcome when it is not
// stored or its type does not resolve. The override position, when given,
// replaces the scanner's own centre.
ThreatScanOutcome greatest_threat_for_entity(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                             std::uint64_t scanner, const ScanRequest& request,
                                             std::optional<ScanPosition> override_position = std::nullopt);

// Commits an outcome on the simulation thread: the generator copy, the
// distributed-fire list (dropped when the scanner is gone), the cleared
// retarget flag when nothing was found; returns the target. The caller puts
// the target into the target computer.
std::optional<TargetKind> commit_threat_scan(world::Simulation& world, std::uint64_t scanner,
                                             ThreatScanOutcome outcome);

}  // namespace sim::combat::greatest_threat
