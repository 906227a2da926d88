/*
 * Runs each listed blast through one frame: retire it if its lifetime is over, otherwise strike on
 * frame 0, apply forces and count the frame. The strike takes its animations, warhead and damage
 * from the blast's Onyx rules, with the general rules as fallback, and reaches the world through
 * the role services. Those services can grow the list during the walk, so it goes backwards by
 * index and works on a copy of the blast.
 */
#include "sim/strikes/ion_blast_step.h"

#include <optional>
#include <string>

#include "rules/ruleset/rule_set.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/frame_events.h"
#include "sim/roles/houses.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/superweapons.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/simulation.h"
#include "util/wrapping.h"

namespace sim::world::ion_blast_step {

namespace {

using ion_blast::IonBlast;
using strike_services::Coord;

// A name the rules give, none when empty.
std::optional<std::string> named(std::optional<std::string> name) {
  if (name && name->empty()) return std::nullopt;
  return name;
}

// The strike of a blast's first frame; whether its forces follow on this
// frame (the rock switch).
bool impact(Simulation& world, FrameInputs& inputs, frame_completion::FrameCompletion& completion,
            const roles::FrameRoles& services, const IonBlast& blast) {
  const auto& rules = inputs.rules;
  const auto* onyx = ion_blast::onyx_ion_cannon(world.interner, blast.onyx_warhead, rules);
  std::optional<std::string> blast_anim = named(onyx ? onyx->blast_or(rules.ion_blast_anim) : rules.ion_blast_anim);
  const std::optional<std::string> beam_anim = named(onyx ? onyx->beam_or(rules.ion_beam_anim) : rules.ion_beam_anim);
  const std::optional<std::string> warhead =
      named(onyx ? onyx->warhead_or(rules.ion_cannon_warhead) : rules.ion_cannon_warhead);
  const std::int32_t damage = onyx ? onyx->damage_or(rules.general.ion_cannon_damage) : rules.general.ion_cannon_damage;
  const bool rock = onyx ? onyx->rock : true;

  // On water the last splash replaces even an Onyx blast animation, and an empty splash list
  // leaves none. The beam is unaffected.
  if (services.substrate->land_at(world, blast.coord) == strike_services::kWaterLand) {
    const auto& splashes = rules.select_anim.splash_list;
    blast_anim = splashes.empty() ? std::nullopt : named(splashes.back());
  }
  // Only the animations are raised: a blast at height 100 shows them at 105, while the damage
  // below uses 100.
  const Coord raised{blast.coord[0], blast.coord[1], util::wrapping::add(blast.coord[2], kAnimRise)};
  if (blast_anim) services.animations->spawn_anim(world, inputs, *blast_anim, raised);
  if (beam_anim) services.animations->spawn_anim(world, inputs, *beam_anim, raised);

  const auto handle = warhead ? rules.warhead_handle(*warhead) : std::nullopt;
  // Without a resolved warhead there is neither damage nor a strike event, yet the animations have
  // played and the rock switch is still returned.
  if (handle && handle->index < rules.warheads.size()) {
    const intern::InternedId id = world.interner.intern(rules.warheads[handle->index].name);
    bool bridge = false;
    // A bridge over the blast takes the full damage at deck height first, then the ground takes it
    // again. Either call can report a bridge change, but one strike is recorded, at the blast's
    // own height.
    if (const auto deck = services.substrate->bridge_deck_z(world, blast.coord)) {
      bridge = services.weapons->apply_area_damage(world, inputs, {blast.coord[0], blast.coord[1], *deck}, damage, id,
                                                   std::nullopt);
    }
    if (services.weapons->apply_area_damage(world, inputs, blast.coord, damage, id, std::nullopt)) bridge = true;
    services.events->append_strike(world, {damage, id, blast.coord});
    if (bridge) completion.bridge_state_changed = true;
  }
  return rock;
}

}  // namespace

std::int32_t blast_lifetime(const Simulation& world, const rules::ruleset::RuleSet& rules, const IonBlast& blast) {
  if (!rules.onyx_plays) return kBlastLifetime;
  const auto* onyx = ion_blast::onyx_ion_cannon(world.interner, blast.onyx_warhead, rules);
  return onyx ? onyx->blast_lifetime() : kBlastLifetime;
}

void advance_ion_blasts(Simulation& world, FrameInputs& inputs, frame_completion::FrameCompletion& completion,
                        const roles::FrameRoles& services) {
  auto& blasts = world.ion_blast_list;
  for (std::size_t i = blasts.size(); i-- > 0;) {
    // A copy: the services may append blasts while this one strikes.
    const IonBlast blast = blasts[i];
    // With a lifetime of 79 the blast acts on frames 0 to 78 and is erased on the next step.
    // Erasing here only shifts entries the backward walk has already handled. Blasts without
    // forces age and retire the same way.
    if (blast.frame >= blast_lifetime(world, inputs.rules, blast)) {
      blasts.erase(blasts.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!blast.skip_forces) {
      // The short circuit limits the impact to frame 0. A cleared rock switch therefore holds back
      // the forces of that frame alone; later frames apply them regardless.
      const bool rock = blast.frame != 0 || impact(world, inputs, completion, services, blast);
      if (rock) ion_blast::apply_ion_blast_forces(world, blast, services.superweapons->ion_force_host(world, inputs));
    }
    // The count goes to the list entry, not the copy. It is indexed afresh because an append may
    // have moved the storage, while index i still names the same blast.
    blasts[i].frame = util::wrapping::add(blasts[i].frame, 1);
  }
  services.animations->prune_alpha_shapes(world);
}

}  // namespace sim::world::ion_blast_step
