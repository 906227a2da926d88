/*
 * Marks houses defeated, works out whether the match is decided, and carries the result from house
 * flags to the victory and defeat requests. A defeat is recorded before the decision is asked for,
 * because the decision counts the houses still undefeated. The decision then flags its viewpoints,
 * starting a timer on each newly flagged house. Once that timer has run out the outcome is ready,
 * and admitting it translates one house's result into the local player's. Flags are kept on the
 * houses, while requests are written to both the match outcome and the session.
 */
#include "sim/house/defeat.h"

#include <algorithm>

#include "rules/ruleset/rule_set.h"
#include "sim/house/paranoid.h"
#include "sim/house/power_system.h"
#include "sim/world/frame_effects.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace sim::house {

namespace {

bool network(const world::Simulation& world) { return scenario_session::is_network_mode(world.session.game_mode); }

std::int32_t now(const world::Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

// A house under player control counts as human only where the rule policy says so.
bool counts_as_human(const world::Simulation& world, const HouseState& house) {
  return house.is_human || (world.session.rule_policy.counts_player_control_as_human() && house.player_control);
}

// With no current house this is false for every house.
bool is_current(const world::Simulation& world, intern::InternedId house) {
  return world.match_outcome.current_house == house;
}

// Sets the victory or defeat request for an outcome of the current house's
// sense (`lost` for the current house itself), in the outcome the houses
// read and in the session that is saved and that the observer view reads.
void request(world::Simulation& world, bool lost) {
  if (lost) {
    world.match_outcome.defeat_requested = true;
    world.session.defeat_requested = true;
  } else {
    world.match_outcome.victory_requested = true;
    world.session.victory_requested = true;
  }
}

bool is_observer(const world::Simulation& world, intern::InternedId house) {
  return std::ranges::find(world.session.observers, house.value) != world.session.observers.end();
}

// The delay before a flagged outcome takes effect: the savour delay, and in
// network modes rounded up to a multiple of 10 frames beyond those in
// flight.
std::int32_t outcome_delay(const world::Simulation& world, const rules::ruleset::RuleSet& rules) {
  // The timing is needed only in network modes; there its absence is a broken invariant, not a
  // case to default.
  const std::int32_t delay = rules::ruleset::native_minutes_to_frames(rules.general.savour_delay);
  if (!network(world)) return delay;
  if (!world.session.network_max_ahead_frames) util::invariant_failed("network mode has admitted timing");
  const std::int64_t ahead = static_cast<std::int32_t>(*world.session.network_max_ahead_frames);
  const std::int64_t at = now(world);
  // The larger of the two delays is taken, not their sum. At frame -1 negative values are not
  // raised to 0.
  const std::int64_t base = at == -1 ? std::max<std::int64_t>(delay, ahead)
                                     : std::max(std::max<std::int64_t>(delay, 0), std::max<std::int64_t>(ahead, 0));
  // The end frame, not the delay, lands on a multiple of 10. At frame 103 with a delay of 50 and
  // 20 frames ahead, 103 + 50 + 9 = 162 is cut to 160, so the result is 57. The 64-bit sum cannot
  // overflow on the way.
  return static_cast<std::int32_t>((at + base + 9) / 10 * 10 - at);
}

}  // namespace

DefeatRules defeat_rules(const world::Simulation& world, const rules::ruleset::RuleSet& rules) {
  DefeatRules out{.onyx_form = rules.onyx_form(), .base_units = {}, .refinery = std::nullopt};
  // Names are looked up upper-cased and never interned here: a name no
  // object ever had counts as absent.
  const auto interned = [&](std::string_view name) { return world.interner.get(util::ascii::uppercase(name)); };
  if (const auto* units = rules.type_references.list("BaseUnit")) {
    // Outside the Onyx form only the first three names count, so an absent
    // name still takes its place among them.
    const std::size_t counted = out.onyx_form ? units->size() : std::min<std::size_t>(units->size(), 3);
    for (std::size_t i = 0; i < counted; ++i) {
      if (const auto id = interned((*units)[i])) out.base_units.push_back(*id);
    }
  }
  // A list of one or two refineries leaves the refinery unset; the first two names are not used in
  // its place.
  if (const auto* refineries = rules.type_references.list("BuildRefinery"); refineries && refineries->size() > 2) {
    out.refinery = interned((*refineries)[2]);
  }
  return out;
}

bool house_holds_nothing(const world::Simulation& world, const DefeatRules& rules, intern::InternedId house) {
  const HouseState* state = world.houses.get(house);
  // A house already defeated answers false, so this test does not report it for elimination again.
  if (state == nullptr || state->is_defeated || state->multiplay_passive) return false;
  return !state->tracking.game_alive(rules.onyx_form, world.match_outcome.short_game, rules.base_units, rules.refinery,
                                     world.substrate.store, house);
}

// Each id returned belongs to an existing house, which lets callers use the throwing-style lookup
// without a check. Defeated humans are included in network modes, as they need a verdict too.
std::vector<intern::InternedId> outcome_viewpoints(const world::Simulation& world) {
  std::vector<intern::InternedId> viewpoints;
  if (network(world)) {
    for (const auto id : world.houses.order()) {
      if (world.houses.at(id).is_human) viewpoints.push_back(id);
    }
  } else if (const auto current = world.match_outcome.current_house; current && world.houses.contains(*current)) {
    viewpoints.push_back(*current);
  }
  return viewpoints;
}

std::optional<MatchDecision> multiplayer_decision(const world::Simulation& world) {
  const Houses& houses = world.houses;
  std::vector<intern::InternedId> contenders;
  bool humans_remain = false;
  for (const auto id : houses.order()) {
    const HouseState& house = houses.at(id);
    // Passive houses are no contenders, yet a passive house that counts as human still keeps the
    // humans-remain flag set.
    if (!house.is_defeated && !house.multiplay_passive) contenders.push_back(id);
    if (!house.is_defeated && counts_as_human(world, house)) humans_remain = true;
  }
  // Both directions of each pair are tested, so a one-sided alliance keeps the match open. With no
  // contender or just one, no pair exists and the match is decided.
  bool all_allied = true;
  for (const auto a : contenders) {
    for (const auto b : contenders) {
      if (a != b && !world.house_alliances.is_allied(world.interner, a, b)) all_allied = false;
    }
  }
  const auto decide = [&](bool shared) {
    MatchDecision decision;
    // A viewpoint wins when it is undefeated. With a shared victory the defeated viewpoints win
    // too.
    for (const auto id : outcome_viewpoints(world)) decision.emplace_back(id, !houses.at(id).is_defeated || shared);
    return decision;
  };
  if (all_allied) {
    bool shared = false;
    if (network(world) && world.session.rule_policy.shared_allied_victory()) {
      // Sharing needs at least one undefeated human; if only computer houses survive, defeated
      // humans still lose.
      for (const auto& [id, house] : houses.states()) shared = shared || (!house.is_defeated && house.is_human);
    }
    return decide(shared);
  }
  // The contenders are not all allied from here on, so an undefeated human means the match goes
  // on.
  if (humans_remain) return std::nullopt;
  if (!network(world)) return decide(false);
  // In network modes a match whose humans are all observers, or that has none, runs on until the
  // remaining contenders are allied. One human who is no observer ends it here.
  for (const auto id : houses.order()) {
    if (houses.at(id).is_human && !is_observer(world, id)) return decide(false);
  }
  return std::nullopt;
}

void mplayer_defeated(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                      world::frame_effects::TacticalRadarBoundary* radar) {
  HouseState& defeated = world.houses.at_mut(house);
  defeated.is_defeated = true;
  // Only a computer house at the highest IQ level sets this off, and only when both the policy and
  // the rules allow it.
  if (world.session.rule_policy.permits_paranoid_reactions() && rules.general.paranoid &&
      defeated.current_iq == rules.general.max_iq_levels && !defeated.is_human) {
    computer_paranoid(world, rules);
  }
  // Looked up again because the paranoid reaction may change the world in between.
  HouseState& state = world.houses.at_mut(house);
  // Revealing the map itself is the vision's; the house shown it gets its
  // radar, the houses that are not are marked.
  const bool revealed = network(world) ? state.is_human : is_current(world, house);
  if (revealed) {
    world.power_states.house_mut(house).radar_available = true;
    if (radar != nullptr && is_current(world, house)) radar->set_available(world.client_world(), rules, true);
  } else {
    state.map_is_clear = true;
  }
  // This may flag houses other than the one just defeated: in a network duel of two humans, the
  // loser's defeat also flags the survivor to win.
  if (const auto decision = multiplayer_decision(world)) {
    for (const auto& [id, won] : *decision) {
      if (won) {
        flag_house_to_win(world, rules, id, false);
      } else {
        flag_house_to_lose(world, rules, id, false);
      }
    }
  }
}

bool flag_house_to_die(world::Simulation& world, intern::InternedId house, std::int32_t frame) {
  HouseState* state = world.houses.get_mut(house);
  if (state == nullptr) return false;
  // An earlier flag stands. A repeated call returns true for a house already due to die, and false
  // for one that has won or lost.
  if (state->has_won || state->to_die || state->has_lost) return state->to_die;
  state->to_die = true;
  state->allow_win_timer = timer::CdTimer::started(frame, 0);
  return true;
}

bool flag_house_to_win(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                       bool keep_timer) {
  // Worked out before the house is looked up, so network timing must be present even when the
  // house is missing.
  const std::int32_t delay = outcome_delay(world, rules);
  HouseState* state = world.houses.get_mut(house);
  if (state == nullptr) return false;
  // A win never replaces a loss or a pending death. Calling again for a house that has already won
  // returns true without restarting its timer.
  if (!state->has_won && !state->to_die && !state->has_lost) {
    state->has_won = true;
    if (!keep_timer) state->allow_win_timer = timer::CdTimer::started(now(world), delay);
    publish_accepted_house_outcome(world, house, false);
  }
  return state->has_won;
}

bool flag_house_to_lose(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                        bool keep_timer) {
  const std::int32_t delay = outcome_delay(world, rules);
  HouseState* state = world.houses.get_mut(house);
  if (state == nullptr) return false;
  // A loss overturns an earlier win, unlike the reverse. The win is cleared even when the house is
  // due to die, and the result is then false unless it has also lost.
  state->has_won = false;
  if (!state->to_die && !state->has_lost) {
    state->has_lost = true;
    // After an overturned win the delay starts afresh from this frame, unless the timer is to be
    // kept.
    if (!keep_timer) state->allow_win_timer = timer::CdTimer::started(now(world), delay);
    publish_accepted_house_outcome(world, house, true);
  }
  return state->has_lost;
}

// The announcement of the outcome (a sound the application plays) is not
// pushed: the frame's sound events have no kind for it yet.
void publish_accepted_house_outcome(world::Simulation& world, intern::InternedId house, bool) {
  if (world.session.rule_policy.uses_elimination_results() || network(world)) return;
  const HouseState* state = world.houses.get(house);
  // Player control counts here without asking the rule policy, unlike in the human test used for
  // decisions.
  if (state == nullptr || !(state->is_human || state->player_control)) return;
  world.session.services.input_locked = true;
}

bool request_player_outcome(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                            const PlayerOutcomeRequest& request) {
  bool any = false;
  for (const auto id : outcome_viewpoints(world)) {
    if (const auto* by = std::get_if<OutcomeByCountry>(&request)) {
      const auto country = world.houses.at(id).country;
      // A viewpoint with no country, or with one the rules do not know, is passed over and gets no
      // flag.
      if (!country) continue;
      const auto index = rules.country_index(world.interner.name(*country));
      if (!index) continue;
      // The named country takes the named side, every other viewpoint the
      // other.
      if (by->winner != (index->value != by->country)) {
        // The flagging call stands left of the "or" so that it runs for each viewpoint; with the
        // order reversed, one success would skip the houses after it.
        any = flag_house_to_win(world, rules, id, false) || any;
      } else {
        any = flag_house_to_lose(world, rules, id, false) || any;
      }
    } else if (const auto* direct = std::get_if<OutcomeDirect>(&request)) {
      any = (direct->lose ? flag_house_to_lose(world, rules, id, direct->keep_timer)
                          : flag_house_to_win(world, rules, id, direct->keep_timer)) ||
            any;
    } else {
      HouseState& state = world.houses.at_mut(id);
      // A house already flagged keeps its outcome, and a stopped timer is set going again from
      // this frame. Only the start frame changes, so the duration stored before still applies.
      if (!state.has_won && !state.has_lost) {
        any = flag_house_to_win(world, rules, id, false) || any;
      } else if (state.allow_win_timer.start_frame == timer::CdTimer::kStopped) {
        state.allow_win_timer.start_frame = now(world);
        any = true;
      }
    }
  }
  return any;
}

bool dev_trigger_current_house_outcome(world::Simulation& world, const rules::ruleset::RuleSet& rules, bool lose) {
  // The timer is left as it stands, so the flag takes effect by whatever time is already on it.
  return request_player_outcome(world, rules, OutcomeDirect{.lose = lose, .keep_timer = true});
}

std::optional<bool> ready_outcome(const world::Simulation& world, const HouseState& house) {
  const auto lost = house.outcome_lost();
  // No flag, or time still left on the timer, means nothing is due yet.
  if (!lost || house.allow_win_timer.time_left(now(world)) != 0) return std::nullopt;
  // Remaining allow-win tags hold back a victory only; a defeat goes through regardless.
  if (!*lost && world.session.rule_policy.victory_requires_cleared_allow_win_tags() && house.allow_win_tags > 0) {
    return std::nullopt;
  }
  return lost;
}

void admit_house_outcome(world::Simulation& world, intern::InternedId house, bool lost) {
  const auto current = world.match_outcome.current_house;
  if (world.session.view.watching) {
    // A watched match reports the decision's verdict for the local house
    // when there is one; otherwise only that house's own outcome.
    if (world.session.rule_policy.uses_elimination_results() && (!lost || current == house)) {
      if (const auto decision = multiplayer_decision(world)) {
        for (const auto& [id, won] : *decision) {
          // If the decision has no entry for the local house, no request is made at all.
          if (id == current) request(world, !won);
        }
        return;
      }
    }
    if (current == house) request(world, lost);
    return;
  }
  // Each network player answers for the local house alone; outcomes of the others are ignored
  // here.
  if (network(world)) {
    if (current == house) request(world, lost);
    return;
  }
  const HouseState& state = world.houses.at(house);
  if (world.session.rule_policy.uses_elimination_results()) {
    // Another house's outcome is turned round for the local player: when that house loses, victory
    // is requested.
    request(world, current == house ? lost : !lost);
    return;
  }
  // Outside eliminations the human houses stand on one side: a human's loss is a defeat even if it
  // is not the current house, and a computer house's loss is a victory.
  request(world, counts_as_human(world, state) ? lost : !lost);
}

std::size_t other_undefeated_humans(const Houses& houses, intern::InternedId house) {
  std::size_t count = 0;
  for (const auto& [id, state] : houses.states()) {
    if (id != house && state.is_human && !state.is_defeated) ++count;
  }
  return count;
}

bool local_player_defeated(const world::Simulation& world) {
  const auto current = world.match_outcome.current_house;
  if (!current) return false;
  // A current house that is not stored counts as not defeated.
  const HouseState* house = world.houses.get(*current);
  return house != nullptr && house->is_defeated;
}

bool cooperative_humans_won(const world::Simulation& world) {
  for (const auto id : world.houses.order()) {
    const HouseState& house = world.houses.at(id);
    // One surviving human is enough, and houses merely under player control do not count.
    if (house.is_human && !house.is_defeated) return true;
  }
  return false;
}

std::optional<std::vector<intern::InternedId>> network_match_winners(const world::Simulation& world) {
  if (!network(world)) return std::nullopt;
  const auto decision = multiplayer_decision(world);
  // None means that the match is still open, while an empty list means that it is decided and no
  // viewpoint won.
  if (!decision) return std::nullopt;
  std::vector<intern::InternedId> winners;
  for (const auto& [id, won] : *decision) {
    if (won) winners.push_back(id);
  }
  return winners;
}

}  // namespace sim::house
