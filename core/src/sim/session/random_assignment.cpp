/*
 * Replaces the random countries and colours of a launch session with drawn ones, working on a copy
 * that finish() hands back. The constructor and pack_ai_assignments record the fixed colours, and
 * the resolve methods then draw around them, adding each drawn colour so that later rows avoid it.
 * The list of taken colours is shared by humans and computers, so resolving one group first
 * changes what the other can get.
 */
#include "sim/session/random_assignment.h"

#include <algorithm>
#include <utility>

#include "sim/rng/sim_rng.h"
#include "util/du2_launch.h"
#include "util/panic.h"

namespace sim::session {

LaunchCountry draw_stock_country(rng::SimRng& rng) {
  const std::uint32_t last = util::du2_launch::enabled() ? 8 : 9;
  return LaunchCountry{static_cast<std::uint16_t>(rng.next_range_u32_inclusive(0, last))};
}

std::uint8_t draw_collision_free_color(rng::SimRng& rng, const std::vector<std::uint8_t>& taken,
                                       const rules::skirmish_colors::SkirmishColorMode& mode) {
  // Counts holders instead of testing for one, because the fallback below compares how often each
  // colour is used.
  const auto held = [&](std::int32_t c) { return std::ranges::count(taken, c); };
  bool retail_free = false;
  for (std::int32_t c = 0; c < 8; ++c) retail_free = retail_free || held(c) == 0;
  if (retail_free) {
    // Ends: at least one of the eight is free, and each draw is uniform.
    for (;;) {
      // A refused draw still advances the generator, so the number of draws depends on the colours
      // taken: with 0 and 1 held, a draw of 1 is dropped and another made.
      const auto c = static_cast<std::uint8_t>(rng.next_range_u32_inclusive(0, 7));
      if (held(c) == 0) return c;
    }
  }
  const std::vector<std::int32_t> priorities = mode.lobby_priorities();
  if (priorities.size() < 8) util::invariant_failed("a lobby lists MD's eight colours");
  std::ptrdiff_t least = held(priorities.front());
  for (const std::int32_t c : priorities) least = std::min(least, held(c));
  std::vector<std::int32_t> candidates;
  for (const std::int32_t c : priorities) {
    // The lowest count belongs to some listed colour, so the candidates are not empty and the size
    // minus one below cannot wrap. If 0 to 7 are held once and 3 twice, a lobby of just these
    // eight leaves seven candidates; a ninth colour nobody holds would be the sole one.
    if (held(c) == least) candidates.push_back(c);
  }
  const auto pick = rng.next_range_u32_inclusive(0, static_cast<std::uint32_t>(candidates.size() - 1));
  return static_cast<std::uint8_t>(candidates[pick]);
}

ShellRandomAssignmentState::ShellRandomAssignmentState(const SkirmishLaunchSession& session,
                                                       rules::skirmish_colors::SkirmishColorMode mode)
    : session_(session), color_mode_(std::move(mode)) {
  for (const SkirmishHumanSlot& h : session.humans) {
    // Observers are skipped so that their colour does not count as held.
    if (!h.is_observer() && !h.slot.color_random) taken_colors_.push_back(h.slot.color_index);
  }
  for (const SkirmishAiSlot& ai : session.opponents) {
    if (!ai.color_random) taken_colors_.push_back(ai.color_index);
  }
  // resolve_ai draws in this order; the stable sort keeps rows with equal indexes as they were
  // given.
  std::ranges::stable_sort(session_.opponents, {}, &SkirmishAiSlot::raw_slot_index);
}

void ShellRandomAssignmentState::pack_ai_assignments(const std::vector<SkirmishAiSlot>& opponents) {
  session_.ai_player_count = static_cast<std::int32_t>(opponents.size());
  session_.opponents = opponents;
  std::ranges::stable_sort(session_.opponents, {}, &SkirmishAiSlot::raw_slot_index);
  for (const SkirmishAiSlot& ai : opponents) {
    if (!ai.color_random) taken_colors_.push_back(ai.color_index);
  }
}

void ShellRandomAssignmentState::resolve_human_color(std::size_t row, rng::SimRng& rng) {
  if (row >= session_.humans.size()) util::invariant_failed("a colour is fixed for a row of the session's humans");
  SkirmishLocalSlot& slot = session_.humans[row].slot;
  // A fixed colour costs no draw, so a row may be resolved early, as resolve_local_color does, and
  // passed over when resolve_humans reaches it.
  if (!slot.color_random) return;
  slot.color_index = draw_collision_free_color(rng, taken_colors_, color_mode_);
  slot.color_random = false;
  taken_colors_.push_back(slot.color_index);
}

void ShellRandomAssignmentState::resolve_local_color(rng::SimRng& rng) {
  resolve_human_color(session_.local_player_index, rng);
}

util::Result<void> ShellRandomAssignmentState::resolve_humans(rng::SimRng& rng, const CountryDraw& draw) {
  for (std::size_t row = 0; row < session_.humans.size(); ++row) {
    SkirmishHumanSlot& h = session_.humans[row];
    if (h.is_observer()) {
      h.slot.country = {};
      h.slot.country_random = false;
      h.slot.color_random = false;
      h.slot.color_index = kObserverColor;
      continue;
    }
    if (h.slot.country_random) {
      auto country = draw(rng);
      // Rows before this one stay resolved and this one keeps its random flag; the error ends the
      // walk without undoing anything.
      if (!country) return std::unexpected(std::move(country.error()));
      h.slot.country = *country;
      h.slot.country_random = false;
    }
    resolve_human_color(row, rng);
  }
  return {};
}

util::Result<void> ShellRandomAssignmentState::resolve_ai(rng::SimRng& rng, const CountryDraw& draw) {
  for (SkirmishAiSlot& ai : session_.opponents) {
    // Country and colour draws alternate player by player; drawing all countries first would give
    // different results from the same generator.
    if (ai.country_random) {
      auto country = draw(rng);
      if (!country) return std::unexpected(std::move(country.error()));
      ai.country = *country;
      ai.country_random = false;
    }
    if (ai.color_random) {
      ai.color_index = draw_collision_free_color(rng, taken_colors_, color_mode_);
      ai.color_random = false;
      taken_colors_.push_back(ai.color_index);
    }
  }
  return {};
}

// Callable on an expiring object, because the session is moved out and the state is spent.
SkirmishLaunchSession ShellRandomAssignmentState::finish() && {
  session_.use_live_house_rows();
  return std::move(session_);
}

}  // namespace sim::session
