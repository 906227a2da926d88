#pragma once

// The plans that follow a mover's movement: whether its body frame counter
// advances and what becomes of its movement sound. Computed on the worker
// pool over the movement jobs, applied in job order; a sound that needs
// more than a pure write is handed back for the serial sound tick.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/movement/parallel_pass.h"
#include "sim/movement/ready_producer.h"

namespace sim::movement::post_move_plan {

using parallel_pass::MovementJob;

inline constexpr std::uint32_t kSoundUnchanged = 0;
inline constexpr std::uint32_t kSoundCountdown = 1;
inline constexpr std::uint32_t kSoundSerial = 2;

struct MoveSoundPlan {
  std::uint32_t kind = kSoundUnchanged;
  std::uint32_t value = 0;
  friend bool operator==(const MoveSoundPlan&, const MoveSoundPlan&) = default;
};

// What the sound planner gives: the plan, and the sound's active flag as
// the plan leaves it.
struct SoundAnswer {
  MoveSoundPlan plan;
  std::uint8_t active = 0;
};

// The body-frame timing and the sound planner of the mover. Asked on worker
// threads at the same time: an implementation only reads.
class PostMoveHost {
 public:
  virtual ~PostMoveHost() = default;
  // animation::foot_body_frame_due_cached for a foot mover with its type's
  // body-frame rates (the Onyx movement air rate only when `onyx`); false
  // when the type is not known.
  virtual bool foot_body_frame_due(const game_entity::GameEntity& mover, bool onyx, std::uint32_t frame_value,
                                   std::uint32_t frame) const = 0;
  // The movement-sound plan from the mover's sound state, its frame value,
  // the value after a due frame (the same value when not due) and its
  // readiness.
  virtual SoundAnswer plan_move_sound(const game_entity::GameEntity& mover, const entity_store::MoveSoundState& sound,
                                      std::uint32_t frame_value, std::uint32_t next_frame_value,
                                      const ready_producer::LocomotorReadyState& ready, bool moving_now) const = 0;
};

// Never saved and never hashed. A generation of 0: no mover.
struct PostMovePlan {
  MoveSoundPlan sound;
  std::uint32_t generation = 0;
  std::uint32_t slot = 0;
  bool frame_due = false;
  bool quiet = false;
  std::uint8_t sound_active = 0;
  friend bool operator==(const PostMovePlan&, const PostMovePlan&) = default;
};

struct PostMoveView {
  const entity_store::EntityStore& store;
  const PostMoveHost& host;
  const ready_producer::OwnerSpeedHost& speeds;
  map::resolved_terrain::native_cell::SharedCellDummy dummy;
  std::uint32_t frame = 0;
  // The caller's body-frame switch.
  bool body_frames_on = false;
  bool onyx_plays = false;
};

// A serial sound tick owed after the batch: the job and its frame value.
struct SoundFollowUp {
  std::size_t job = 0;
  std::uint32_t frame_value = 0;
  friend bool operator==(const SoundFollowUp&, const SoundFollowUp&) = default;
};

PostMovePlan evaluate_post_move_resolved(const PostMoveView& view, const MovementJob& job);
// One plan per job on the worker pool, in job order.
std::vector<PostMovePlan> compute_post_move_batch(const PostMoveView& view, std::span<const MovementJob> jobs);
// Over the first min(jobs, plans) entries, in job order; the follow-ups in
// ascending job order.
std::vector<SoundFollowUp> apply_post_move_batch(entity_store::EntityStore& store, std::span<const MovementJob> jobs,
                                                 std::span<const PostMovePlan> plans);

}  // namespace sim::movement::post_move_plan
