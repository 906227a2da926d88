// The animation step, the death-animation step and the body-frame timing.

#include "sim/animation/tick.h"

#include "util/panic.h"

namespace sim::animation {
namespace {

using map::entities::EntityCategory;

// A rate of 0 divides nothing: no frame is a multiple of it.
constexpr bool multiple_of(std::uint32_t frame, std::int64_t rate) {
  return rate != 0 && std::int64_t{frame} % rate == 0;
}

void restart(Animation& animation, SequenceKind kind) {
  animation.sequence_ = kind;
  animation.frame_index_ = 0;
  animation.elapsed_frames = 0;
  animation.finished = false;
}

}  // namespace

// Each entity is first judged through a read-only view, and `into_mut` is called only after the
// dying, frozen and missing-animation tests have passed.
void tick_animations_impl(EntityStore& store, const AnimationStep& step, std::vector<std::uint64_t>& completed) {
  const auto not_infantry = [](EntityCategory category) { return category != EntityCategory::Infantry; };
  store.for_each_animated_entry_mut(not_infantry, [&](EntityStore& s, std::size_t slot) {
    const auto& held = s.columns().entities[slot];
    if (!held) util::invariant_failed("the walk visits filled slots only");
    const GameEntity& seen = *held;
    const bool dying = seen.death.dying;
    if (dying && !step.include_dying) return;
    if (!dying && step.ai_frozen && step.ai_frozen(seen)) return;
    if (!seen.animation) {
      // With nothing to play, the death is complete at once.
      if (dying) completed.push_back(seen.stable_id);
      return;
    }
    GameEntity& entity = s.into_mut(slot);
    if (!entity.animation) util::invariant_failed("an animated entity was just read");
    Animation& animation = *entity.animation;
    // Without a catalog or a name table there is no set, and so no definition. A living entity is
    // then left alone, while a dying one is reported as complete.
    const SequenceSet* set = step.catalog && step.names ? sequence_set_for_type(*step.catalog, step.image_of,
                                                                                step.names->name(entity.type_ref))
                                                        : nullptr;
    const SequenceDef* def = set ? set->get(animation.sequence()) : nullptr;
    if (dying) {
      if (animation.finished || !def) {
        completed.push_back(entity.stable_id);
        return;
      }
      // The answered kind is dropped, so a dying entity stays on its sequence. Only the hold end
      // code sets `finished`.
      advance_animation(animation, *def, step.speed);
      if (animation.finished) completed.push_back(entity.stable_id);
      return;
    }
    if (!def) return;
    // These bodies are not stepped here while standing or walking; their other sequences still
    // are.
    if (entity.category == EntityCategory::Unit && set->shp_vehicle_cadence &&
        (animation.sequence() == SequenceKind::Stand || animation.sequence() == SequenceKind::Walk)) {
      return;
    }
    const auto next = advance_animation(animation, *def, step.speed);
    if (!next) return;
    // `def` points into the catalog and not into the animation, so it still describes the ended
    // sequence here.
    if (def->completion_facing_flag) snap_completion_facing(entity.body_facing, def->completion_facing, step.frame);
    // A switch to the same kind needs no restart, because the step has already put the index and
    // the count back to 0.
    if (*next != animation.sequence()) restart(animation, *next);
  });
}

// A missing set, animation or definition counts as done, so a caller waiting for the end is not
// held up by an entity that has nothing to play.
bool tick_dying_animation(GameEntity& entity, const SequenceSet* set, SpeedContext speed) {
  if (!set || !entity.animation || entity.animation->finished) return true;
  const SequenceDef* def = set->get(entity.animation->sequence());
  if (!def) return true;
  advance_animation(*entity.animation, *def, speed);
  return entity.animation->finished;
}

FootBodyDue foot_body_frame_due_cached(const FootBodyFacts& facts, const FootBodyRates& rates,
                                       const std::function<bool()>& moving_now, std::uint32_t frame) {
  // Entities in these states are never due, and the movement test is not run for them.
  if (!facts.foot || facts.dying || !facts.alive || facts.in_limbo || facts.falling || !facts.has_locomotor ||
      facts.held || facts.frozen) {
    return {};
  }
  const bool in_air = facts.fly_height >= 1;
  const bool air_due = rates.animate_in_air && in_air;
  // In the air a nonzero air rate overrides the walk and idle rates; −1 makes every frame due.
  if (rates.air_rate != 0 && in_air) return {rates.air_rate == -1 || multiple_of(frame, rates.air_rate), {}};
  // Spares the movement test on frames where its answer cannot matter. With walk rate 4 and idle
  // rate 6, frame 7 is a multiple of neither, so only the air answer is left either way.
  if (rates.idle_rate >= 0 && rates.walk_rate > 0 && !multiple_of(frame, rates.walk_rate) &&
      !multiple_of(frame, rates.idle_rate)) {
    return {air_due, {}};
  }
  const bool moving = moving_now();
  const bool walk_cadence =
      moving || (facts.vehicle && rates.stand_on_walk && !facts.second_movement_state && !facts.deployed);
  // A standing vehicle that misses its walk frame still gets the idle test below. With walk rate 3
  // and idle rate 4, frame 8 is due through the idle rate, but a moving one is not due there.
  if (walk_cadence && multiple_of(frame, rates.walk_rate)) return {true, moving};
  if (!moving && rates.idle_rate != 0) return {multiple_of(frame, rates.idle_rate) || air_due, moving};
  return {air_due, moving};
}

}  // namespace sim::animation
