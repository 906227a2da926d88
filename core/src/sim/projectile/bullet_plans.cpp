/*
 * Advances projectiles on private copies and writes those copies back in list order, leaving to
 * the caller any projectile whose frame would touch more than its own record. BulletPhase::plan
 * gets one plan per id from compute_bullet_batch; the caller then calls apply for the indices in
 * rising order and, on false, has to run that projectile's serial visit before the next call.
 * Around such a visit the phase keeps a fence, a snapshot of counts and log state, and the next
 * apply compares it to find which later plans no longer hold.
 */
#include "sim/projectile/bullet_plans.h"

#include <algorithm>
#include <utility>

#include "map/resolved_terrain/native_cell.h"
#include "rules/onyx_warhead.h"
#include "rules/projectile_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/parallel/operations.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/visual_frame.h"
#include "sim/projectile/world_flight.h"
#include "sim/world/simulation.h"
#include "util/panic.h"

namespace sim::projectile::bullet_plans {

namespace {

// Whether the awaited pre-impact animation of the warhead moves the
// projectile along with it (an Onyx warhead rule).
bool pre_impact_anim_moves(const world::Simulation& world, const rules::ruleset::RuleSet& rules, InternedId warhead) {
  // The id is checked with the interner before its name is looked up. An id that was not issued,
  // an unknown warhead and a warhead without Onyx data all answer false.
  if (!world.interner.issued(warhead)) return false;
  const rules::warhead_type::WarheadType* type = rules.warhead(world.interner.name(warhead));
  if (type == nullptr) return false;
  const auto* onyx = type->onyx_combat();
  return onyx != nullptr && onyx->combat.pre_impact_anim_moves;
}

// A plan survives only when the step filled none of the three lists and the settle probe did not
// take the projectile.
bool has_consequences(const ProjectileAdvanceResult& result) {
  return !result.detonations.empty() || !result.removals.empty() || !result.nuke_impacts.empty() || result.consumed;
}

}  // namespace

bool overwrite_planned(ProjectileStore& store, Projectile record) {
  const Projectile* found = store.get(record.id);
  if (found == nullptr) return false;
  // The store's own writes note every id they look up; this one notes only
  // a changed reference, so it writes through the store's read access (the
  // store itself is not const).
  auto* stored = const_cast<Projectile*>(found);
  // Cell, none and the dummy cell name no object; an entity and a terrain
  // object are the same reference when their ids are.
  const bool names_same = stored->source_id == record.source_id &&
                          object_target_id(stored->target) == object_target_id(record.target) &&
                          stored->awaited_anim == record.awaited_anim;
  // The comparison and this note come before the move below, while the old record can still be
  // read.
  if (!names_same) store.touch_log().note(record.id, true, store.len());
  *stored = std::move(record);
  return true;
}

BulletPlan compute_bullet_one(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const ProjectileStore& store = world.substrate.projectiles;
  const Projectile* stored = store.get(id);
  if (stored == nullptr || std::holds_alternative<DummyCellTarget>(stored->target)) return SerialBullet{};
  const rules::projectile_type::ProjectileType* type = projectile_type_of(world, rules, *stored);
  if (rules.onyx_plays) {
    if (type != nullptr && !type->alpha_image.empty()) return SerialBullet{};
    if (stored->awaiting_anim) {
      if (!stored->awaited_anim) return SerialBullet{};
      // The projectile travels with its animation here, so an Unchanged plan would leave it
      // behind.
      if (pre_impact_anim_moves(world, rules, stored->payload.warhead)) return SerialBullet{};
      return Unchanged{};
    }
  } else if (stored->awaiting_anim) {
    if (!stored->awaited_anim) return SerialBullet{};
    return Unchanged{};
  }
  // The serial visit's head and flight step, on a copy.
  auto copy = std::make_unique<AdvancedCopy>(AdvancedCopy{*stored, {}});
  // Everything from here on changes only the copy. A refusal further down drops it, and the serial
  // visit starts from the untouched stored record, so a fuse or an image frame is not counted
  // twice.
  Projectile& p = copy->record;
  step_visual_frame(p.visual);
  const ProjectileVisitHead head = VisitAdvance{p.position, id};
  const auto frame = static_cast<std::int32_t>(world.session.binary_frame);
  if (store.trailer(head, type, frame)) return SerialBullet{};
  // The list of objects read lives inside the heap copy, so it stays with the record when the plan
  // is moved into the result vector.
  const FlightWorld flight(world, rules, p, type, &copy->objects_read);
  if (has_consequences(advance_after_head_local(p, head, flight.inputs()))) return SerialBullet{};
  return Advanced{std::move(copy)};
}

std::vector<BulletPlan> compute_bullet_batch(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                             std::span<const std::uint64_t> ids) {
  const auto dummy = world.effective_shared_cell_dummy();
  return sim::parallel::map_indices(ids.size(), [&](std::size_t i) -> BulletPlan {
    auto [plan, changed] = dummy.detached_stamps([&] { return compute_bullet_one(world, rules, ids[i]); });
    if (changed) return SerialBullet{};
    // A structured binding is not moved implicitly on return, and a plan cannot be copied because
    // Advanced holds a unique_ptr.
    return std::move(plan);
  });
}

// ---- BulletPhase ----

BulletPhase::Fence BulletPhase::fence_of(const world::Simulation& world) {
  // The values below are matched to the fields of Fence by position, so a new field has to go in
  // the same place in both.
  const ProjectileStore& store = world.substrate.projectiles;
  const auto dummy = world.effective_shared_cell_dummy();
  const touch_log::TouchLog& log = store.touch_log();
  return {world.substrate.store.len(),
          store.len(),
          log.epoch(),
          log.noted().size(),
          log.noted().empty() ? std::nullopt : std::optional<std::uint64_t>(log.noted().back()),
          log.is_all() || log.structures_only(),
          dummy.cell_word(),
          dummy.raw_flags(),
          store.scaled_spawn_delays()};
}

void BulletPhase::plan(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                       std::span<const std::uint64_t> ids, bool serial) {
  clear();
  ids_.assign(ids.begin(), ids.end());
  if (serial) {
    plans_.reserve(ids.size());
    // Each entry is added explicitly: a plain resize would create Unchanged, the variant's first
    // alternative, and apply would then report projectiles as done that nobody had advanced.
    for (std::size_t i = 0; i < ids.size(); ++i) plans_.emplace_back(SerialBullet{});
    return;
  }
  // The epoch has to start before the plans are computed, so that written_this_pass reports the
  // writes made after the plans looked at their objects.
  world.substrate.store.advance_pass_epoch();
  plans_ = compute_bullet_batch(world, rules, ids_);
}

// The fence itself may stay as it is: it is read only while visit_pending_ is set, and apply takes
// a fresh one just before setting that.
void BulletPhase::clear() {
  ids_.clear();
  plans_.clear();
  visit_pending_ = false;
  visited_ = false;
  all_stale_ = false;
  written_.clear();
}

void BulletPhase::absorb_serial_visit(const world::Simulation& world) {
  visit_pending_ = false;
  if (all_stale_) return;
  const Fence now = fence_of(world);
  // A new object may stand where a plan looked; a new projectile may have
  // changed its type's trailer delay.
  if (now.entities != fence_.entities || now.projectiles != fence_.projectiles ||
      now.spawn_delays != fence_.spawn_delays || now.dummy_word != fence_.dummy_word ||
      now.dummy_flags != fence_.dummy_flags || now.log_all || now.log_epoch != fence_.log_epoch) {
    // This lasts until clear, so from here on each remaining projectile takes its serial visit and
    // no more fences are compared.
    all_stale_ = true;
    return;
  }
  // The log drops a note that repeats its last one: that projectile may
  // have been written again unseen.
  if (fence_.log_last) written_.insert(*fence_.log_last);
  // Only notes added since the fence are read. With 3 notes at the fence and 5 now, entries 3 and
  // 4 are inserted, next to the last old note added above.
  const std::vector<std::uint64_t>& noted = world.substrate.projectiles.touch_log().noted();
  for (std::size_t k = fence_.log_noted; k < noted.size(); ++k) written_.insert(noted[k]);
}

bool BulletPhase::stale(const world::Simulation& world, std::uint64_t id, const BulletPlan& plan) const {
  // With no serial visit so far, only planned copies have been written, and those do not
  // invalidate one another.
  if (!visited_) return false;
  if (all_stale_ || written_.contains(id)) return true;
  const auto* advanced = std::get_if<Advanced>(&plan);
  if (advanced == nullptr) return false;
  const auto& objects = advanced->copy->objects_read;
  return std::ranges::any_of(objects,
                             [&](std::uint64_t object) { return world.substrate.store.written_this_pass(object); });
}

bool BulletPhase::apply(world::Simulation& world, std::size_t index) {
  if (index >= plans_.size()) util::invariant_failed("a bullet plan is applied at an index of the planned list");
  // The previous serial visit has to be absorbed before stale is asked, because stale reads the
  // flags and ids gathered there.
  if (visit_pending_) absorb_serial_visit(world);
  BulletPlan& plan = plans_[index];
  const std::uint64_t id = ids_[index];
  if (std::holds_alternative<SerialBullet>(plan) || stale(world, id, plan)) {
    // Taken last before returning false, so that the difference seen at the next index is what the
    // caller's serial visit did.
    fence_ = fence_of(world);
    visit_pending_ = true;
    visited_ = true;
    return false;
  }
  if (auto* advanced = std::get_if<Advanced>(&plan)) {
    overwrite_planned(world.substrate.projectiles, std::move(advanced->copy->record));
  }
  // Frees the heap copy, whose record has been moved out, as soon as the plan is used.
  plan = Unchanged{};
  return true;
}

}  // namespace sim::projectile::bullet_plans
