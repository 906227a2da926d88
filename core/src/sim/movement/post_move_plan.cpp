/*
 * Works out, per movement job, whether the mover's body frame counter advances and what becomes of
 * its sound, then writes the outcome to the store. Evaluation takes the store as const and yields
 * a plan by value; applying is the step that mutates. The two halves pair jobs and plans by index,
 * so both need the same jobs in the same order. A mover that could not be resolved travels through
 * as a plan with generation 0.
 */
#include "sim/movement/post_move_plan.h"

#include <algorithm>

#include "sim/parallel/operations.h"

namespace sim::movement::post_move_plan {

namespace {

using entity_store::EntitySlot;
using game_entity::GameEntity;
using parallel_pass::kVisitSteady;

}  // namespace

PostMovePlan evaluate_post_move_resolved(const PostMoveView& view, const MovementJob& job) {
  // The stable id is checked as well as the slot, so a job does not act on a different entity. The
  // default plan returned here has generation 0, which the apply loop skips.
  const GameEntity* mover = view.store.get_slot(EntitySlot{job.generation, job.slot});
  if (mover == nullptr || mover->stable_id != job.id) return {};
  const auto& hot = view.store.columns().hot;
  const std::uint32_t counter = hot.body_frame_counter[job.slot];
  const entity_store::MoveSoundState& sound = hot.move_sound[job.slot];

  // 1.
  std::uint32_t frame_value = job.body_frame_override.value_or(counter);
  std::uint8_t flags = 0;
  if (job.visit_flags_apply) {
    const std::uint8_t visit = view.store.sleep_cell(job.slot).quiet;
    // With an override the steady bit cannot end the work early: it is kept in flags and only
    // makes the plan quiet if no frame is due and the sound is unchanged. Without one, a steady
    // mover gets a quiet plan at once, with its stored active flag and no host call.
    if (job.body_frame_override) {
      flags = visit;
    } else if ((visit & kVisitSteady) != 0) {
      return {{}, job.generation, job.slot, false, true, static_cast<std::uint8_t>(sound.active)};
    }
  }

  // 2.
  return view.dummy.detached([&] {
    PostMovePlan plan{{}, job.generation, job.slot};
    if (view.body_frames_on && mover->category != map::entities::EntityCategory::Structure) {
      plan.frame_due = view.host.foot_body_frame_due(*mover, view.onyx_plays, frame_value, view.frame);
    }
    const auto frame = static_cast<std::int32_t>(view.frame);
    const ready_producer::LocomotorReadyState ready = ready_producer::ready_state_for(*mover, view.speeds, frame);
    const bool moving_now = ready_producer::is_moving_now(*mover, view.speeds, frame);
    // The planner sees both values: 7 and 8 when a frame is due at 7, or 7 twice when not.
    const SoundAnswer answer = view.host.plan_move_sound(
        *mover, sound, frame_value, plan.frame_due ? frame_value + 1 : frame_value, ready, moving_now);
    plan.sound = answer.plan;
    plan.sound_active = answer.active;
    // 3.
    plan.quiet = !plan.frame_due && (flags & kVisitSteady) != 0 && plan.sound == MoveSoundPlan{};
    return plan;
  });
}

std::vector<PostMovePlan> compute_post_move_batch(const PostMoveView& view, std::span<const MovementJob> jobs) {
  return sim::parallel::map_indices(jobs.size(),
                                    [&](std::size_t i) { return evaluate_post_move_resolved(view, jobs[i]); });
}

std::vector<SoundFollowUp> apply_post_move_batch(entity_store::EntityStore& store, std::span<const MovementJob> jobs,
                                                 std::span<const PostMovePlan> plans) {
  std::vector<SoundFollowUp> follow_ups;
  const std::size_t n = std::min(jobs.size(), plans.size());
  for (std::size_t j = 0; j < n; ++j) {
    const PostMovePlan& plan = plans[j];
    const MovementJob& job = jobs[j];
    if (plan.generation == 0) continue;
    const parallel_pass::MoverSlot at{plan.generation, plan.slot};
    std::uint32_t value = 0;
    if (plan.frame_due) {
      // A mover that no longer resolves loses its sound step too, because the loop moves on.
      const GameEntity* mover = parallel_pass::find_and_wake(store, job.id, at);
      if (mover == nullptr) continue;
      std::uint32_t* counter = store.body_frame_counter_mut(job.id);
      // Read before the increment, so a follow-up carries the old value. An override changes only
      // that value: with counter 7 and override 40, value is 40 and the stored counter becomes 8.
      value = job.body_frame_override.value_or(*counter);
      ++*counter;
    } else {
      value = job.body_frame_override.value_or(store.body_frame_counter(job.id).value_or(0));
    }
    if (plan.sound.kind == kSoundCountdown) {
      if (parallel_pass::find_and_wake(store, job.id, at) != nullptr) {
        store.move_sound_mut(job.id)->countdown = static_cast<std::int32_t>(plan.sound.value);
      }
    } else if (plan.sound.kind == kSoundSerial) {
      follow_ups.push_back({j, value});
    }
  }
  return follow_ups;
}

}  // namespace sim::movement::post_move_plan
