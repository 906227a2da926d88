/*
 * Runs target scans ahead of time against a constant world and hands each result over only if a
 * direct scan would still give the same one. A batch is marked first, then filled by compute_scans
 * and install_scan_answers, and lent to the running thread so that target_scan can reach it
 * through current_batch. take_batched_scan weighs an answer against the scanner's key, the
 * target's facts and the entity writes since the mark; a refusal simply leads to a direct scan.
 * After the pass the loan is ended and the batch emptied.
 */
#include "sim/object_pass/techno_ai/scan_batch.h"

#include <algorithm>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/fire_error_world.h"
#include "sim/entity_store/write_witness.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/object_pass/techno_ai/target_scan.h"
#include "sim/parallel/operations.h"
#include "sim/world/simulation.h"

namespace sim::world::techno_ai::scan_batch {
namespace {

// Counts per thread, and only answers that passed all the checks, not those consumed and then
// refused.
thread_local std::uint64_t taken_count = 0;

using combat::attack_target::EntityTarget;
using combat::fire_error::FireError;
using game_entity::GameEntity;

ScanPosition coord_of(const GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  // Without an exact height the level is scaled by 104, so level 2 gives 208.
  const std::int32_t z =
      e.position.exact_z_leptons ? *e.position.exact_z_leptons : static_cast<std::int32_t>(e.position.z) * 104;
  return {xy.x, xy.y, z};
}

// Gives none for no target, for a cell and for an object no longer stored. The alliance is seen
// from the scanner's house, and its own house counts as allied.
std::optional<TargetFacts> target_facts(const Simulation& world, const GameEntity& scanner,
                                        const std::optional<combat::attack_target::TargetKind>& target) {
  const auto* entity = target ? std::get_if<EntityTarget>(&*target) : nullptr;
  if (entity == nullptr) return std::nullopt;
  const GameEntity* found = world.substrate.store.get(entity->id);
  if (found == nullptr) return std::nullopt;
  const bool allied =
      found->owner == scanner.owner || world.house_alliances.is_allied(world.interner, scanner.owner, found->owner);
  return TargetFacts{found->owner.value, allied, coord_of(*found)};
}

bool same_request(const ScanRequest& a, const ScanRequest& b) {
  if (a.kind != b.kind) return false;
  // Only kinds 3, 4 and 5 compare the whole request. Two requests of kind 0 match whatever their
  // other fields hold, while two of kind 3 must be equal throughout.
  return (a.kind != 3 && a.kind != 4 && a.kind != 5) || a == b;
}

ScanEntry* entry_of(ScanBatch& batch, std::uint64_t id) {
  // The binary search relies on the order made by install_scan_answers; with two entries for one
  // id it finds the first.
  const auto found = std::ranges::lower_bound(batch.entries, id, {}, &ScanEntry::id);
  return found != batch.entries.end() && found->id == id ? &*found : nullptr;
}

const ScanEntry* entry_of(const ScanBatch& batch, std::uint64_t id) {
  const auto found = std::ranges::lower_bound(batch.entries, id, {}, &ScanEntry::id);
  return found != batch.entries.end() && found->id == id ? &*found : nullptr;
}

// Whether the scanner may still fire at the recorded target as it could when
// the answer was computed.
bool fire_check_holds(const Simulation& world, const rules::ruleset::RuleSet& rules, const BatchedScan& scan,
                      std::uint64_t scanner, const rules::object_type::ObjectType& type) {
  // The get cannot throw, as the caller comes here only with an object as target; it has also made
  // sure that the scanner is stored, which the dereference of self below needs.
  const GameEntity* target = world.substrate.store.get(std::get<EntityTarget>(*scan.outcome.target).id);
  if (target == nullptr || !scan.target) return false;
  const GameEntity* self = world.substrate.store.get(scanner);
  const std::optional<TargetFacts> fresh = target_facts(world, *self, scan.outcome.target);
  if (!fresh || fresh->owner != scan.target->owner || fresh->allied != scan.target->allied) return false;
  const auto illegal = [](FireError e) { return e == FireError::Illegal || e == FireError::Cannot; };
  // For requests other than kind 0 range plays no part: only Illegal and Cannot refuse the answer.
  if (scan.request.kind != 0) {
    return !illegal(target_scan::selected_weapon_fire_error(world, rules, scanner, scan.outcome.target, false));
  }
  // A request of kind 0 from a type without a guard range needs the target within weapon range, so
  // range is checked even if the target stood still.
  if (type.combat.guard_range.value_or(0) <= 0) {
    const FireError e = target_scan::selected_weapon_fire_error(world, rules, scanner, scan.outcome.target, true);
    return !illegal(e) && e != FireError::OutOfRange;
  }
  // With a guard range, distance matters only once the target has moved: an unmoved target out of
  // weapon range keeps the answer, a moved one loses it.
  const bool moved = fresh->coord != scan.target->coord;
  const FireError e = target_scan::selected_weapon_fire_error(world, rules, scanner, scan.outcome.target, moved);
  return !illegal(e) && !(moved && e == FireError::OutOfRange);
}

}  // namespace

std::optional<ScannerKey> ScannerKey::of(const Simulation& world, std::uint64_t scanner) {
  const GameEntity* e = world.substrate.store.get(scanner);
  if (e == nullptr) return std::nullopt;
  // The values are matched to the fields of ScannerKey by position, so both lists must keep the
  // same order. A fact the scan reads but the key lacks would not discard an answer when it
  // changes.
  return ScannerKey{e->owner.value,
                    e->type_ref.value,
                    e->category,
                    e->position,
                    e->body_facing,
                    e->barrel_facing,
                    e->health,
                    e->veterancy,
                    e->deactivated,
                    e->lifecycle,
                    e->berserk,
                    e->mission.current,
                    e->attack_target,
                    e->seldom->mega_mission.attack_move,
                    e->being_warped_out.value_or(false)};
}

// The height comes from the terrain grid, by the same steps as in direct_greatest_threat. Centres
// are compared for exact equality when an answer is taken, so both must stay alike.
std::optional<ScanPosition> scanner_centre(const Simulation& world, std::uint64_t scanner) {
  const GameEntity* e = world.substrate.store.get(scanner);
  if (e == nullptr) return std::nullopt;
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  return ScanPosition{xy.x, xy.y,
                      movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*e),
                                                                    world.resolved_terrain_grid())};
}

std::optional<BatchedScan> compute_scan(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                        const ScanAsk& ask, bool direct) {
  const GameEntity* e = world.substrate.store.get(ask.scanner);
  if (e == nullptr) return std::nullopt;
  const auto* type = combat::fire_error_world::type_of(world, rules, *e);
  if (type == nullptr || type->combat.distributed_fire) return std::nullopt;
  // The scan runs inside detached_stamps, which also reports whether it stamped the shared cell
  // dummy; such a scan is not kept.
  auto [outcome, stamped] = world.effective_shared_cell_dummy().detached_stamps(
      [&] { return target_scan::threat_scan(world, rules, ask.scanner, ask.request, ask.centre); });
  if (stamped || outcome.rng || outcome.distributed_candidates) return std::nullopt;
  // Cells are refused because target_facts and fire_check_holds can only recheck an object.
  if (outcome.target && !std::holds_alternative<EntityTarget>(*outcome.target)) return std::nullopt;
  auto key = ScannerKey::of(world, ask.scanner);
  if (!key) return std::nullopt;
  std::optional<TargetFacts> facts = target_facts(world, *e, outcome.target);
  return BatchedScan{std::move(*key), std::move(outcome), ask.request, ask.centre, facts, direct};
}

std::vector<ScanEntry> compute_scans(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                     std::span<const ScanAsk> asks, bool direct) {
  // An ask without an answer leaves no entry, so its scanner is simply not found later and scans
  // directly. The work on each index only reads the world.
  return sim::parallel::filter_map_indices(asks.size(), [&](std::size_t i) -> std::optional<ScanEntry> {
    auto answer = compute_scan(world, rules, asks[i], direct);
    if (!answer) return std::nullopt;
    return ScanEntry{asks[i].scanner, std::move(answer)};
  });
}

// The mark counts writes on the calling thread, so it belongs on the thread that later takes the
// answers.
void mark_batch(ScanBatch& batch) { batch.marked_at = entity_store::write_witness::mark(); }

void install_scan_answers(ScanBatch& batch, std::vector<ScanEntry> entries) {
  // The stable sort keeps ask order among entries of one scanner, which decides the one entry_of
  // finds.
  std::ranges::stable_sort(entries, {}, &ScanEntry::id);
  batch.entries = std::move(entries);
}

std::optional<ThreatScanOutcome> take_batched_scan(const Simulation& world, ScanBatch& batch,
                                                   const rules::ruleset::RuleSet& rules, std::uint64_t scanner,
                                                   bool direct, const ScanRequest& request,
                                                   const std::optional<ScanPosition>& centre) {
  ScanEntry* entry = entry_of(batch, scanner);
  if (entry == nullptr || !entry->answer) return std::nullopt;
  const BatchedScan& scan = *entry->answer;
  // A different ask leaves the entry untouched, so a later matching ask in the pass can still use
  // it.
  if (scan.direct != direct || !same_request(scan.request, request) || scan.centre != centre) return std::nullopt;
  // Consumed from here on, whatever follows.
  BatchedScan taken = std::move(*entry->answer);
  // This destroys the object that scan refers to; below here only taken may be read.
  entry->answer.reset();
  const auto* target = taken.outcome.target ? std::get_if<EntityTarget>(&*taken.outcome.target) : nullptr;
  if (target != nullptr && batch.expired.contains(target->id)) return std::nullopt;
  // Another object written since the mark may be one the scan would weigh.
  if (entity_store::write_witness::others_written_since(batch.marked_at, scanner)) return std::nullopt;
  const GameEntity* e = world.substrate.store.get(scanner);
  if (e == nullptr) return std::nullopt;
  const auto* type = combat::fire_error_world::type_of(world, rules, *e);
  if (type == nullptr) return std::nullopt;
  // A strict batch also refuses an outcome that carries a disguise latch.
  if (batch.strict && taken.outcome.disguise_latch) return std::nullopt;
  // The write check above leaves out the scanner itself, so its own changes show up only in this
  // comparison.
  if (ScannerKey::of(world, scanner) != taken.key) return std::nullopt;
  if (target != nullptr && !fire_check_holds(world, rules, taken, scanner, *type)) return std::nullopt;
  ++taken_count;
  return std::move(taken.outcome);
}

bool turn_scan_finds_nothing(const ScanBatch& batch, std::uint64_t scanner, const ScanRequest& request,
                             const std::optional<ScanPosition>& centre) {
  const ScanEntry* entry = entry_of(batch, scanner);
  if (entry == nullptr || !entry->answer) return false;
  const BatchedScan& scan = *entry->answer;
  // True only for an answer from a pass scan, not a direct one. It rests on the writes so far, so
  // a later write to another object can overturn it.
  return !scan.direct && same_request(scan.request, request) && scan.centre == centre && !scan.outcome.target &&
         !entity_store::write_witness::others_written_since(batch.marked_at, scanner);
}

std::uint64_t taken_answers() { return taken_count; }

// marked_at keeps its old value, so the batch needs a new mark before it is filled again.
void finish_batched_scans(ScanBatch& batch) {
  batch.entries.clear();
  batch.expired.clear();
  batch.strict = false;
}

void batch_target_scans(Simulation& world) {
  // A batch already present is kept with its content.
  if (!world.scan_batch) world.scan_batch.emplace();
}

bool scans_batched(const Simulation& world) {
  // With a batch present, a serial_path of 4 gives false and one of 3 gives true, as only bit 2
  // counts.
  return world.scan_batch.has_value() && (world.serial_path & kDirectScansBit) == 0;
}

namespace {

// The pass running on this thread: its world and its batch.
struct Lent {
  const Simulation* world = nullptr;
  ScanBatch* batch = nullptr;
};
// Worker threads have their own empty copy, so a loan is seen only by the thread that made it.
thread_local Lent lent;

}  // namespace

ScanBatch* current_batch(const Simulation& world) { return lent.world == &world ? lent.batch : nullptr; }

// Replaces any earlier loan. Only addresses are kept, so world and batch must outlive the loan.
void lend_pass_batch(const Simulation& world, ScanBatch& batch) { lent = {&world, &batch}; }

void end_pass_batch(const ScanBatch& batch) {
  // Ending a batch that is not the one lent leaves the current loan in place.
  if (lent.batch == &batch) lent = {};
}

}  // namespace sim::world::techno_ai::scan_batch
