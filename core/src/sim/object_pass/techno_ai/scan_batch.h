#pragma once

// Target scans computed ahead on the worker pool from read-only state, and
// handed to an object when its turn comes only while everything the scan
// read of the scanner, and of the target it found, is as it was: else the
// answer is thrown away and the object scans directly. An answer is taken
// at most once, and only while no object but its scanner was written since
// the batch was marked, so it is always the answer a direct scan gives. The batch's content never depends on thread
// timing, so the world stays the same whether or not answers are taken.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "sim/combat/greatest_threat.h"
#include "sim/game_entity/game_entity.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::techno_ai::scan_batch {

using combat::greatest_threat::ScanPosition;
using combat::greatest_threat::ScanRequest;
using combat::greatest_threat::ThreatScanOutcome;

// What the scan reads of its scanner: its house, type, place, facing,
// strength, rank, state, current mission and target.
struct ScannerKey {
  std::uint32_t owner = 0;
  std::uint32_t type = 0;
  game_entity::EntityCategory category{};
  movement::ground_pose::Position position;
  movement::facing_class::FacingClass body_facing;
  std::optional<movement::facing_class::FacingClass> barrel_facing;
  combat::object_health::Health health;
  combat::veterancy::Veterancy veterancy;
  powered_unit::Deactivation deactivated;
  world::lifecycle::ObjectLifecycle lifecycle;
  combat::damage::BerserkState berserk;
  std::int32_t mission = -1;
  combat::attack_target::TarCom attack_target;
  bool attack_move = false;
  bool warped_out = false;
  friend bool operator==(const ScannerKey&, const ScannerKey&) = default;

  // None for a scanner that is not stored.
  static std::optional<ScannerKey> of(const Simulation& world, std::uint64_t scanner);
};

// What the scan read of the target it found.
struct TargetFacts {
  std::uint32_t owner = 0;
  bool allied = false;
  ScanPosition coord;
  friend bool operator==(const TargetFacts&, const TargetFacts&) = default;
};

struct BatchedScan {
  ScannerKey key;
  ThreatScanOutcome outcome;
  ScanRequest request;
  std::optional<ScanPosition> centre;
  std::optional<TargetFacts> target;
  bool direct = false;
};

struct ScanEntry {
  std::uint64_t id = 0;
  std::optional<BatchedScan> answer;
};

struct ScanBatch {
  // Sorted by id once installed; an answer taken is reset.
  std::vector<ScanEntry> entries;
  // Objects whose references expired since the answers were computed.
  std::set<std::uint64_t> expired;
  bool strict = false;
  // The entity writes on this thread when the answers began to be computed.
  std::uint64_t marked_at = 0;
};

// Marks the batch before its answers are computed: a write after the mark
// to any object but the scanner discards the scanner's answer.
void mark_batch(ScanBatch& batch);

// One scan to compute ahead: the scanner, its request and its centre.
struct ScanAsk {
  std::uint64_t scanner = 0;
  ScanRequest request;
  std::optional<ScanPosition> centre;
};

// The answer of one ask, none when it may not be kept: a scan that drew a
// random number, found a cell or keeps distributed-fire candidates.
std::optional<BatchedScan> compute_scan(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                        const ScanAsk& ask, bool direct);

// Computes the asks on the worker pool and returns the kept answers in ask
// order.
std::vector<ScanEntry> compute_scans(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                     std::span<const ScanAsk> asks, bool direct);

// Replaces the batch's entries with these, sorted by id.
void install_scan_answers(ScanBatch& batch, std::vector<ScanEntry> entries);

// The recorded outcome, when the scanner's entry matches the ask, no other
// object was written since the mark and what the scan read of the scanner
// and its target is unchanged; the entry is consumed once the ask matches.
std::optional<ThreatScanOutcome> take_batched_scan(const Simulation& world, ScanBatch& batch,
                                                   const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                                                   bool direct, const ScanRequest& request,
                                                   const std::optional<ScanPosition>& centre);

// Whether an untaken pass answer for the ask found nothing and still
// stands; consumes nothing.
bool turn_scan_finds_nothing(const ScanBatch& batch, std::uint64_t scanner, const ScanRequest& request,
                             const std::optional<ScanPosition>& centre);

void finish_batched_scans(ScanBatch& batch);

// The answers taken from batches on this thread so far.
std::uint64_t taken_answers();

// The world's scan batch (saved and hashed as present or not): while it is
// present each object pass computes its scans ahead. Map loading makes it;
// a restored game's first pass starts with an empty batch. Bit 2 of the
// world's serial_path (runtime, neither saved nor hashed) keeps every scan
// direct even with a batch present, for checks that batching changes
// nothing.
inline constexpr std::uint8_t kDirectScansBit = 4;
void batch_target_scans(Simulation& world);
bool scans_batched(const Simulation& world);

// The batch of the object pass of the world that runs on this thread; none
// outside a batched pass. A pass lends its batch for its length.
ScanBatch* current_batch(const Simulation& world);
void lend_pass_batch(const Simulation& world, ScanBatch& batch);
// Ends the loan of the batch, if it is the one lent.
void end_pass_batch(const ScanBatch& batch);

// The scanner's own coordinate: the centre of a direct scan.
std::optional<ScanPosition> scanner_centre(const Simulation& world, std::uint64_t scanner);

}  // namespace sim::world::techno_ai::scan_batch
