#include "sim/house/house_pass.h"

#include "sim/house/blowup.h"
#include "sim/house/defeat.h"
#include "sim/house/power_world.h"
#include "sim/world/simulation.h"

namespace sim::house {

using world::frame_completion::EncodedCommand;
using world::frame_completion::HouseOutcomeKind;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;

namespace {

intern::InternedId house_at(const world::Simulation& world, std::size_t index) { return world.houses.order()[index]; }

}  // namespace

std::size_t HousePass::house_count(const world::Simulation& world) const { return world.houses.len(); }

bool HousePass::uses_elimination_results(const world::Simulation& world) const {
  return world.session.rule_policy.uses_elimination_results();
}

// Power toggling, the factory rates and the superweapons that follow a
// power change, the spy satellite, anger and activation are not run yet.
StepResult<> HousePass::upkeep_before_outcome(world::Simulation& world, FrameInputs& inputs, std::size_t house) {
  const intern::InternedId id = house_at(world, house);
  power_world::assess_power(world, rules_, id);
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
  if (state.to_die && state.allow_win_timer.has_run_out(static_cast<std::int32_t>(world.session.binary_frame))) {
    state.to_die = false;
    blow_up(world, inputs, id);
  }
  power_world::settle_power_totals(world, id);
  return {};
}

StepResult<std::optional<EncodedCommand>> HousePass::defeat_check(world::Simulation& world, FrameInputs& inputs,
                                                                  std::size_t house) {
  const intern::InternedId id = house_at(world, house);
  if (house_holds_nothing(world, defeat_rules(world, rules_), id)) {
    blow_up(world, inputs, id);
    mplayer_defeated(world, rules_, id, inputs.effects.tactical_radar());
  }
  return std::optional<EncodedCommand>{};
}

StepResult<> HousePass::raise_house_tags(world::Simulation&, FrameInputs&, std::size_t) { return {}; }

StepResult<> HousePass::update_strategy(world::Simulation&, FrameInputs&, std::size_t) { return {}; }

void HousePass::rescan_ore(world::Simulation&, std::size_t) {}

StepResult<std::vector<EncodedCommand>> HousePass::upkeep_late(world::Simulation&, FrameInputs&, std::size_t) {
  return std::vector<EncodedCommand>{};
}

}  // namespace sim::house
