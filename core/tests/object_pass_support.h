/*
 * Answers the pass with rules worked out from object ids, so that a test can predict by hand which
 * object is visited, committed, moved or refused. The compute functions return plans without
 * touching the world; the commit, movement and effect functions then act on those plans one object
 * at a time. Their work goes through draw, which takes a value from the world's generator and
 * records it in both log and draws, so two passes can be compared by order and by random values.
 * Tests set the maps and flags before the pass starts.
 */
#pragma once

// A fake object-pass host over a small invented world: objects are ids on
// the logic list whose kind is their id modulo 5, and every turn, commit
// and step writes a value drawn from the scenario generator into the
// host's own record of the world. The compute functions read only the
// id, so they may run on any worker.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "sim/object_pass/object_pass.h"
#include "sim/parallel/operations.h"
#include "sim/world/simulation.h"

namespace object_pass_test {

using sim::world::Simulation;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace fh = sim::world::frame_hosts;

// The log and the draws only grow, so a second pass with the same host would append to the first
// one's record.
struct FakeObjects : fh::ObjectPassHost {
  std::vector<std::string> log;
  // What each object's work drew last, by id.
  std::map<std::uint64_t, std::vector<std::uint32_t>> draws;
  // Turns that create or remove objects, by acting id.
  std::map<std::uint64_t, std::uint64_t> creates;
  // Read in visit_live_object alone: an object whose turn is only a commit neither creates nor
  // removes. An object visited twice asks for its join or leave twice.
  std::map<std::uint64_t, std::uint64_t> removes;
  // Turns that remove objects only when the actor fires (a whole or a
  // post-move turn), and the objects planned for the serial pass.
  std::map<std::uint64_t, std::uint64_t> fire_removes;
  std::set<std::uint64_t> serial_pass;
  std::optional<std::uint64_t> fail_at;
  // Every kind refused: the batched pass visits everything.
  bool refuse_all = false;
  int ended = 0;
  int rested = 0;
  std::vector<std::uint64_t> bullets;

  // Ids 5, 1, 2, 3 and 4 give the five kinds in array order, so five consecutive ids cover them.
  static fh::PreMoveKind kind_of(std::uint64_t id) {
    static constexpr fh::PreMoveKind kKinds[] = {fh::PreMoveKind::NotEntity, fh::PreMoveKind::PureSleeper,
                                                 fh::PreMoveKind::SteadyFoot, fh::PreMoveKind::Refused,
                                                 fh::PreMoveKind::RefusedHandlerDue};
    return kKinds[id % 5];
  }
  static fh::MoveCandidate candidate(std::uint64_t id) { return {1, static_cast<std::uint32_t>(id), id, 1, id * 3}; }

  void draw(Simulation& world, std::uint64_t id, const std::string& what) {
    const std::uint32_t value = world.scenario_rng.next_u32();
    draws[id].push_back(value);
    log.push_back(fmt::format("{} {} {:#x}", what, id, value));
  }

  StepResult<> begin_pass(Simulation&, FrameInputs&) override {
    log.push_back("begin");
    return {};
  }
  StepResult<std::optional<fh::MoveCandidate>> visit_live_object(Simulation& world, FrameInputs&, std::uint64_t id,
                                                                 std::uint16_t mode,
                                                                 fh::LiveObjectPassOutcome& outcome) override {
    // Fails before draw, so the failing visit leaves no draw, no log line and no frame_entities
    // entry.
    if (fail_at == id) return std::unexpected(FrameAdvanceError{"turn failed", 0, id, 0});
    draw(world, id, fmt::format("visit {:#x}", mode));
    outcome.frame_entities.insert(id);
    if (auto c = creates.find(id); c != creates.end()) world.logic.join(c->second);
    if (auto r = removes.find(id); r != removes.end()) world.logic.leave(r->second);
    // The low byte of the mode is the turn and 0x100 is a flag on top of it: 0x3 and 0x103 are
    // both pre-move turns and remove nothing here, while 0x2 and 0x101 do.
    if (auto r = fire_removes.find(id);
        r != fire_removes.end() && (mode & 0xFF) != sim::world::object_pass::kPreMoveTurn) {
      world.logic.leave(r->second);
    }
    // After a pre-move visit just the odd ids go on to movement: 3 gives a candidate, 8 does not.
    if ((mode & 0xFF) == sim::world::object_pass::kPreMoveTurn && id % 2 == 1) return candidate(id);
    return std::optional<fh::MoveCandidate>{};
  }
  // Reads serial_pass and refuse_all besides the id, so neither may change while workers are
  // planning. serial_pass is looked at first and wins over refuse_all.
  fh::PreMovePlan compute_pre_move(const Simulation&, std::uint64_t id) const override {
    if (serial_pass.contains(id)) return {fh::PreMoveKind::SerialPass, false, id};
    const fh::PreMoveKind kind = kind_of(id);
    if (refuse_all && kind != fh::PreMoveKind::NotEntity) return {fh::PreMoveKind::Refused, false, id};
    return {kind, kind == fh::PreMoveKind::SteadyFoot, id * 7};
  }
  fh::PassCounters pass_counters(const Simulation&) const override { return {}; }
  std::pair<std::int32_t, std::int32_t> self_heal_intervals(const FrameInputs&) const override { return {0, 0}; }
  void answer_batched_approaches(Simulation&, std::span<const std::uint64_t> refused) override {
    log.push_back(fmt::format("approaches {}", refused.size()));
  }
  void mark_row(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("mark {}", id)); }
  std::optional<fh::PreMoveCommit> commit_pre_move(Simulation& world, FrameInputs&, std::uint64_t id,
                                                   const fh::PreMovePlan& plan, const fh::PreMoveChanges&,
                                                   fh::LiveObjectPassOutcome&) override {
    // Ties the plan to its object: id 2 must arrive with 14, so a plan handed to the wrong object
    // draws nothing and gives no commit.
    if (plan.data != id * 7) return std::nullopt;
    draw(world, id, "commit");
    // A steady foot goes on to movement, even with an even id; a sleeper gives no candidate.
    if (plan.kind == fh::PreMoveKind::SteadyFoot) return fh::PreMoveCommit{candidate(id)};
    return fh::PreMoveCommit{};
  }
  void commit_pending_consequences(Simulation&, FrameInputs&, fh::LiveObjectPassOutcome&) override {}
  fh::PhasePlan compute_move(const fh::MoveCandidate& c) const { return {c.id % 4 != 3, c.data}; }
  fh::MovementApplied run_movement_batch(Simulation& world, FrameInputs&,
                                         std::span<const fh::MoveCandidate> cs) override {
    // The plans may be computed in parallel because compute_move reads only its candidate. The
    // drawing loop stays serial and in candidate order, so the values do not depend on the
    // workers.
    const std::vector<fh::PhasePlan> plans =
        sim::parallel::map_indices(cs.size(), [&](std::size_t i) { return compute_move(cs[i]); });
    fh::MovementApplied applied;
    for (std::size_t i = 0; i < cs.size(); ++i) {
      if (plans[i].pure) {
        draw(world, cs[i].id, "move");
      } else {
        // Positions in cs, not ids: candidates 2, 3, 7, 9 give {1, 2}.
        applied.refused.push_back(i);
      }
    }
    return applied;
  }
  bool takes_locomotor_step(const Simulation&, const fh::MoveCandidate&) const override { return true; }
  StepResult<fh::LocomotorStepOutcome> serial_locomotor_step(Simulation& world, FrameInputs&,
                                                             const fh::MoveCandidate& c) override {
    draw(world, c.id, "step");
    return fh::LocomotorStepOutcome{1, 0, false};
  }
  fh::PhasePlan compute_post_move(const Simulation&, const fh::MoveCandidate& c) const override { return {true, c.id}; }
  std::vector<fh::PostMoveVisit> apply_post_move(Simulation&, FrameInputs&, std::span<const fh::MoveCandidate> cs,
                                                 std::span<const fh::PhasePlan>, const fh::MovementApplied&) override {
    std::vector<fh::PostMoveVisit> visits;
    // candidate sets the flags to 1, so the visit's mode becomes 0x101.
    for (const auto& c : cs) visits.push_back({c.id, static_cast<std::uint16_t>(c.flags | 0x100), false});
    return visits;
  }
  void install_fire_answer(Simulation&, const fh::PostMoveVisit&, bool) override {}
  bool answer_target_unwritten(const Simulation&, const fh::PostMoveVisit&) const override { return true; }
  fh::NonEntityKind non_entity_kind(const Simulation&, std::uint64_t id) const override {
    return id % 3 == 0   ? fh::NonEntityKind::Projectile
           : id % 3 == 1 ? fh::NonEntityKind::Animation
                         : fh::NonEntityKind::Other;
  }
  // A projectile's plan is pure unless its id is a multiple of 4.
  void plan_bullets(Simulation&, FrameInputs&, std::span<const std::uint64_t> ids) override {
    bullets.assign(ids.begin(), ids.end());
  }
  // The index is a position in the ids last given to plan_bullets, which must run first; at()
  // throws beyond them. Projectile 15 draws, while 60 returns false without a draw.
  bool apply_bullet_plan(Simulation& world, std::size_t index) override {
    const std::uint64_t id = bullets.at(index);
    if (id % 4 == 0) return false;
    draw(world, id, "bullet");
    return true;
  }
  fh::PhasePlan compute_effect(const Simulation&, fh::NonEntityKind, std::uint64_t id) const override {
    return {id % 4 != 0, id};
  }
  std::vector<std::size_t> apply_pure_effects(Simulation& world, FrameInputs&, fh::NonEntityKind,
                                              std::span<const std::uint64_t> ids,
                                              std::span<const fh::PhasePlan> plans) override {
    std::vector<std::size_t> refused;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (plans[i].pure) {
        draw(world, ids[i], "effect");
      } else {
        refused.push_back(i);
      }
    }
    return refused;
  }
  void end_pass(Simulation&, FrameInputs&) override {
    ++ended;
    log.push_back("end");
  }
  // Counted apart from end_pass, because a failed pass ends without resting.
  void mark_resting_after_pass(Simulation&) override { ++rested; }
};

}  // namespace object_pass_test
