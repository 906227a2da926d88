/*
 * Splits the animations' visits into cheap plans and full visits. compute_anim_one reads the world
 * and tries a frame step on a copy, so it changes nothing; apply_pure_anim_batch then writes the
 * plans and returns what is left. Between the two a plan can travel as a 64-bit word through pack
 * and unpack, which rebuild a step from the runtime it was planned on.
 */
#include "sim/anim_world/parallel_anim.h"

#include "rules/art_data.h"
#include "rules/ruleset/rule_set.h"
#include "sim/anim_world/ai.h"
#include "sim/anim_world/spawn.h"
#include "sim/world/simulation.h"
#include "util/native_x87/masked.h"

namespace sim::anim_world::parallel_anim {

namespace {

using anim_class::object::AnimObject;
using anim_class::object::AnimRuntime;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;

// Separation 3 is due on world frames 0, 3 and 6, and -3 on the same ones. Zero and -1 are
// answered before the remainder, which would divide by zero or overflow on them.
bool trailer_due(std::int32_t separation, std::int32_t frame, bool onyx) {
  if (onyx && separation < 1) return false;
  if (separation == 0) return false;
  if (separation == 1 || separation == -1) return true;
  return frame % separation == 0;
}

}  // namespace

AnimPlan compute_anim_one(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  const AnimObject* anim = world.substrate.anims.get(id);
  if (anim == nullptr) return Idle{};
  // Destroyed and waiting for its deletion, as in the full visit.
  if (world.substrate.pending_delete.holds({world::lifecycle::DeferredDeleteKind::Object, id})) return Idle{};
  const rules::art_data::AnimTypeRuntimeConfig* config = spawn::anim_type_config(world, rules, anim->type_id);
  if (config == nullptr) return FullVisit{};
  const auto frame = static_cast<std::int32_t>(world.session.binary_frame);
  const AnimRuntime& rt = anim->runtime;
  // Tested before the guard and the delay, so no simple plan is made for such an animation. The
  // trailer depends on the world's frame, so the same animation may get a simple plan on the next
  // one.
  if (config->is_flaming_guy || (rules.onyx_form() && !config->alpha_image.empty()) || config->make_infantry != -1 ||
      anim->bounce || rt.inactive ||
      (config->trailer_anim && trailer_due(config->trailer_seperation, frame, rules.onyx_form()))) {
    return FullVisit{};
  }
  if (const auto drop_zone = rules.drop_zone_anim()) {
    const auto handle = rules.art().anim_config_handle(*drop_zone);
    if (handle && &rules.art().anim_configs.by_handle(*handle) == config) return FullVisit{};
  }
  // Clearing the guard takes up this whole visit; delay and timer wait for the next.
  if (rt.first_ai_guard) return ClearFirstAiGuard{};
  // The last count needs the full visit: a delay of 3 is counted down to 2, then to 1, then handed
  // back.
  if (rt.delay_remaining == 1) return FullVisit{};
  if (rt.delay_remaining != 0) return CountDownDelay{};
  const bool queued = world.substrate.pending_delete.holds({world::lifecycle::DeferredDeleteKind::Object, id});
  if (!rt.due(frame)) return config->is_animated_tiberium && !queued ? AnimPlan{FullVisit{}} : AnimPlan{Idle{}};
  if (queued) return Idle{};
  if (config->is_animated_tiberium) return FullVisit{};
  // From here the frame is advanced on a copy; if a later test asks for the full visit, the copy
  // is dropped and the record has not moved.
  AnimObject copy = *anim;
  copy.runtime.frame_timer = timer::CdTimer::started(frame, copy.runtime.rate_reload);
  copy.runtime.current_frame += copy.runtime.frame_step;
  if (MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(config->damage.bits()), MaskedX87Chop53::load_i32(0)) ==
      MaskedX87Ordering::Greater) {
    return FullVisit{};
  }
  if (ai::reaches_middle(*config, copy)) return FullVisit{};
  switch (ai::advance_anim_boundary(copy, *config)) {
    case ai::Boundary::None:
    case ai::Boundary::Reversed:
      return Step{copy.runtime};
    case ai::Boundary::Looped:
      if (!config->random_loop_delay) return Step{copy.runtime};
      return FullVisit{};
    case ai::Boundary::Ended:
      return FullVisit{};
  }
  return FullVisit{};
}

std::vector<std::size_t> apply_pure_anim_batch(world::Simulation& world, std::span<const std::uint64_t> ids,
                                               std::span<const AnimPlan> plans) {
  std::vector<std::size_t> visits;
  // The result holds positions in ids, not ids: plans Idle, FullVisit, Step give {1}.
  auto& anims = world.substrate.anims;
  const std::size_t n = std::min(ids.size(), plans.size());
  for (std::size_t i = 0; i < n; ++i) {
    const AnimPlan& plan = plans[i];
    if (std::holds_alternative<FullVisit>(plan)) {
      visits.push_back(i);
      continue;
    }
    if (std::holds_alternative<Idle>(plan)) continue;
    AnimObject* anim = anims.get_mut(ids[i]);
    if (anim == nullptr) continue;
    if (std::holds_alternative<ClearFirstAiGuard>(plan)) anim->runtime.first_ai_guard = false;
    if (std::holds_alternative<CountDownDelay>(plan)) --anim->runtime.delay_remaining;
    // Replaces the whole runtime, so a change made to it after planning would be lost.
    if (const auto* step = std::get_if<Step>(&plan)) anim->runtime = step->runtime;
  }
  return visits;
}

// The kind is the variant's index, so reordering AnimPlan breaks unpack's cases. A forward step to
// frame 5 with 2 loops left packs to 0x500000203; reversed, to 0x50000020B.
std::uint64_t pack(const AnimPlan& plan) {
  std::uint64_t word = plan.index();
  if (const auto* step = std::get_if<Step>(&plan)) {
    word |= std::uint64_t{static_cast<std::uint32_t>(step->runtime.current_frame)} << 32;
    word |= std::uint64_t{step->runtime.loop_remaining} << 8;
    if (step->runtime.frame_step < 0) word |= 8;
  }
  return word;
}

// Both before and frame must be those the plan was computed with, since the rate and the step's
// size are not in the word.
AnimPlan unpack(std::uint64_t word, const AnimRuntime& before, std::int32_t frame) {
  switch (word & 7) {
    case 0:
      return Idle{};
    case 1:
      return ClearFirstAiGuard{};
    case 2:
      return CountDownDelay{};
    case 3: {
      AnimRuntime runtime = before;
      runtime.frame_timer = timer::CdTimer::started(frame, runtime.rate_reload);
      runtime.current_frame = static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32));
      runtime.loop_remaining = static_cast<std::uint8_t>(word >> 8);
      // The step's sign: kept, or turned by a ping-pong.
      const bool reversed = (word & 8) != 0;
      if (reversed != (runtime.frame_step < 0)) runtime.frame_step = -runtime.frame_step;
      return Step{runtime};
    }
    default:
      return FullVisit{};
  }
}

}  // namespace sim::anim_world::parallel_anim
