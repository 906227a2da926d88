/*
 * Collects the start cells of a match and deals them to the launch slots. Waypoints come first,
 * random probes fill the shortfall, and the explicit choices go into a table that maps a start
 * index to a slot. One of three dealings (standard, quick co-op, cooperative) then takes that
 * table by value, mirrors it in a byte per start that says whether it is taken, and returns both
 * the placements and the completed table. The draws come from the caller's generator, so adding,
 * dropping or reordering one shifts the results that follow.
 */
#include "sim/session/start_positions.h"

#include <algorithm>

#include "sim/rng/sim_rng.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::session {

using map::waypoints::Waypoint;

NativeStartBounds NativeStartBounds::from_size(std::uint16_t width, std::uint16_t height) {
  // Without the zero test, 0 - 1 would narrow to 65535 and open the bounds to the whole 16-bit
  // range.
  return {1, 1, static_cast<std::uint16_t>(width == 0 ? 0 : width - 1),
          static_cast<std::uint16_t>(height == 0 ? 0 : height - 1)};
}

std::pair<std::uint16_t, std::uint16_t> NativeStartBounds::clamp(std::int32_t x, std::int32_t y) const {
  const auto axis = [](std::int32_t v, std::uint16_t lo, std::uint16_t hi) {
    // The lower bound is applied last and so wins when the bounds are inverted: a width of 1 gives
    // max_x 0, and x = 5 becomes 0, then 1.
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return static_cast<std::uint16_t>(v);
  };
  return {axis(x, min_x, max_x), axis(y, min_y, max_y)};
}

std::string NoRoomForStarts::message() const {
  return "the map has room for " + std::to_string(found) + " of the " + std::to_string(required) + " starts";
}

std::expected<std::vector<Waypoint>, NoRoomForStarts> gather_start_positions_with_search(
    const map::waypoints::WaypointTable& waypoints, std::size_t needed, std::uint32_t capacity,
    const NativeStartBounds& bounds, rng::SimRng& rng, const NearbyPassableCell& nearby) {
  // Counts the unbroken run of waypoints from number 0, so a gap ends it. With 0, 1 and 3 present
  // it is 2.
  std::size_t leading = 0;
  while (leading < capacity && waypoints.contains(static_cast<std::uint32_t>(leading))) ++leading;
  const std::size_t wanted = std::max(needed, leading);
  std::vector<Waypoint> starts;
  // Numbers missing from the table are skipped, so an index in the list can differ from the
  // waypoint number. With waypoints 0, 1 and 3 and four starts needed, waypoint 3 lands at index 2
  // and one more start is searched for.
  for (std::size_t k = 0; k < wanted && k <= UINT32_MAX; ++k) {
    const auto found = waypoints.find(static_cast<std::uint32_t>(k));
    if (found != waypoints.end()) starts.push_back(found->second);
  }
  // The subtraction is unsigned, so a bound below 10 is held at 0 instead of wrapping to a huge
  // range.
  const std::uint32_t r1 = bounds.max_y < 10 ? 0 : bounds.max_y - 10u;
  const std::uint32_t r2 = bounds.max_x < 10 ? 0 : bounds.max_x - 10u;
  // Bounded: every probe either finds a start or counts a failure, and a run
  // of failures ends the search.
  std::uint32_t failures = 0;
  while (starts.size() < wanted) {
    // The row is drawn before the column, and both draws are made for every probe, whether or not
    // it finds a cell.
    const std::uint32_t f = rng.next_range_u32_inclusive(0, r1);
    const std::uint32_t g = rng.next_range_u32_inclusive(10, r2);
    const auto px = static_cast<std::uint16_t>(bounds.min_x + g);
    const auto py = static_cast<std::uint16_t>(bounds.min_y + 10u + f);
    // An empty callback counts as a failed probe, since calling an empty std::function would
    // throw.
    const auto cell = nearby ? nearby(px, py) : std::nullopt;
    if (cell) {
      // The new waypoint is numbered by its place in the list, and a success clears the count, so
      // only failures in a row end the search.
      starts.push_back(Waypoint{static_cast<std::uint32_t>(starts.size()), cell->first, cell->second});
      failures = 0;
    } else if (++failures >= kStartSearchFailures) {
      // The starts gathered so far are reported only as a count, and the draws spent on the search
      // are not taken back.
      return std::unexpected(NoRoomForStarts{starts.size(), wanted});
    }
  }
  return starts;
}

StartTable native_preassign_launch_start_table(std::span<const NormalizedSkirmishSlot> slots, std::size_t starts) {
  StartTable table(starts);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const auto p = start_index(slots[k].start_position);
    // A choice beyond the gathered starts is dropped. When two slots choose the same start, the
    // earlier one loses its entry and the dealing has to find it a start by its other rules.
    if (p && *p < starts) table[*p] = k;
  }
  return table;
}

std::int32_t start_distance(const Waypoint& a, const Waypoint& b) {
  using util::native_x87::X87Chop53;
  // The difference wraps to 16 bits and is then read as signed: 3 - 10 gives -7, while 0 - 40000
  // gives 25536.
  const auto dx = static_cast<std::int16_t>(static_cast<std::uint16_t>(a.rx - b.rx));
  const auto dy = static_cast<std::int16_t>(static_cast<std::uint16_t>(a.ry - b.ry));
  const std::int32_t squared = dx * dx + dy * dy;
  const auto root = util::native_x87::sqrt_approx_f32(X87Chop53::load_i32(squared));
  if (!root) util::invariant_failed("signed squared start distance stays in the verified finite x87 domain");
  const auto loaded = X87Chop53::load_f32(*root);
  if (!loaded) util::invariant_failed("signed squared start distance stays in the verified finite x87 domain");
  return X87Chop53::ftol_i32_low_masked(*loaded);
}

std::size_t choose_battle_automatic_start(std::span<const Waypoint> starts, std::span<const std::uint8_t> taken,
                                          rng::SimRng& rng) {
  const std::size_t n = starts.size();
  // The draw happens only on this path. An empty list would still return index 0, so a caller must
  // rule that out first, as the standard dealing does.
  if (std::ranges::none_of(taken, [](std::uint8_t t) { return t != 0; })) {
    return rng.next_range_u32_inclusive(0, n == 0 ? 0 : static_cast<std::uint32_t>(n - 1));
  }
  std::optional<std::size_t> best;
  std::uint32_t best_score = 0;
  for (std::size_t c = 0; c < n; ++c) {
    if (c < taken.size() && taken[c] != 0) continue;
    std::uint32_t score = 0;
    for (std::size_t t = 0; t < n && t < taken.size(); ++t) {
      // The sum is kept unsigned so that overflow wraps in a defined way; it is read as signed
      // only for the comparison.
      if (taken[t] != 0) score += static_cast<std::uint32_t>(start_distance(starts[c], starts[t]));
    }
    const auto signed_score = static_cast<std::int32_t>(score);
    // The test for no best yet lets the first free start in whatever its score, and the strict
    // comparison keeps the earlier of two equals: scores 30, 45, 45 pick the second.
    if (!best || signed_score > static_cast<std::int32_t>(best_score)) {
      best = c;
      best_score = score;
    }
  }
  // Reached when every start is taken, so callers must not ask for more separate starts than there
  // are.
  if (!best) util::invariant_failed("participant count cannot exceed gathered starts");
  return *best;
}

StartAssignment native_assign_launch_starts_from_preassignment(const SkirmishLaunchSession& session,
                                                               std::span<const NormalizedSkirmishSlot> slots,
                                                               std::span<const Waypoint> starts, StartTable table,
                                                               rng::SimRng& rng) {
  StartAssignment result;
  const std::size_t n = starts.size();
  // Without starts the result is empty, with no placements and no table; this comes before the
  // size check, so the table's size does not matter here.
  if (n == 0) return result;
  if (table.size() != n) util::invariant_failed("the start table holds one entry per start");
  std::vector<std::uint8_t> taken(n);
  for (std::size_t t = 0; t < n; ++t) taken[t] = table[t].has_value() ? 1 : 0;
  const bool fixed_starts = session.shares_bases();
  // These two flags describe the first taken start: whether an observer was seated there first,
  // and whether the place beside that observer is settled. For observer, player, player, the
  // observer draws a start, the first player joins it there, and the second gets the farthest free
  // one.
  bool observer_first = false;
  bool joined = false;
  const auto mark = [&](std::size_t t, std::size_t h) {
    taken[t] = 1;
    table[t] = h;
  };
  // First means the lowest start index with a slot in the table, not the start that was dealt
  // earliest.
  const auto first_taken = [&]() -> std::optional<std::size_t> {
    for (std::size_t t = 0; t < n; ++t) {
      if (table[t]) return t;
    }
    return std::nullopt;
  };
  const auto give = [&](std::size_t h, std::size_t t) {
    result.placements.emplace_back(h, starts[t]);
    result.start_indexes.push_back(t);
  };
  for (std::size_t h = 0; h < slots.size(); ++h) {
    const NormalizedSkirmishSlot& slot = slots[h];
    std::optional<std::size_t> preassigned;
    for (std::size_t t = 0; t < n; ++t) {
      // An empty entry never equals a slot number, so only starts held by this very slot match.
      if (table[t] == h) preassigned = t;
    }
    const auto chosen = start_index(slot.start_position);
    if (preassigned) {
      mark(*preassigned, h);
      give(h, *preassigned);
    } else if (fixed_starts && !slot.is_observer && chosen && *chosen < n) {
      // Reached when the slot's choice is held in the table by another slot. The start is shared
      // and not marked, so the table keeps its holder.
      give(h, *chosen);
    } else if (const auto first = first_taken(); !first) {
      // Nobody holds a start yet, so this slot opens the dealing with a random one, and its kind
      // decides whether the next player joins it.
      observer_first = slot.is_observer;
      joined = false;
      const std::size_t t = choose_battle_automatic_start(starts, taken, rng);
      mark(t, h);
      give(h, t);
    } else if (observer_first && !joined) {
      // Further observers share the start and leave it open. The first player takes over its table
      // entry, and later players then get starts of their own.
      if (!slot.is_observer) {
        joined = true;
        mark(*first, h);
      }
      give(h, *first);
    } else if (slot.is_observer) {
      // Setting both flags together keeps later players out of the joining branch, because this
      // start already has a holder other than this observer.
      observer_first = true;
      joined = true;
      give(h, *first);
    } else {
      const std::size_t t = choose_battle_automatic_start(starts, taken, rng);
      mark(t, h);
      give(h, t);
    }
  }
  result.table = std::move(table);
  return result;
}

std::string QuickCoopStartsExhausted::message() const {
  return "no start is left of the " + std::to_string(start_count) + " for a quick co-op house";
}

std::string CoopStartsFailure::message() const {
  if (human_spots_full) {
    return "the " + std::to_string(first) + " human start spots are taken before " + std::to_string(second) +
           " humans have a start";
  }
  return "the " + std::to_string(first) + " starts do not seat the " + std::to_string(second) + " houses";
}

namespace {

// The untaken start with the least (or greatest) summed distance to the
// taken ones, the lowest index on ties; quick co-op narrows each distance to
// 16 bits first.
std::optional<std::size_t> scored_start(std::span<const Waypoint> starts, const std::vector<std::uint8_t>& taken,
                                        bool least) {
  std::optional<std::size_t> best;
  std::int32_t best_score = 0;
  for (std::size_t c = 0; c < starts.size(); ++c) {
    if (taken[c] != 0) continue;
    std::uint32_t score = 0;
    for (std::size_t t = 0; t < starts.size(); ++t) {
      if (taken[t] == 0) continue;
      // A distance above 32767 turns negative here and lowers the sum: 40000 counts as -25536.
      const auto narrowed = static_cast<std::int16_t>(start_distance(starts[c], starts[t]));
      score += static_cast<std::uint32_t>(static_cast<std::int32_t>(narrowed));
    }
    const auto signed_score = static_cast<std::int32_t>(score);
    if (!best || (least ? signed_score < best_score : signed_score > best_score)) {
      best = c;
      best_score = signed_score;
    }
  }
  return best;
}

std::size_t taken_count(const std::vector<std::uint8_t>& taken) {
  return static_cast<std::size_t>(std::ranges::count_if(taken, [](std::uint8_t t) { return t != 0; }));
}

}  // namespace

// Fails as soon as one slot finds no free start, and the placements made until then are discarded.
std::expected<StartAssignment, QuickCoopStartsExhausted> native_assign_quick_coop_starts_from_preassignment(
    std::span<const NormalizedSkirmishSlot> slots, std::span<const Waypoint> starts, StartTable table,
    rng::SimRng& rng) {
  const std::size_t n = starts.size();
  if (table.size() != n) util::invariant_failed("the start table holds one entry per start");
  std::vector<std::uint8_t> taken(n);
  for (std::size_t t = 0; t < n; ++t) taken[t] = table[t].has_value() ? 1 : 0;
  std::vector<std::pair<std::size_t, std::size_t>> chosen;  // slot, start
  const auto exhausted = [&] { return std::unexpected(QuickCoopStartsExhausted{n}); };
  // Two passes over the slots, humans first, so the others choose against the starts the humans
  // hold. The count of taken starts is worked out anew for each slot, since it selects the rule.
  for (const bool humans : {true, false}) {
    for (std::size_t h = 0; h < slots.size(); ++h) {
      if (slots[h].is_human != humans) continue;
      const std::size_t count = taken_count(taken);
      std::optional<std::size_t> pick;
      if (humans) {
        for (std::size_t t = 0; t < n; ++t) {
          if (table[t] == h) pick = t;
        }
        // The start was already marked as taken from the table, so only the placement has to be
        // recorded.
        if (pick) {
          chosen.emplace_back(h, *pick);
          continue;
        }
        if (count == 0 && n > 0) {
          pick = rng.next_range_u32_inclusive(0, static_cast<std::uint32_t>(n - 1));
        } else {
          // With exactly one start taken this picks the nearest free one, which puts the second
          // human beside the first; with more taken it picks the farthest.
          pick = scored_start(starts, taken, count == 1);
        }
      } else if (count == 2 && n >= 3) {
        // With two starts taken, n - 2 are free, so the draw names one of them by rank. For n = 4
        // with starts 1 and 3 taken, a draw of 1 passes over free start 0 and picks start 2.
        const std::uint32_t r = rng.next_range_u32_inclusive(0, static_cast<std::uint32_t>(n - 3));
        std::uint32_t seen = 0;
        for (std::size_t t = 0; t < n && !pick; ++t) {
          if (taken[t] == 0 && seen++ == r) pick = t;
        }
        if (!pick) pick = scored_start(starts, taken, false);
      } else {
        pick = scored_start(starts, taken, count == 1);
      }
      if (!pick) return exhausted();
      taken[*pick] = 1;
      table[*pick] = h;
      chosen.emplace_back(h, *pick);
    }
  }
  // The passes put humans ahead of the others; sorting by slot number restores the slot order that
  // placements promise.
  std::ranges::stable_sort(chosen, {}, &std::pair<std::size_t, std::size_t>::first);
  StartAssignment result;
  for (const auto& [h, t] : chosen) {
    result.placements.emplace_back(h, starts[t]);
    result.start_indexes.push_back(t);
  }
  result.table = std::move(table);
  return result;
}

std::expected<StartAssignment, CoopStartsFailure> native_assign_cooperative_starts_from_preassignment(
    std::span<const NormalizedSkirmishSlot> slots, std::span<const Waypoint> starts, StartTable table,
    std::size_t human_spots, std::size_t human_count, rng::SimRng& rng) {
  const std::size_t n = starts.size();
  if (table.size() != n) util::invariant_failed("the start table holds one entry per start");
  // Capped so that the spot indexes stay inside the list even when more human spots are asked for
  // than there are starts.
  const std::size_t spots = std::min(human_spots, n);
  std::vector<std::uint8_t> taken(n);
  for (std::size_t t = 0; t < n; ++t) taken[t] = table[t].has_value() ? 1 : 0;
  StartAssignment result;
  for (std::size_t h = 0; h < slots.size(); ++h) {
    std::optional<std::size_t> pick;
    for (std::size_t t = 0; t < n && !pick; ++t) {
      if (table[t] == h) pick = t;
    }
    if (!pick) {
      // The slot's own kind is not looked at: while fewer starts are taken than there are humans,
      // whichever slot comes next draws a human spot. Preassigned starts count too, so with two
      // humans and one preassigned start, a single draw follows.
      if (human_spots != 0 && taken_count(taken) < human_count) {
        // With no spots, the range below would wrap under 0 and the remainder would divide by
        // zero.
        if (spots == 0) return std::unexpected(CoopStartsFailure{true, human_spots, human_count});
        const std::uint32_t r = rng.next_range_u32_inclusive(0, static_cast<std::uint32_t>(spots - 1));
        for (std::size_t k = 0; k < spots && !pick; ++k) {
          // One draw sets where to begin and the search then wraps round, so the cost in draws is
          // the same however many spots are taken. With 3 spots and a draw of 2 the order is 2, 0,
          // 1.
          const std::size_t t = (r + k) % spots;
          if (taken[t] == 0) pick = t;
        }
        if (!pick) return std::unexpected(CoopStartsFailure{true, human_spots, human_count});
      } else {
        // Skipped when the human spots cover every start. With no human spots it begins at 0 and
        // searches the whole list.
        for (std::size_t t = spots; t < n && human_spots < n && !pick; ++t) {
          if (taken[t] == 0) pick = t;
        }
        // Nothing is free past the human spots, so a leftover human spot is used before giving up.
        for (std::size_t t = 0; t < n && !pick; ++t) {
          if (taken[t] == 0) pick = t;
        }
        if (!pick) return std::unexpected(CoopStartsFailure{false, n, slots.size()});
      }
    }
    taken[*pick] = 1;
    table[*pick] = h;
    result.placements.emplace_back(h, starts[*pick]);
    result.start_indexes.push_back(*pick);
  }
  result.table = std::move(table);
  return result;
}

}  // namespace sim::session
