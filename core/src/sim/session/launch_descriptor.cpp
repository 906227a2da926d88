/*
 * Turns a launch session into the ordered house recipes the bootstrap builds from, and checks a
 * launch before use. from_resolved admits a session only once its random countries and colours are
 * settled; normalized_launch_slots then sorts the humans, folds those who share a house into their
 * leader's slot, and appends the computer players. The country checks run over those same slots,
 * so they see the countries the houses will get. Slots are rebuilt on each call and nothing is
 * cached.
 */
#include "sim/session/launch_descriptor.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "rules/ruleset/rule_set.h"
#include "sim/session/scenario_session.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace sim::session {

util::Result<void> MatchNetworkStart::install(scenario_session::ScenarioSession& session) const {
  // Without a max-ahead there is nothing to install, so this succeeds in any game mode.
  if (!network_max_ahead_frames) return {};
  if (!scenario_session::is_network_mode(session.game_mode)) {
    return std::unexpected(util::Error("network timing needs an admitted network mode"));
  }
  if (*network_max_ahead_frames < 0) {
    return std::unexpected(
        util::Error("a network max-ahead of " + std::to_string(*network_max_ahead_frames) + " frames is negative"));
  }
  // The negative check above keeps this cast from turning -1 into 4294967295.
  session.network_max_ahead_frames = static_cast<std::uint32_t>(*network_max_ahead_frames);
  return {};
}

std::string UnresolvedShellChoice::message() const {
  if (!ai_slot) return "local slot still has a random " + std::string(choice);
  return "AI slot " + std::to_string(*ai_slot) + " still has a random " + std::string(choice);
}

bool NormalizedSkirmishSlot::is_controlled_by(std::size_t human) const {
  return std::ranges::any_of(sources, [&](const SlotSource& s) { return s.human == human; });
}

// The front source is the house leader, since followers are appended behind it.
std::optional<std::size_t> NormalizedSkirmishSlot::source_human_index() const {
  if (sources.empty()) return std::nullopt;
  return sources.front().human;
}

std::string normalize_house_name(std::string_view name) {
  const auto first = name.find_first_not_of(" \t\r\n\f\v");
  // A blank name normalizes to the empty string; "  Neutral " becomes "NEUTRAL".
  if (first == std::string_view::npos) return {};
  const auto last = name.find_last_not_of(" \t\r\n\f\v");
  return util::ascii::uppercase(name.substr(first, last - first + 1));
}

namespace {

struct Led {
  std::size_t index;
  std::size_t leader;
};

// Each human with its house leader.
std::vector<Led> humans_with_house_leaders(const SkirmishLaunchSession& session) {
  const std::vector<std::size_t> leaders = session.house_leaders();
  std::vector<Led> led;
  for (std::size_t i = 0; i < leaders.size(); ++i) led.push_back({i, leaders[i]});
  return led;
}

}  // namespace

std::vector<NormalizedSkirmishSlot> normalized_launch_slots(const SkirmishLaunchSession& session) {
  // Names the fixed and computer houses will use are reserved first, so a human called "computer1"
  // cannot take one in a match with a computer player.
  std::set<std::string> taken = {normalize_house_name("Neutral"), normalize_house_name("Special")};
  for (std::size_t k = 1; k <= session.opponents.size(); ++k) {
    taken.insert(normalize_house_name("Computer" + std::to_string(k)));
  }
  std::vector<Led> led = humans_with_house_leaders(session);
  // Colour decides first, then the setup row, with the list index standing in for a missing row.
  // Humans of colours 3, 1, 1 in rows 0, 1, 2 come out in the order 1, 2, 0.
  const auto key = [&](const Led& l) {
    const SkirmishHumanSlot& h = session.humans[l.index];
    const auto row = h.raw_slot_index ? *h.raw_slot_index : static_cast<std::uint8_t>(l.index);
    return std::make_tuple(h.slot.color_index, row);
  };
  std::ranges::stable_sort(led, [&](const Led& a, const Led& b) { return key(a) < key(b); });

  std::vector<NormalizedSkirmishSlot> slots;
  struct Follower {
    std::size_t leader;
    SlotSource source;
  };
  std::vector<Follower> followers;
  for (std::size_t node = 0; node < led.size(); ++node) {
    if (node >= kMaxLaunchHumans) util::invariant_failed("at most 96 human nodes");
    const SlotSource source{led[node].index, static_cast<std::int8_t>(node)};
    // A follower still uses up a node number, but it waits in a list because its leader may sort
    // after it and have no slot yet.
    if (led[node].leader != led[node].index) {
      followers.push_back({led[node].leader, source});
      continue;
    }
    const SkirmishHumanSlot& h = session.humans[led[node].index];
    std::string candidate = h.name;
    // A taken or reserved name is replaced by "Player", then "Player1", "Player2" and so on until
    // one is free. The display name keeps what the human entered.
    for (std::uint64_t n = 0; taken.contains(normalize_house_name(candidate)); ++n) {
      candidate = n == 0 ? std::string("Player") : "Player" + std::to_string(n);
    }
    taken.insert(normalize_house_name(candidate));
    NormalizedSkirmishSlot slot;
    slot.house_name = std::move(candidate);
    slot.sources = {source};
    slot.display_name = h.name;
    slot.difficulty = 1;
    slot.start_position = h.slot.start_position;
    slot.team = h.slot.team;
    // An observer's chosen country is dropped for the default one, so it plays no part in the
    // country check.
    slot.country = h.is_observer() ? LaunchCountry{} : h.slot.country;
    slot.is_human = true;
    slot.is_observer = h.is_observer();
    slot.color_index = h.slot.color_index;
    slots.push_back(std::move(slot));
  }
  for (const Follower& f : followers) {
    // Only the front source is compared, as the followers added by this loop sit behind it.
    auto house = std::ranges::find_if(slots, [&](const NormalizedSkirmishSlot& s) {
      return !s.sources.empty() && s.sources.front().human == f.leader;
    });
    if (house == slots.end()) util::invariant_failed("a shared start's leader builds its House");
    house->sources.push_back(f.source);
  }
  for (std::size_t j = 0; j < session.opponents.size(); ++j) {
    const SkirmishAiSlot& ai = session.opponents[j];
    NormalizedSkirmishSlot slot;
    slot.house_name = "Computer" + std::to_string(j + 1);
    // The scale is reversed: 0 becomes 2 and 2 becomes 0.
    slot.difficulty = 2u - static_cast<std::uint32_t>(ai.difficulty);
    slot.start_position = ai.start_position;
    slot.team = ai.team;
    slot.country = ai.country;
    slot.original_ai_slot =
        std::ranges::find(session.original_ai_slots, ai.raw_slot_index) != session.original_ai_slots.end();
    slot.previous_tilm_slot =
        std::ranges::find(session.previous_tilm_slots, ai.raw_slot_index) != session.previous_tilm_slots.end();
    slot.color_index = ai.color_index;
    slots.push_back(std::move(slot));
  }
  return slots;
}

std::expected<MatchLaunchDescriptor, UnresolvedShellChoice> MatchLaunchDescriptor::from_resolved(
    SkirmishLaunchSession session) {
  // Humans are checked before computer players, so with both unresolved the error names the local
  // slot. For a computer player it carries the position in the opponents list, not the raw row.
  for (const SkirmishHumanSlot& h : session.humans) {
    if (h.slot.country_random) return std::unexpected(UnresolvedShellChoice{std::nullopt, "country"});
    if (h.slot.color_random) return std::unexpected(UnresolvedShellChoice{std::nullopt, "color"});
  }
  for (std::size_t i = 0; i < session.opponents.size(); ++i) {
    if (session.opponents[i].country_random) return std::unexpected(UnresolvedShellChoice{i, "country"});
    if (session.opponents[i].color_random) return std::unexpected(UnresolvedShellChoice{i, "color"});
  }
  return MatchLaunchDescriptor{.session = std::move(session)};
}

std::optional<std::uint16_t> MatchLaunchDescriptor::first_missing_country(const rules::ruleset::RuleSet& rules) const {
  // Building the slots first means a human who shares a house is judged by the leader's country,
  // not by its own.
  for (const NormalizedSkirmishSlot& slot : normalized_launch_slots(session)) {
    if (!rules.country_name(slot.country.index)) return slot.country.index;
  }
  return std::nullopt;
}

util::Result<void> MatchLaunchDescriptor::validate_countries(const rules::ruleset::RuleSet& rules) const {
  if (const auto missing = first_missing_country(rules)) {
    return std::unexpected(
        util::Error("the launch names country " + std::to_string(*missing) + ", which the rules lack"));
  }
  return {};
}

}  // namespace sim::session
