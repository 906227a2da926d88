/*
 * Replays the random draws of a match start on a generator of its own and turns the outcome into a
 * plan, then into the first native identity number. One generator runs by reference through the
 * constructor pass, both start gatherings, the assignment and the second pass, so a draw added,
 * dropped or moved shifts the ones after it. Expected failures come back as a kind with two
 * numbers, whereas a disagreement between the two gatherings is a broken invariant. Binding
 * consumes the finished plan and counts identities from its draw counts and map size.
 */
#include "sim/session/prefix_plan.h"

#include <fmt/format.h>

#include <algorithm>

#include "map/map_header.h"
#include "rules/native_scenario_rules_receipt.h"
#include "sim/session/house_roster.h"
#include "sim/session/launch_descriptor.h"
#include "skirmish_modes/mp_mode_class.h"
#include "util/panic.h"

namespace sim::session {

namespace {

using Error = PreFillScenarioPrefixPlanError;
using Kind = PreFillScenarioPrefixPlanError::Kind;
using map::waypoints::Waypoint;

// The two numbers are stored in the order message() reads them for that kind; kinds without
// numbers leave both at 0.
std::unexpected<Error> fail(Kind kind, std::uint64_t first = 0, std::uint64_t second = 0) {
  return std::unexpected(Error{kind, first, second});
}

// An observer has a human node, and so a constructor draw, but is left out here because this count
// stands for starts.
std::size_t roster_players(const PreFillHouseRoster& roster) {
  return static_cast<std::size_t>(
      std::ranges::count_if(roster.human_nodes, [](const PreFillHumanHouse& node) { return !node.observer; }));
}

// The map's cell rectangle for the start search: (1, 1, S - 1, S - 1) with
// S = W + H.
std::optional<NativeStartBounds> search_bounds(const PrefixPlanMap& map) {
  const map::map_header::MapHeader header{.width = map.width, .height = map.height};
  if (!header.fits_cell_grid()) return std::nullopt;
  // Summed in 64 bits so that two large 32-bit sides cannot wrap into a small, plausible total.
  const std::uint64_t sum = std::uint64_t{map.width} + map.height;
  // A sum below 2 would put the last cell before the first one, and the upper limit keeps the
  // narrowing to 16 bits exact. A map of 80 by 70 gives the sum 150 and the rectangle (1, 1, 149,
  // 149).
  if (sum < 2 || sum > 65535) return std::nullopt;
  const auto last = static_cast<std::uint16_t>(sum - 1);
  return NativeStartBounds{1, 1, last, last};
}

// The assignment keeps its start indexes in a list parallel to its placements; both are read at
// the same position, so the index list must be at least as long.
std::vector<StartPlacement> placements_of(const StartAssignment& dealt) {
  std::vector<StartPlacement> out;
  out.reserve(dealt.placements.size());
  for (std::size_t i = 0; i < dealt.placements.size(); ++i) {
    const auto& [slot, start] = dealt.placements[i];
    out.push_back({slot, {start.rx, start.ry}, static_cast<std::int32_t>(dealt.start_indexes[i])});
  }
  return out;
}

}  // namespace

std::string PreFillScenarioPrefixPlanError::message() const {
  switch (kind) {
    case Kind::ScenarioRngPrestateMismatch:
      return fmt::format("pre-Fill Scenario prefix expected RNG fingerprint 0x{:016x}, got 0x{:016x}", first, second);
    case Kind::UnsupportedSiegeMode:
      // The mode id was widened through an unsigned 32-bit value, so casting back the same way
      // restores a negative id: -1 travels as 4294967295 and prints as -1.
      return fmt::format("game mode {} is a Siege mode, which TILMARK cannot start yet",
                         static_cast<std::int32_t>(static_cast<std::uint32_t>(first)));
    case Kind::RosterParticipantMismatch:
      return fmt::format("pre-Fill roster requires {} starts but the compact launch session has {} participants", first,
                         second);
    case Kind::InvalidMapCellExtent:
      return "map Size does not produce a valid resized pre-Fill cell rectangle";
    case Kind::NoRoomForStarts:
      return fmt::format(
          "the map has room for only {} of the {} start positions this match needs: it lists too few start "
          "waypoints, and its playable area (LocalSize) leaves no room to place the rest",
          first, second);
    case Kind::CoopHumanStartSpotsFull:
      return fmt::format("the map's [Header] NumCoopHumanStartSpots={} leaves no free start for all {} human players",
                         first, second);
    case Kind::QuickCoopStartsExhausted:
      return fmt::format(
          "Quick Co-op needs a free start for each player, but the map's {} start positions are used up once the "
          "chosen starts are reserved",
          first);
    case Kind::CoopStartsExhausted:
      // The arguments are swapped on purpose: this kind stores the start count first and the
      // player count second, while the sentence names the players first.
      return fmt::format(
          "Cooperative gives each of the {} players a start, observers included, but the map has only {} start "
          "positions; add start waypoints to the map or start without observers",
          second, first);
    case Kind::MissingLaunchCountry:
      return fmt::format("accepted launch Country index {} is absent after scenario Rules reset", first);
  }
  return {};
}

std::vector<std::uint32_t> advance_pre_fill_house_constructor_pass(const PreFillHouseRoster& roster, rng::SimRng& rng) {
  const auto valid = static_cast<std::size_t>(
      std::ranges::count_if(roster.ai_slots, [](const PreFillAiHouseSlot& slot) { return slot.valid; }));
  // Draws are listed in the order humans, valid computer slots, tail. With 2 human nodes, 3 valid
  // slots among 7 and 2 tail houses the result holds 7 values; the 4 invalid slots draw nothing.
  std::vector<std::uint32_t> draws;
  draws.reserve(roster.human_nodes.size() + valid + roster.fixed_tail.size());
  for (std::size_t i = 0; i < roster.human_nodes.size(); ++i) draws.push_back(rng.next_range_u32_inclusive(450, 1800));
  for (std::size_t i = 0; i < valid; ++i) draws.push_back(rng.next_range_u32_inclusive(450, 1800));
  for (std::size_t i = 0; i < roster.fixed_tail.size(); ++i) draws.push_back(rng.next_range_u32_inclusive(450, 1800));
  return draws;
}

std::expected<PreFillScenarioPrefixPlan, PreFillScenarioPrefixPlanError> prepare_stock_offline_scenario_prefix_plan(
    const MatchLaunchDescriptor& launch, const PrefixPlanMap& map, std::uint32_t seed) {
  using skirmish_modes::mp_mode_class::MpModeClass;
  const SkirmishLaunchSession& session = launch.session;
  if (session.mode.mode_class == MpModeClass::Siege) {
    return fail(Kind::UnsupportedSiegeMode, static_cast<std::uint32_t>(session.mode.id));
  }
  // Humans who play a house of their own: a player sharing a start counts
  // only as the leader of that start.
  const std::vector<std::size_t> leaders = session.house_leaders();
  // Two counts are kept because players sharing a start form one house but remain separate
  // players; cooperative play needs the second count further down.
  std::int64_t human_houses = 0;
  std::int64_t players = 0;
  for (std::size_t i = 0; i < session.humans.size(); ++i) {
    if (session.humans[i].is_observer()) continue;
    ++players;
    if (leaders[i] == i) ++human_houses;
  }
  const std::int64_t computers =
      std::clamp<std::int64_t>(session.ai_player_count, 0, static_cast<std::int64_t>(kMaxLaunchOpponents));
  const std::int64_t participants = std::max<std::int64_t>(0, human_houses + computers);
  const PreFillHouseRoster roster = pre_fill_house_roster(session);
  const auto roster_humans = static_cast<std::int64_t>(roster_players(roster));
  const std::int64_t roster_starts = std::max<std::int64_t>(0, computers + roster_humans);
  // The computer count is the same on both sides, so a mismatch means that the session's house
  // leaders and the roster's non-observer nodes disagree about the humans.
  if (roster_starts != participants) {
    return fail(Kind::RosterParticipantMismatch, static_cast<std::uint64_t>(roster_starts),
                static_cast<std::uint64_t>(participants));
  }

  rng::SimRng rng(seed);
  PreFillScenarioPrefixPlan plan;
  // Fingerprint and copy must both be taken before the first constructor pass, since they describe
  // the generator with no draw made.
  plan.fresh_fingerprint = rng.state();
  plan.fresh_prestate = rng;
  plan.start_header = map.start_header;
  plan.map_width = static_cast<std::int32_t>(map.width);
  plan.map_height = static_cast<std::int32_t>(map.height);

  const bool cooperative = session.mode.mode_class == MpModeClass::Cooperative;
  std::int64_t needed = participants;
  // Cooperative play deals a start to each sharing player too. With 3 players, two of them
  // sharing, and 2 computers there are 4 participants, and the one extra player raises the need to
  // 5.
  if (cooperative && !launch.quick_coop_starts) needed += std::max<std::int64_t>(0, players - roster_humans);
  // A launch whose computer count falls short of its computer rows still
  // deals a start to every playing slot: never fewer starts than those.
  const std::vector<NormalizedSkirmishSlot> slots = normalized_launch_slots(session);
  const auto playing =
      std::ranges::count_if(slots, [](const NormalizedSkirmishSlot& slot) { return !slot.is_observer; });
  needed = std::max<std::int64_t>(needed, playing);

  // This pass comes before the map checks; as the generator is local, a failure after it simply
  // discards the draws.
  plan.first_pass_draws = advance_pre_fill_house_constructor_pass(roster, rng);
  const auto bounds = search_bounds(map);
  if (!bounds) return fail(Kind::InvalidMapCellExtent);
  const auto capacity = static_cast<std::uint32_t>(map::waypoints::multiplayer_start_slot_limit(map.capacity));
  // An absent waypoint table is replaced by an empty one, so the gatherings and the final copy
  // need no null test.
  static const map::waypoints::WaypointTable kNoWaypoints;
  const auto& waypoints = map.waypoints != nullptr ? *map.waypoints : kNoWaypoints;
  // The generator is captured by reference: the second call goes on from the state left by the
  // first and the preassignment, and must not be replaced by a copy of the first result.
  const auto gather = [&]() {
    return gather_start_positions_with_search(waypoints, static_cast<std::size_t>(needed), capacity, *bounds, rng,
                                              map.nearby);
  };
  auto first = gather();
  if (!first) return fail(Kind::NoRoomForStarts, first.error().found, first.error().required);
  // Sized by the first gathering but dealt against the positions of the second, which is why their
  // counts are compared below.
  StartTable table = native_preassign_launch_start_table(slots, first->size());
  // The second gathering checks the extent again; it has not changed.
  auto starts = gather();
  if (!starts) return fail(Kind::NoRoomForStarts, starts.error().found, starts.error().required);
  if (starts->size() != table.size()) util::invariant_failed("both start gatherings find the same number of starts");

  StartAssignment dealt;
  // Quick co-op is tested before the mode class, so a cooperative launch with that flag is dealt
  // here, in line with the need computed above, which adds no starts for sharing players then.
  if (launch.quick_coop_starts) {
    auto assigned = native_assign_quick_coop_starts_from_preassignment(slots, *starts, std::move(table), rng);
    if (!assigned) return fail(Kind::QuickCoopStartsExhausted, assigned.error().start_count);
    dealt = std::move(*assigned);
  } else if (cooperative) {
    // A negative header value becomes 0 before the cast; unsigned, it would turn into an enormous
    // number of spots.
    const auto spots = static_cast<std::size_t>(std::max(0, map.start_header.coop_human_start_spots()));
    auto assigned = native_assign_cooperative_starts_from_preassignment(slots, *starts, std::move(table), spots,
                                                                        static_cast<std::size_t>(roster_humans), rng);
    if (!assigned) {
      const auto& e = assigned.error();
      // The numbers pass through unchanged, but their meaning follows the kind: spots and human
      // players for the first, starts and players for the second.
      return fail(e.human_spots_full ? Kind::CoopHumanStartSpotsFull : Kind::CoopStartsExhausted, e.first, e.second);
    }
    dealt = std::move(*assigned);
  } else {
    dealt = native_assign_launch_starts_from_preassignment(session, slots, *starts, std::move(table), rng);
  }
  // The roster is unchanged, so this pass makes as many draws as the first; it has to follow the
  // assignment to meet the generator in the right state.
  plan.second_pass_draws = advance_pre_fill_house_constructor_pass(roster, rng);

  plan.post_prefix_rng = rng;
  plan.projection.placements = placements_of(dealt);
  plan.projection.start_table = std::move(dealt.table);
  // The positions kept are those of the second gathering, the ones the starts were dealt from.
  plan.projection.final_gathered_starts = std::move(*starts);
  for (const auto& [number, waypoint] : waypoints) plan.projection.active_scenario_waypoints.emplace(number, waypoint);
  return plan;
}

std::expected<BoundStockOfflineFreshPrefixPlan, PreFillScenarioPrefixPlanError> bind_native_rules_receipt(
    PreFillScenarioPrefixPlan plan, rules::native_scenario_rules_receipt::NativeScenarioRulesReceipt receipt,
    const MatchLaunchDescriptor& launch, const rules::ruleset::RuleSet& rules) {
  // Checked before the receipt is taken apart; plan and receipt were passed by value, so a caller
  // that moved them in does not get them back on failure.
  if (const auto missing = launch.first_missing_country(rules)) return fail(Kind::MissingLaunchCountry, *missing);
  // The receipt's two halves belong to the two constructor passes in order, each with its entries
  // and a per-house count.
  auto [first, second] = std::move(receipt).into_parts();
  const auto [entries1, k1] = std::move(first).into_parts();
  const auto [entries2, k2] = std::move(second).into_parts();
  // Wrapping: every term is taken modulo 2^32.
  const auto u32 = [](auto v) { return static_cast<std::uint32_t>(v); };
  const std::uint32_t w = u32(plan.map_width);
  const std::uint32_t h = u32(plan.map_height);
  std::uint32_t prefix = u32(entries1.size()) + u32(entries2.size());
  // Each draw stands for one constructed house, which takes one identity plus the count of its
  // phase: 7 draws with a count of 3 add 28.
  prefix += u32(plan.first_pass_draws.size()) * (k1 + 1u);
  prefix += u32(plan.second_pass_draws.size()) * (k2 + 1u);
  // For a map of 80 by 70 this adds 2 * 70 * 159 = 22260. With 220 entries in all and 28
  // identities from each pass, the prefix ends at 220 + 56 + 22260 + 1000002 = 1022538.
  prefix += 2u * h * (2u * w - 1u);
  prefix += 1000002u;
  // The conversion keeps the bits, so a prefix above 2147483647 becomes a negative cursor value.
  const auto value = static_cast<std::int32_t>(prefix);
  return BoundStockOfflineFreshPrefixPlan{
      std::move(plan),
      native_identity::NativeUniqueIdCursor{value, value, native_identity::NativeFreshIdPhase::PrefixSaved}};
}

}  // namespace sim::session
