/*
 * Carries out a house's turn in separate steps, in which a position in the house order becomes the
 * interned id used to look things up in the world. What one step leaves for another lies in the
 * world itself, such as the win flag that admission clears or the pending death that the later
 * upkeep consumes. A due death and an elimination both end in the same blow-up. Superweapons are
 * walked at once when power changes, ticked after the power totals are settled, and granted in the
 * late upkeep.
 */
#include "sim/house/house_pass.h"

#include "sim/house/blowup.h"
#include "sim/house/defeat.h"
#include "sim/house/house_supers.h"
#include "sim/house/power_world.h"
#include "sim/superweapon/charge.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"

namespace sim::house {

using world::frame_completion::EncodedCommand;
using world::frame_completion::HouseOutcomeKind;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;

namespace {

// The index is a place in the house order, not an interned id, and must be below the house count;
// nothing here checks it.
intern::InternedId house_at(const world::Simulation& world, std::size_t index) { return world.houses.order()[index]; }

// The house tick of its superweapons, its events on the frame's sound
// channel in their order.
void tick_supers(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house) {
  namespace charge = superweapon::charge;
  namespace fx = world::frame_effects;
  const auto now = static_cast<std::int32_t>(world.session.binary_frame);
  auto ticked =
      charge::tick_house_superweapon_instances(world.interner, world.map_stores->super_weapons, rules, house, now);
  for (auto& each : ticked.events) {
    fx::SimSoundEvent event;
    if (const auto* said = std::get_if<charge::SuperEvent>(&each)) {
      event.kind = said->kind;
      event.payload = fx::SuperWeaponAnnounced{static_cast<std::int32_t>(said->house.value), said->type};
    } else {
      const auto& sound = std::get<charge::PositionedSound>(each);
      event.sound = rules::sound_ini::SoundReference::by_name(sound.sound);
      // World coordinates are split into a whole cell of 256 units and the remainder inside it:
      // 1000 gives cell 3 and offset 232, since 3 * 256 + 232 = 1000.
      event.cell_x = static_cast<std::int16_t>(sound.at[0] / 256);
      event.cell_y = static_cast<std::int16_t>(sound.at[1] / 256);
      event.offset_x = sound.at[0] % 256;
      event.offset_y = sound.at[1] % 256;
      event.height = sound.at[2];
    }
    world.sound_events.emit(std::move(event));
  }
}

}  // namespace

std::size_t HousePass::house_count(const world::Simulation& world) const { return world.houses.len(); }

bool HousePass::uses_elimination_results(const world::Simulation& world) const {
  return world.session.rule_policy.uses_elimination_results();
}

// Power toggling, the factory rates, the spy satellite, anger and
// activation are not run yet.
StepResult<> HousePass::upkeep_before_outcome(world::Simulation& world, FrameInputs& inputs, std::size_t house) {
  const intern::InternedId id = house_at(world, house);
  // A house without a power entry counts as not low.
  const auto low_power = [&] {
    const auto* power = world.power_states.get(id);
    return power != nullptr && power->low_power();
  };
  // Taken before the assessment so that the comparison below catches a switch in either direction;
  // read afterwards, it could show no change.
  const bool was_low = low_power();
  power_world::assess_power(world, rules_, id);
  // The superweapons follow a change of power at once.
  if (low_power() != was_low) house_supers::run_owned_supers_walk(world, rules_, id);
  // Radar is assessed for whichever house has the turn, but the result is passed on only for the
  // current house, and only when the frame has a radar boundary.
  if (const auto radar = power_world::assess_radar(world, rules_, id)) {
    world::frame_effects::TacticalRadarBoundary* boundary = inputs.effects.tactical_radar();
    if (boundary != nullptr && world.match_outcome.current_house == id) {
      boundary->set_available(world.client_world(), rules_, *radar);
    }
  }
  return {};
}

std::optional<HouseOutcomeKind> HousePass::ready_outcome(const world::Simulation& world, std::size_t house) const {
  const auto lost = house::ready_outcome(world, world.houses.at(house_at(world, house)));
  // Three cases come back: empty for no outcome, true for a loss, false for a win. The test is for
  // presence, so a win is not mistaken for no outcome.
  if (!lost) return std::nullopt;
  return *lost ? HouseOutcomeKind::Defeat : HouseOutcomeKind::Victory;
}

bool HousePass::local_client_watches(const world::Simulation& world) const { return world.session.view.watching; }

bool HousePass::is_local_player_house(const world::Simulation& world, std::size_t house) const {
  return world.match_outcome.current_house == house_at(world, house);
}

StepResult<> HousePass::admit_outcome(world::Simulation& world, FrameInputs&, std::size_t house,
                                      HouseOutcomeKind kind) {
  const intern::InternedId id = house_at(world, house);
  // A victory is admitted once; a defeat stays and is admitted again.
  if (kind == HouseOutcomeKind::Victory) world.houses.at_mut(id).has_won = false;
  admit_house_outcome(world, id, kind == HouseOutcomeKind::Defeat);
  return {};
}

void HousePass::blow_up(world::Simulation& world, FrameInputs& inputs, intern::InternedId house) {
  house_blowup(world, inputs, house, BlowupScope::All, kill_);
}

StepResult<> HousePass::upkeep_after_outcome(world::Simulation& world, FrameInputs& inputs, std::size_t house) {
  const intern::InternedId id = house_at(world, house);
  HouseState& state = world.houses.at_mut(id);
  // The death waits for the allow-win timer, measured against the current frame. The flag drops
  // before the blow-up, so one order gives one blow-up and code reached from it no longer finds
  // the death pending.
  if (state.to_die && state.allow_win_timer.has_run_out(static_cast<std::int32_t>(world.session.binary_frame))) {
    state.to_die = false;
    blow_up(world, inputs, id);
  }
  // Comes after the blow-up, so the totals are settled on the world as the deaths left it.
  power_world::settle_power_totals(world, id);
  tick_supers(world, rules_, id);
  return {};
}

StepResult<std::optional<EncodedCommand>> HousePass::defeat_check(world::Simulation& world, FrameInputs& inputs,
                                                                  std::size_t house) {
  const intern::InternedId id = house_at(world, house);
  // The blow-up runs first, so the defeat call works on a world where the house's objects have
  // already been dealt with.
  if (house_holds_nothing(world, defeat_rules(world, rules_), id)) {
    blow_up(world, inputs, id);
    mplayer_defeated(world, rules_, id, inputs.effects.tactical_radar());
  }
  // The step hands back no command, whether or not the house was eliminated.
  return std::optional<EncodedCommand>{};
}

StepResult<> HousePass::raise_house_tags(world::Simulation&, FrameInputs&, std::size_t) { return {}; }

StepResult<> HousePass::update_strategy(world::Simulation&, FrameInputs&, std::size_t) { return {}; }

void HousePass::rescan_ore(world::Simulation&, std::size_t) {}

// Of the per-house pass, the owned superweapons and their grants.
StepResult<std::vector<EncodedCommand>> HousePass::upkeep_late(world::Simulation& world, FrameInputs&,
                                                               std::size_t house) {
  const intern::InternedId id = house_at(world, house);
  // The walk comes before the grants, so a superweapon granted here is not part of this walk.
  house_supers::run_owned_supers_walk(world, rules_, id);
  house_supers::grant_provided_supers(world, rules_, id);
  return std::vector<EncodedCommand>{};
}

}  // namespace sim::house
