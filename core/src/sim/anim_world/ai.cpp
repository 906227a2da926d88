/*
 * Steps one animation through one frame. A visit first passes a row of gates (pending deletion,
 * trailer, inactive, first-visit guard, start delay, frame timer), and only then moves the frame,
 * deals damage, runs the middle-frame hook and applies the loop and end rules. An ended animation
 * turns into its successor type or is destroyed. Spawning, damage and destruction can change the
 * store in mid-visit, so the code passes ids around and looks the record up again after such
 * calls.
 */
#include "sim/anim_world/ai.h"

#include <string>

#include "rules/art_data.h"
#include "rules/ruleset/rule_set.h"
#include "sim/anim_world/lifecycle.h"
#include "sim/anim_world/spawn.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/native_x87/masked.h"

namespace sim::anim_world::ai {

namespace {

constexpr std::string_view kLogTarget = "sim::anim_class::ai";

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::NativeF64Bits;

std::int32_t frame_of(const world::Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

bool queued_for_delete(const world::Simulation& world, std::uint64_t id) {
  return world.substrate.pending_delete.holds({world::lifecycle::DeferredDeleteKind::Object, id});
}

// A trailer is due on this frame for the separation.
bool trailer_due(std::int32_t separation, std::int32_t frame, bool onyx) {
  if (onyx && separation < 1) return false;
  // Zero has to leave before the remainder below, which would divide by it. Outside the onyx form
  // a negative separation works like its positive twin: 3 and -3 are both due on frames 0, 3, 6.
  if (separation == 0) return false;
  if (separation == 1 || separation == -1) return true;
  return frame % separation == 0;
}

std::optional<std::int32_t> middle_frame(const AnimTypeRuntimeConfig& config) {
  // An explicit half count wins over the computed one, which rounds toward zero: 15 frames give 7.
  if (config.loaded_half_frames) return *config.loaded_half_frames;
  if (config.loaded_frame_count) return *config.loaded_frame_count / 2;
  return std::nullopt;
}

// Step 3 of a visit: a trailer spawned at the animation's position; false
// when the visit ends there.
bool trailer_step(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                  const AnimTypeRuntimeConfig& config) {
  if (!trailer_due(config.trailer_seperation, frame_of(world), rules.onyx_form())) return true;
  // An unknown trailer type only skips the trailer; true lets the rest of the visit go on.
  if (queued_for_delete(world, id) || rules.art().anim_runtime_config(*config.trailer_anim) == nullptr) return true;
  const auto at = lifecycle::anim_absolute_coord(world, id);
  if (!at) return false;
  const intern::InternedId trailer = world.interner.intern(util::ascii::uppercase(*config.trailer_anim));
  spawn::AnimSpawnRequest request;
  request.type_id = trailer;
  // A presentation animation's trailer stays in the presentation: it takes
  // none of the world's ids.
  spawn::AnimConstructor constructor = spawn::effect_anim_constructor(world, rules, trailer.value);
  // Only the runtime constructor is swapped for the local one; any other choice already made for
  // the trailer stands.
  if (anim_class::object::is_presentation_id(id) && std::holds_alternative<spawn::RuntimeConstructor>(constructor)) {
    constructor = spawn::LocalEffectConstructor{};
  }
  auto spawned = spawn::spawn_anim_at_world_with_constructor(world, rules, request, *at, constructor);
  if (!spawned) util::log::warn(kLogTarget, "trailer animation not spawned: {}", spawned.error().message());
  // The caller reads the record right after this, so it must hear if the animation is gone.
  return world.substrate.anims.contains(id);
}

}  // namespace

bool reaches_middle(const AnimTypeRuntimeConfig& config, const AnimObject& anim) {
  const std::optional<std::int32_t> middle = middle_frame(config);
  // The current frame counts from the type's start: with start 4 and middle 10 this holds at
  // current frame 6. A middle of zero is excluded here because anim_start runs the middle hook for
  // such types.
  return middle && *middle != 0 && config.start + anim.runtime.current_frame == *middle && !anim.bounce;
}

// Tests the frame just stepped to against the bounds and changes the step, the loop count or the
// frame to match. With start 0, loop end 8, end 12, three loops and no shadow, reverse or
// ping-pong, frame 8 wraps twice (3 to 2, 2 to 1), then the last pass runs on to 12 and ends.
Boundary advance_anim_boundary(AnimObject& anim, const AnimTypeRuntimeConfig& config) {
  auto& rt = anim.runtime;
  const std::int32_t f = rt.current_frame;
  const std::uint8_t loops = rt.loop_remaining;
  const std::int32_t end = anim.effective_end;
  const std::int32_t loop_end = anim.effective_loop_end;
  // The loop end measured from the start frame, the same base as the current frame: start 5 and
  // loop end 20 give 15.
  const std::int32_t d = loop_end - config.start;
  const bool reverse = config.reverse || rt.constructor_reverse;
  if (config.ping_pong) {
    if ((loops < 2 && (f == 0 || f >= end)) || (loops >= 2 && (f == config.start || f >= d))) {
      // Turning round uses up no loop and returns before the end test below, so the count stays as
      // it was.
      rt.frame_step = -rt.frame_step;
      return Boundary::Reversed;
    }
  }
  bool reached = loops <= 1 ? f >= end : f >= d;
  // A forward type with a shadow stops at the loop end even on its last pass, and a reversed one
  // stops on falling below frame 1.
  if (!reached) reached = (f >= d && config.shadow && !reverse) || (f < 1 && reverse);
  if (!reached) return Boundary::None;
  // 255 means endless and is not counted down. Zero is left alone too, since decrementing it would
  // wrap to 255 and make the animation endless.
  if (loops != 0 && loops != 255) --rt.loop_remaining;
  if (rt.loop_remaining == 0) return Boundary::Ended;
  rt.current_frame = reverse ? loop_end : config.loop_start - config.start;
  return Boundary::Looped;
}

bool anim_frame_damage(world::Simulation& world, VisitContext& context, std::uint64_t id,
                       const AnimTypeRuntimeConfig& config) {
  const rules::ruleset::RuleSet& rules = context.inputs.rules;
  const AnimObject* anim = world.substrate.anims.get(id);
  // Presentation animations never reach the world.
  if (anim_class::object::is_presentation_id(id)) return false;
  const auto damage_value = MaskedX87Chop53::load_f64(config.damage.bits());
  const auto zero = MaskedX87Chop53::load_i32(0);
  // Anything not strictly greater than zero deals nothing, and a bouncing animation is skipped
  // whatever its damage.
  if (anim == nullptr || anim->bounce || MaskedX87Chop53::compare(damage_value, zero) != MaskedX87Ordering::Greater) {
    return false;
  }
  // Owned by terrain, a damage of 0.75 grows by 3.75 per due frame: from an empty accumulator 3
  // points are dealt and 0.75 is kept.
  const std::int32_t multiplier = anim->owner_terrain ? 5 : 1;
  // The damage accumulates across due frames; whole points are dealt.
  const auto grown = MaskedX87Chop53::add(MaskedX87Chop53::load_f64(anim->damage_accumulator.bits()),
                                          MaskedX87Chop53::mul(damage_value, MaskedX87Chop53::load_i32(multiplier)));
  AnimObject* stored = world.substrate.anims.get_mut(id);
  // Stored before the early returns, so fractions survive until they add up: 0.375 a frame gives
  // 0.375, 0.75, then 1.125, which deals 1 and keeps 0.125.
  stored->damage_accumulator = NativeF64Bits::from_bits(MaskedX87Chop53::store_f64_masked_chop(grown));
  if (MaskedX87Chop53::compare(grown, MaskedX87Chop53::load_i32(1)) == MaskedX87Ordering::Less) return false;
  if (stored->no_effects) return false;
  const std::int32_t damage = MaskedX87Chop53::ftol_i32_low_masked(grown);
  stored->damage_accumulator = NativeF64Bits::from_bits(
      MaskedX87Chop53::store_f64_masked_chop(MaskedX87Chop53::sub(grown, MaskedX87Chop53::load_i32(damage))));
  // The warhead: the fire warhead (the C4 warhead the rules do not name).
  std::optional<std::string> warhead_name = rules.combat_damage.flame_damage2();
  if (world.interner.name(intern::InternedId{stored->type_id}) == "INVISO") warhead_name.reset();
  // This comes after the reset above, so in the onyx form a type's own warhead applies even to the
  // type that lost the default one.
  if (rules.onyx_form() && config.warhead) warhead_name = config.warhead;
  if (!warhead_name || rules.warhead(*warhead_name) == nullptr) return false;
  const intern::InternedId warhead = world.interner.intern(*warhead_name);
  const auto at = lifecycle::anim_absolute_coord(world, id);
  return context.damage.apply_area_damage(world, context.inputs, {at->x, at->y, at->z}, damage, warhead, std::nullopt);
}

void anim_start(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                const AnimTypeRuntimeConfig& config) {
  const AnimObject* anim = world.substrate.anims.get(id);
  if (anim == nullptr) return;
  // The start sound is the presentation's: only its flag is kept.
  if (anim->start_sound_active && !(config.start_sound && !anim->no_effects)) {
    world.substrate.anims.get_mut(id)->start_sound_active = false;
  } else if (config.start_sound && !anim->no_effects) {
    world.substrate.anims.get_mut(id)->start_sound_active = true;
  }
  // True when the middle frame is zero or unknown, the cases reaches_middle rejects, so the hook
  // runs at the start instead. Counts from -1 to 1 are exactly those whose half truncates to zero.
  const bool no_middle = config.loaded_half_frames ? *config.loaded_half_frames == 0
                                                   : !config.loaded_frame_count || (*config.loaded_frame_count >= -1 &&
                                                                                    *config.loaded_frame_count <= 1);
  if (no_middle) anim_middle(world, rules, id, config);
}

void anim_middle(world::Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, const AnimTypeRuntimeConfig&) {
  // The particles and smudges of a type's middle frame wait on the gas
  // particles and the smudge placement.
}

void switch_anim_type(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                      std::string_view successor) {
  const AnimTypeRuntimeConfig* config = rules.art().anim_runtime_config(successor);
  // Without a frame count the -1 ends of an art-read type cannot be resolved; this test is also
  // what allows the unchecked dereference below.
  if (config == nullptr || (config->read_from_art && !config->loaded_frame_count)) {
    lifecycle::destroy_anim_with_context(world, id);
    return;
  }
  std::int32_t end = config->end;
  std::int32_t loop_end = config->loop_end;
  if (config->read_from_art) {
    // An end of -1 means the loaded frames decide: 40 frames give 40, or 20 with a shadow. The
    // loop end must be resolved second because it falls back to the resolved end.
    if (end == -1) end = config->shadow ? *config->loaded_frame_count / 2 : *config->loaded_frame_count;
    if (loop_end == -1) loop_end = end;
  }
  const intern::InternedId type = world.interner.intern(util::ascii::uppercase(successor));
  std::uint16_t rate = config->rate;
  if (config->random_rate) {
    rate = static_cast<std::uint16_t>(
        world.scenario_rng.next_range_u32_inclusive((*config->random_rate)[0], (*config->random_rate)[1]));
  }
  // A zero rate is kept as zero and skips the normalisation.
  if (config->normalized && rate != 0) rate = spawn::normalized_rate(world, rate);
  std::optional<intern::InternedId> stop_sound;
  if (config->stop_sound) stop_sound = world.interner.intern(util::ascii::uppercase(*config->stop_sound));
  AnimObject* anim = world.substrate.anims.get_mut(id);
  if (anim == nullptr) return;
  anim->type_id = type.value;
  anim->damage_accumulator = NativeF64Bits::from_bits(0);
  anim->effective_end = end;
  anim->effective_loop_end = loop_end;
  anim->stop_sound_id = stop_sound;
  anim->runtime.current_frame = config->start;
  anim->runtime.delay_remaining = 0;
  anim->runtime.rate_reload = rate;
  anim->runtime.frame_timer = timer::CdTimer::started(frame_of(world), rate);
  const auto loops = static_cast<std::uint8_t>(config->loop_count);
  // A loop count of -1 narrows to 255, the endless value; 0 is raised to 1 so that the successor
  // plays one pass.
  anim->runtime.loop_remaining = loops < 2 ? 1 : loops;
  // The guard and the delay are both cleared, so the successor's next visit goes straight to its
  // frame timer.
  anim->runtime.first_ai_guard = false;
  anim->runtime.inactive = false;
  // Runs last because the start rules must see the record already carrying the new type.
  anim_start(world, rules, id, *config);
}

bool visit_anim(world::Simulation& world, VisitContext& context, std::uint64_t id) {
  const rules::ruleset::RuleSet& rules = context.inputs.rules;
  auto& anims = world.substrate.anims;
  const AnimObject* anim = anims.get(id);
  if (anim == nullptr) return false;
  // Destroyed and waiting for its deletion: it takes no more visits.
  if (queued_for_delete(world, id) || anims.local_delete_queued(id)) return false;
  const AnimTypeRuntimeConfig* config = spawn::anim_type_config(world, rules, anim->type_id);
  if (config == nullptr) {
    lifecycle::destroy_anim_with_context(world, id);
    return false;
  }
  // The trailer goes before the guard, delay and timer gates, so it can appear on frames where the
  // animation itself does not step. This test also covers trailer_step's dereference of the
  // trailer name.
  if (config->trailer_anim && !anim->runtime.inactive) {
    if (!trailer_step(world, rules, id, *config)) return false;
    anim = anims.get(id);
  }
  // Set by anim_pointer_expired when the owner goes away; the destruction is left to this visit.
  if (anim->runtime.inactive) {
    lifecycle::destroy_anim_with_context(world, id);
    return false;
  }
  if (anim->runtime.first_ai_guard) {
    anims.get_mut(id)->runtime.first_ai_guard = false;
    return false;
  }
  if (anim->runtime.delay_remaining != 0) {
    // The delay counts visits: a delay of 3 starts the animation on the third visit, and frames
    // begin to move on a later one. A random loop delay passes through here too, so the start
    // rules run again after it.
    if (--anims.get_mut(id)->runtime.delay_remaining == 0) anim_start(world, rules, id, *config);
    return false;
  }
  if (!anim->runtime.due(frame_of(world))) return false;
  if (queued_for_delete(world, id)) return false;
  {
    AnimObject* stepped = anims.get_mut(id);
    // The timer restarts from the stored rate, which may be a random or normalised one, not from
    // the type's config.
    stepped->runtime.frame_timer = timer::CdTimer::started(frame_of(world), stepped->runtime.rate_reload);
    stepped->runtime.current_frame += stepped->runtime.frame_step;
  }
  bool flag = false;
  const bool damaging = MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(config->damage.bits()),
                                                 MaskedX87Chop53::load_i32(0)) == MaskedX87Ordering::Greater;
  // A damaging type enters on every due frame, any other only on its middle frame, where the
  // damage call returns false at once.
  if ((damaging && !anims.get(id)->bounce) || reaches_middle(*config, *anims.get(id))) {
    flag = anim_frame_damage(world, context, id, *config);
    // Area damage can reach back to this animation, so its record is checked again before being
    // used.
    if (!anims.contains(id) || queued_for_delete(world, id)) return flag;
    if (reaches_middle(*config, *anims.get(id))) {
      anim_middle(world, rules, id, *config);
      if (!anims.contains(id)) return flag;
    }
  }
  switch (advance_anim_boundary(*anims.get_mut(id), *config)) {
    case Boundary::None:
    case Boundary::Reversed:
      return flag;
    case Boundary::Looped:
      if (config->random_loop_delay) {
        const auto [low, high] = *config->random_loop_delay;
        // Both bounds can be drawn. The delay gate above counts the value down on the following
        // visits.
        anims.get_mut(id)->runtime.delay_remaining = world.scenario_rng.next_range_i32_inclusive(low, high);
      }
      return flag;
    case Boundary::Ended:
      // A successor takes precedence: make_infantry is consulted only for a type without one.
      if (config->next) {
        switch_anim_type(world, rules, id, *config->next);
      } else if (config->make_infantry == -1) {
        // Marked before the destruction, so the record waiting for deletion shows that it played
        // to its end.
        anims.get_mut(id)->completed = true;
        lifecycle::destroy_anim_with_context(world, id);
      }
      // Making infantry waits on the infantry construction: the animation
      // stays on its last frame.
      return flag;
  }
  return flag;
}

}  // namespace sim::anim_world::ai
