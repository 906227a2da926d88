#include "sim/object_pass/object_pass.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "sim/parallel/operations.h"
#include "sim/world/simulation.h"

namespace sim::world::object_pass {

namespace {

using frame_hosts::MoveCandidate;
using frame_hosts::NonEntityKind;
using frame_hosts::PassCounters;
using frame_hosts::PhasePlan;
using frame_hosts::PreMoveKind;
using frame_hosts::PreMovePlan;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// Finds entries in an array of ascending join sequences by lookups of
// ascending sequences, each going on from where the last one stopped: in
// constant time on average along a walk.
inline constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

class SequenceCursor {
 public:
  explicit SequenceCursor(std::span<const std::uint64_t> sequences) : sequences_(sequences) {}
  // The position of the first entry that joined at the sequence, or kNone.
  std::size_t find(std::uint64_t sequence) {
    while (at_ < sequences_.size() && sequences_[at_] < sequence) ++at_;
    if (at_ == sequences_.size() || sequences_[at_] != sequence) return kNone;
    return at_;
  }

 private:
  std::span<const std::uint64_t> sequences_;
  std::size_t at_ = 0;
};

// Members of one phase of the batched pass, found by their join sequence.
// The sequences ascend, as along the logic list.
class Members {
 public:
  void reserve(std::size_t count) {
    sequences_.reserve(count);
    indices_.reserve(count);
  }
  void add(std::uint64_t sequence, std::size_t index) {
    sequences_.push_back(sequence);
    indices_.push_back(index);
  }
  bool empty() const { return sequences_.empty(); }
  std::span<const std::uint64_t> sequences() const { return sequences_; }
  std::size_t index(std::size_t position) const { return indices_[position]; }

 private:
  std::vector<std::uint64_t> sequences_;
  std::vector<std::size_t> indices_;
};

// What the batched pass planned against.
struct Snapshot {
  std::uint64_t next_join = 0;
  std::uint64_t changes = 0;
  PassCounters counters;
};

class Pass {
 public:
  Pass(Simulation& world, FrameInputs& inputs, ObjectPassHost& host) : world_(world), inputs_(inputs), host_(host) {}

  StepResult<> serial() {
    for (std::size_t i = 0; i < world_.logic.size(); ++i) {
      warm_ahead(world_.logic.ids(), i);
      if (auto ran = visit(world_.logic.ids()[i], kWholeTurn, 0); !ran) return std::unexpected(ran.error());
    }
    return {};
  }

  StepResult<> batched();

  LiveObjectPassOutcome outcome;

 private:
  // Runs the call inside a turn stream seeded with the value XOR the pass
  // seed, when turn streams are on.
  template <class F>
  auto streamed(std::uint64_t value, F&& call) {
    const std::optional<std::uint64_t> seed = world_.scenario_rng.side_stream_base();
    const bool wrap = world_.separate_turn_streams_on && seed.has_value();
    if (wrap) world_.scenario_rng.set_side_stream(value ^ *seed);
    auto result = call();
    if (wrap) world_.scenario_rng.set_side_stream(std::nullopt);
    return result;
  }

  StepResult<std::optional<MoveCandidate>> visit(std::uint64_t id, std::uint16_t mode, std::uint64_t salt) {
    return streamed(id ^ salt, [&] { return host_.visit_live_object(world_, inputs_, id, mode, outcome); });
  }

  void warm_ahead(const std::vector<std::uint64_t>& ids, std::size_t i) const {
    if (i + 4 < ids.size()) world_.substrate.store.warm(ids[i + 4]);
  }

  bool valid(std::uint64_t id) const {
    if (world_.logic.change_counter() == snapshot_.changes) return true;
    const std::optional<std::uint64_t> joined = world_.logic.membership(id);
    return joined && *joined < snapshot_.next_join;
  }

  // The members of a phase among the entries planned for: the ids that are
  // still the entries the pass planned for, at their place in the list.
  template <class Id>
  Members members_of(std::size_t count, Id&& id_at) const {
    std::vector<std::pair<std::uint64_t, std::size_t>> found;
    for (std::size_t k = 0; k < count; ++k) {
      const std::optional<std::uint64_t> joined = world_.logic.membership(id_at(k));
      if (joined && *joined < snapshot_.next_join) found.emplace_back(*joined, k);
    }
    std::ranges::sort(found);
    Members members;
    members.reserve(found.size());
    for (const auto& [sequence, k] : found) members.add(sequence, k);
    return members;
  }

  // The serial pass's walk over the live list, for the members of one
  // phase: the cursor moves on by one place after every handled member and
  // the list is read again, so when a member's turn removes entries at or
  // before its own place the entries that move up behind it are passed
  // over, as the serial pass passes over them. A passed-over entry takes no
  // turn in any later phase either. The walk starts at the first entry that
  // joined at or after `from` and ends at the first that joined at or after
  // `below`; `member_at(sequence)` gives the member that joined at the
  // sequence, or kNone, and is asked about ascending sequences only: the
  // list only loses entries, or gains them at its end, as the walk goes on.
  template <class MemberAt, class Handle>
  StepResult<> walk(std::uint64_t from, std::uint64_t below, MemberAt&& member_at, Handle&& handle) {
    std::size_t i = world_.logic.first_joined_at_or_after(from);
    while (i < world_.logic.size()) {
      const std::uint64_t sequence = world_.logic.join_sequences()[i];
      if (sequence >= below) break;
      const std::size_t member = member_at(sequence);
      if (member == kNone || passed_over_.contains(sequence)) {
        ++i;
        continue;
      }
      warm_ahead(world_.logic.ids(), i);
      if (auto ran = handle(member); !ran) return ran;
      pass_over_behind(sequence, i);
      ++i;
    }
    return {};
  }

  template <class Handle>
  StepResult<> walk(const Members& members, std::uint64_t below, Handle&& handle) {
    if (members.empty()) return {};
    SequenceCursor cursor(members.sequences());
    auto member_at = [&](std::uint64_t sequence) {
      const std::size_t at = cursor.find(sequence);
      return at == kNone ? kNone : members.index(at);
    };
    return walk(members.sequences().front(), below, member_at, handle);
  }

  // Notes the entries now between the handled entry's place and the
  // cursor: those that joined after it and moved up to or before `at`.
  void pass_over_behind(std::uint64_t sequence, std::size_t at) {
    const std::vector<std::uint64_t>& joins = world_.logic.join_sequences();
    // Still at its place: nothing moved up behind it.
    if (at < joins.size() && joins[at] == sequence) [[likely]]
      return;
    pass_over_moved_up(sequence, at);
  }

  void pass_over_moved_up(std::uint64_t sequence, std::size_t at) {
    const std::vector<std::uint64_t>& joins = world_.logic.join_sequences();
    const auto behind = static_cast<std::size_t>(std::ranges::upper_bound(joins, sequence) - joins.begin());
    for (std::size_t j = behind; j <= at && j < joins.size(); ++j) passed_over_.insert(joins[j]);
  }

  bool passed_over(std::uint64_t id) const {
    const std::optional<std::uint64_t> joined = world_.logic.membership(id);
    return joined && passed_over_.contains(*joined);
  }

  StepResult<> movement(std::vector<MoveCandidate>& candidates);
  StepResult<> effects(NonEntityKind kind, std::vector<std::uint64_t> ids);
  StepResult<> bullets(const std::vector<std::uint64_t>& ids);
  StepResult<> late_joiners();

  Simulation& world_;
  FrameInputs& inputs_;
  ObjectPassHost& host_;
  Snapshot snapshot_;
  // Join sequences of the entries the serial walk passes over this pass.
  std::set<std::uint64_t> passed_over_;
};

StepResult<> Pass::batched() {
  // 1. Plans over a copy of the list, against a snapshot.
  const std::vector<std::uint64_t> ids = world_.logic.ids();
  const std::vector<std::uint64_t> joins = world_.logic.join_sequences();
  snapshot_ = {world_.logic.next_join(), world_.logic.change_counter(), host_.pass_counters(world_)};
  const Simulation& reading = world_;
  const std::vector<PreMovePlan> plans =
      sim::parallel::map_indices(ids.size(), [&](std::size_t i) { return host_.compute_pre_move(reading, ids[i]); });
  // A turn that may take its object off the list at its fire would leave the
  // entry behind it with a pre-move turn the serial pass never gives it.
  if (std::ranges::any_of(plans, [](const PreMovePlan& plan) { return plan.kind == PreMoveKind::SerialPass; })) {
    return serial();
  }

  // 2. Classify.
  std::vector<std::uint64_t> non_entities;
  std::vector<std::uint64_t> refused;
  refused.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    switch (plans[i].kind) {
      case PreMoveKind::NotEntity:
        non_entities.push_back(ids[i]);
        break;
      case PreMoveKind::SteadyFoot:
        if (plans[i].mark_row) host_.mark_row(world_, ids[i]);
        break;
      case PreMoveKind::Refused:
      case PreMoveKind::RefusedHandlerDue:
        refused.push_back(ids[i]);
        break;
      case PreMoveKind::PureSleeper:
      case PreMoveKind::SerialPass:
        break;
    }
  }
  // 3, 4.
  host_.answer_batched_approaches(world_, refused);
  const auto [infantry_heal, unit_heal] = host_.self_heal_intervals(inputs_);
  const std::uint32_t frame = world_.session.binary_frame;
  const bool self_heal = self_heal_due(frame, infantry_heal) || self_heal_due(frame, unit_heal);
  // 5. A write epoch for the pre-move commits and the movement.
  world_.substrate.store.advance_pass_epoch();

  // 6. Pre-move commits and turns, in the serial walk's order: the planned
  // entries other than non-entities, found in the copy of the list.
  SequenceCursor planned(joins);
  auto planned_at = [&](std::uint64_t sequence) {
    const std::size_t at = planned.find(sequence);
    return at == kNone || plans[at].kind == PreMoveKind::NotEntity ? kNone : at;
  };
  std::vector<MoveCandidate> candidates;
  auto pre_move = [&](std::size_t i) -> StepResult<> {
    const std::uint64_t id = ids[i];
    const PreMovePlan& plan = plans[i];
    const bool is_refused = plan.kind == PreMoveKind::Refused || plan.kind == PreMoveKind::RefusedHandlerDue;
    std::uint16_t mode = kPreMoveTurn;
    if (plan.kind == PreMoveKind::RefusedHandlerDue) mode |= kExtraTurnFlag;
    if (!is_refused) {
      const PassCounters now = host_.pass_counters(world_);
      const frame_hosts::PreMoveChanges changes{
          self_heal,
          now.map_layer != snapshot_.counters.map_layer || now.map_revision_a != snapshot_.counters.map_revision_a ||
              now.map_revision_b != snapshot_.counters.map_revision_b,
          now.substrate != snapshot_.counters.substrate,
          now.radiation != snapshot_.counters.radiation,
          now.deferred_deletes != snapshot_.counters.deferred_deletes || outcome.ownership_changed,
          outcome.destroyed_structure,
          outcome.bridge_state_changed,
      };
      if (auto commit = host_.commit_pre_move(world_, inputs_, id, plan, changes, outcome)) {
        if (commit->candidate) candidates.push_back(*commit->candidate);
        return {};
      }
    }
    auto visited = visit(id, mode, 0);
    if (!visited) return std::unexpected(visited.error());
    if (*visited) candidates.push_back(**visited);
    return {};
  };
  if (!joins.empty()) {
    if (auto ran = walk(joins.front(), snapshot_.next_join, planned_at, pre_move); !ran) return ran;
  }

  // 7. Sounds so far, then the consequences the commits left pending.
  inputs_.effects.flush_sound(world_.client_world(), inputs_.rules);
  host_.commit_pending_consequences(world_, inputs_, outcome);

  // 8. Movement, post-move and fire.
  if (!candidates.empty()) {
    if (auto moved = movement(candidates); !moved) return moved;
  }

  // 9. Non-entities by store, each list in logic-list order.
  std::vector<std::uint64_t> projectiles;
  std::vector<std::uint64_t> animations;
  std::vector<std::uint64_t> others;
  for (const std::uint64_t id : non_entities) {
    switch (host_.non_entity_kind(world_, id)) {
      case NonEntityKind::Projectile:
        projectiles.push_back(id);
        break;
      case NonEntityKind::Animation:
        animations.push_back(id);
        break;
      case NonEntityKind::Other:
        others.push_back(id);
        break;
    }
  }
  // 10, 11.
  if (auto ran = bullets(projectiles); !ran) return ran;
  if (auto ran = effects(NonEntityKind::Animation, std::move(animations)); !ran) return ran;
  // 12.
  const Members other_members = members_of(others.size(), [&](std::size_t k) { return others[k]; });
  auto other_turn = [&](std::size_t k) -> StepResult<> {
    if (auto ran = visit(others[k], kWholeTurn, 0); !ran) return std::unexpected(ran.error());
    return {};
  };
  if (auto ran = walk(other_members, snapshot_.next_join, other_turn); !ran) return ran;
  // 13.
  return late_joiners();
}

StepResult<> Pass::movement(std::vector<MoveCandidate>& candidates) {
  frame_hosts::MovementApplied applied = host_.run_movement_batch(world_, inputs_, candidates);
  applied.processed.resize(candidates.size(), 0);
  applied.gone.resize(candidates.size(), 0);
  for (std::size_t k = 0; k < applied.refused.size(); ++k) {
    const std::size_t i = applied.refused[k];
    if (k + 4 < applied.refused.size()) world_.substrate.store.warm(candidates[applied.refused[k + 4]].id);
    const MoveCandidate& candidate = candidates[i];
    if (!host_.takes_locomotor_step(world_, candidate)) {
      applied.processed[i] = 0;
      applied.gone[i] = 1;
      continue;
    }
    auto stepped = streamed(candidate.id ^ kLocomotorStreamSalt,
                            [&] { return host_.serial_locomotor_step(world_, inputs_, candidate); });
    if (!stepped) return std::unexpected(stepped.error());
    applied.processed[i] = stepped->processed;
    applied.gone[i] = stepped->gone;
    outcome.bridge_state_changed = outcome.bridge_state_changed || stepped->cell_changed;
    if (auto ran = frame_hosts::apply_pending_follow_ups(world_, inputs_); !ran) return ran;
  }
  host_.commit_pending_consequences(world_, inputs_, outcome);

  const Simulation& reading = world_;
  const std::vector<PhasePlan> posts = sim::parallel::map_indices(
      candidates.size(), [&](std::size_t i) { return host_.compute_post_move(reading, candidates[i]); });
  const std::vector<frame_hosts::PostMoveVisit> visits =
      host_.apply_post_move(world_, inputs_, candidates, posts, applied);
  // A new write epoch for the post-move visits.
  world_.substrate.store.advance_pass_epoch();
  const Members visiting = members_of(visits.size(), [&](std::size_t k) { return visits[k].id; });
  auto post_move = [&](std::size_t k) -> StepResult<> {
    const frame_hosts::PostMoveVisit& v = visits[k];
    if (v.answered) {
      const bool kept = !world_.substrate.store.written_this_pass(v.id) && host_.answer_target_unwritten(world_, v);
      host_.install_fire_answer(world_, v, kept);
    }
    if (auto ran = visit(v.id, v.mode, kPostMoveStreamSalt); !ran) return std::unexpected(ran.error());
    return {};
  };
  return walk(visiting, snapshot_.next_join, post_move);
}

StepResult<> Pass::effects(NonEntityKind kind, std::vector<std::uint64_t> ids) {
  if (kind == NonEntityKind::Animation && world_.logic.change_counter() != snapshot_.changes) {
    std::erase_if(ids, [&](std::uint64_t id) { return !valid(id) || passed_over(id); });
  }
  if (ids.empty()) return {};
  const Simulation& reading = world_;
  const std::vector<PhasePlan> plans = sim::parallel::map_indices(
      ids.size(), [&](std::size_t i) { return host_.compute_effect(reading, kind, ids[i]); });
  const std::vector<std::size_t> refused = host_.apply_pure_effects(world_, inputs_, kind, ids, plans);
  const Members members = members_of(refused.size(), [&](std::size_t k) { return ids[refused[k]]; });
  auto turn = [&](std::size_t k) -> StepResult<> {
    if (auto ran = visit(ids[refused[k]], kWholeTurn, 0); !ran) return std::unexpected(ran.error());
    return {};
  };
  return walk(members, snapshot_.next_join, turn);
}

StepResult<> Pass::bullets(const std::vector<std::uint64_t>& ids) {
  if (ids.empty()) return {};
  host_.plan_bullets(world_, inputs_, ids);
  // An id that left the pass, or joined it anew, takes no turn.
  const Members members = members_of(ids.size(), [&](std::size_t k) { return ids[k]; });
  auto turn = [&](std::size_t k) -> StepResult<> {
    if (host_.apply_bullet_plan(world_, k)) return {};
    if (auto ran = visit(ids[k], kWholeTurn, 0); !ran) return std::unexpected(ran.error());
    return {};
  };
  return walk(members, snapshot_.next_join, turn);
}

StepResult<> Pass::late_joiners() {
  // The walk goes on into the entries that joined during the pass, each
  // taking its whole turn where the serial pass's cursor reaches it.
  std::size_t i = world_.logic.first_joined_at_or_after(snapshot_.next_join);
  while (i < world_.logic.size()) {
    const std::uint64_t sequence = world_.logic.join_sequences()[i];
    if (!passed_over_.contains(sequence)) {
      if (auto ran = visit(world_.logic.ids()[i], kWholeTurn, 0); !ran) return std::unexpected(ran.error());
      pass_over_behind(sequence, i);
    }
    ++i;
  }
  return {};
}

}  // namespace

bool self_heal_due(std::uint32_t binary_frame, std::int32_t interval) {
  const auto frame = static_cast<std::int32_t>(binary_frame);
  if (interval == 0) return false;
  if (interval == -1 && frame == std::numeric_limits<std::int32_t>::min()) return false;
  return frame % interval == 0;
}

std::expected<LiveObjectPassOutcome, frame_error::FrameAdvanceError> advance_live_object_pass(Simulation& world,
                                                                                              FrameInputs& inputs,
                                                                                              ObjectPassHost& host) {
  if (world.separate_turn_streams_on) {
    const std::uint32_t drawn = world.scenario_rng.next_u32();
    world.scenario_rng.set_side_stream_base((std::uint64_t{world.session.binary_frame} << 32) | drawn);
  }
  FrameInputs pass_inputs{inputs.rules, inputs.effects.reborrow(), inputs.tick_ms, {}};
  Pass pass(world, pass_inputs, host);
  StepResult<> ran = host.begin_pass(world, pass_inputs);
  if (ran) {
    const bool serial = !world.separate_turn_streams_on || (world.serial_path & 1) != 0;
    ran = serial ? pass.serial() : pass.batched();
  }
  host.end_pass(world, pass_inputs);
  if (world.separate_turn_streams_on) {
    world.scenario_rng.set_side_stream_base(std::nullopt);
    world.scenario_rng.set_side_stream(std::nullopt);
  }
  if (!ran) return std::unexpected(std::move(ran.error()));
  host.mark_resting_after_pass(world);
  return std::move(pass.outcome);
}

}  // namespace sim::world::object_pass
