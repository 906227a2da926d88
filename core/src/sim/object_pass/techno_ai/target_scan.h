#pragma once

// The world's side of target acquisition: which weapon an object would use
// against a target, whether it can fire at it or acquire targets at all,
// its greatest threat, and the scan that takes the answer into the world
// (passive-scan timer, re-validation of a passively acquired target,
// distributed fire, the estimated-damage debit).

#include <cstdint>
#include <optional>
#include <utility>

#include "sim/combat/fire_error.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/greatest_threat.h"
#include "sim/game_entity/combat/attack_target.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::world::techno_ai::target_scan {

using combat::attack_target::TargetKind;
using combat::fire_error::FireError;
using combat::greatest_threat::ScanPosition;
using combat::greatest_threat::ScanRequest;
using combat::greatest_threat::ThreatScanOutcome;

// The weapon index the scanner would use against the target; 0 when it is
// absent or nothing is chosen.
std::uint32_t select_weapon(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                            const std::optional<TargetKind>& target);
const rules::weapon_type::WeaponType* weapon_at_index(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                      std::uint64_t scanner, std::uint32_t index);
std::optional<combat::fire_error_world::FireSubject> fire_subject(const Simulation& world,
                                                                  const rules::ruleset::RuleSet& rules,
                                                                  std::uint64_t scanner,
                                                                  const std::optional<TargetKind>& target,
                                                                  std::uint32_t index);
// The range only, not the other fire errors.
bool can_fire_at(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                 const std::optional<TargetKind>& target, std::uint32_t index);
// Illegal without a subject.
FireError fire_error_at(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                        const std::optional<TargetKind>& target, std::uint32_t index, bool check_range);
FireError selected_weapon_fire_error(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                     std::uint64_t scanner, const std::optional<TargetKind>& target, bool check_range);
// With the rule set's mode switch: the target type is immune to the
// poison, psychic or radiation warhead the scanner would use.
bool selected_warhead_type_immune(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                                  std::uint64_t target);

struct EngageCheck {
  FireError error = FireError::Illegal;
  bool immune = false;
  bool in_range = false;
  friend bool operator==(const EngageCheck&, const EngageCheck&) = default;
};
EngageCheck engage_check(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                         const std::optional<TargetKind>& target);
// (in range, can fire).
std::pair<bool, bool> target_check(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                                   const std::optional<TargetKind>& target);

bool can_acquire_target(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// Read-only: the generator state the scan ends with comes back in the
// outcome.
ThreatScanOutcome threat_scan(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                              const ScanRequest& request, const std::optional<ScanPosition>& centre);
// Takes the world's batched answer when it still stands, else scans; the
// outcome is committed.
std::optional<TargetKind> batched_greatest_threat(Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  std::uint64_t scanner, const ScanRequest& request,
                                                  const std::optional<ScanPosition>& centre);
// From the scanner's own coordinate; the target is returned, not assigned.
std::optional<TargetKind> direct_greatest_threat(Simulation& world, const rules::ruleset::RuleSet& rules,
                                                 std::uint64_t scanner, const ScanRequest& request);

class ScanHost {
 public:
  virtual ~ScanHost() = default;
  virtual void assign_target(const std::optional<TargetKind>& target) = 0;
  virtual void distribute_fire() = 0;
  virtual bool distributed_fire() const = 0;
  virtual bool passively_acquired() const = 0;
  virtual void debit(const TargetKind& target, std::int32_t amount) = 0;
};

// One scan's view of the live world.
class WorldScan final : public ScanHost {
 public:
  WorldScan(Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
            std::optional<ScanPosition> centre)
      : world_(world), rules_(rules), scanner_(scanner), centre_(centre) {}

  // The target is written into the target computer. The mission layer's
  // preflight of target changes takes this place once it is built.
  void assign_target(const std::optional<TargetKind>& target) override;
  void distribute_fire() override;
  bool distributed_fire() const override;
  bool passively_acquired() const override;
  void debit(const TargetKind& target, std::int32_t amount) override;

  // The scanner; a missing one is a broken invariant.
  const game_entity::GameEntity& entity() const;
  Simulation& world() { return world_; }
  const rules::ruleset::RuleSet& rules() const { return rules_; }
  std::uint64_t scanner() const { return scanner_; }
  const std::optional<ScanPosition>& centre() const { return centre_; }

 private:
  Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  std::uint64_t scanner_;
  std::optional<ScanPosition> centre_;
};

// Restarts the passive-scan timer, re-validates a passively acquired
// target, then scans when the scanner has none. Whether it has a target
// afterwards.
bool retaliate_and_scan(WorldScan& host, const ScanRequest& request);
// False for a missing scanner.
bool scan(Simulation& world, std::uint64_t scanner, const rules::ruleset::RuleSet& rules, const ScanRequest& request,
          std::optional<ScanPosition> centre = std::nullopt);

}  // namespace sim::world::techno_ai::target_scan
