/*
 * Shortens a list of facings in two passes, then drops the removed entries. The staircase pass
 * walks the list for corners between facings two eighths apart and has smooth_native_segment swap
 * matching steps around them for one straight run. The window pass follows the first kWindow
 * facings, finds stretches that gain no distance and has reroute_straight replace them. Both
 * rewrites test a whole route through the context before writing it. The list keeps its length
 * until the end, because an index into the facings is also used to read `steps`.
 */
#include "sim/pathfinding/path_smooth.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "util/native_x87.h"
#include "util/panic.h"

namespace sim::pathfinding::path_smooth {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr std::array<std::int32_t, 8> kDx = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::array<std::int32_t, 8> kDy = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr std::uint64_t kOne = 0x3FF0000000000000;
constexpr std::uint64_t kHundredth = 0x3F847AE147AE147B;    // 0.01
constexpr std::uint64_t kThreatFloor = 0x3EE4F8B588E368F1;  // 0.00001
// The segment and window passes look at this many facings at most.
constexpr std::size_t kWindow = 20;

CellXy moved(CellXy at, std::int32_t dx, std::int32_t dy) {
  return {static_cast<std::int16_t>(at.x + dx), static_cast<std::int16_t>(at.y + dy)};
}

// A tube facing counts as a step north here.
CellXy stepped(CellXy at, std::uint32_t facing) {
  if (facing >= 8) return moved(at, 0, -1);
  return moved(at, kDx[facing], kDy[facing]);
}

// A tube facing goes to the tube's exit, or to (0, 0) without one.
CellXy walked(CellXy at, std::uint32_t facing, const PathFinishingContext& context) {
  if (facing == kTubeFacing) return context.tube_exit(at).value_or(CellXy{0, 0});
  return stepped(at, facing);
}

std::int32_t chebyshev(std::int32_t x, std::int32_t y) { return std::max(std::abs(x), std::abs(y)); }

bool diagonal(std::uint32_t facing) { return facing < 8 && (facing & 1) != 0; }

// An index past the path's nodes reads as height 0 instead of failing, so `steps` may be shorter
// than the facings.
std::int32_t height_at(std::span<const LayeredPathStep> steps, std::size_t index) {
  return index < steps.size() ? steps[index].height : 0;
}

X87Value threshold(std::uint64_t bits, std::string_view sentence) {
  const auto value = X87Chop53::load_f64(bits);
  if (!value) util::invariant_failed(sentence);
  return *value;
}

std::expected<X87Value, PathSearchFailure> threat_coefficient(const PathFinishingContext& context) {
  const auto bits = context.finishing_threat_coefficient();
  if (!bits) return std::unexpected(bits.error());
  const auto value = X87Chop53::load_f64(*bits);
  if (!value) return std::unexpected(PathSearchFailure::with_message(value.error().message()));
  return *value;
}

// Whether the cell's threat times the coefficient reaches the threshold.
std::expected<bool, PathSearchFailure> threatened(const PathFinishingContext& context, CellXy cell,
                                                  const X87Value& coefficient, const X87Value& limit) {
  const auto threat = context.finishing_house_threat(cell);
  if (!threat) return std::unexpected(threat.error());
  const X87Value product = X87Chop53::mul(X87Chop53::load_i32(*threat), coefficient);
  return X87Chop53::compare(product, limit) != std::strong_ordering::less;
}

// The span's start when walking back from `from` (not past `floor`): the
// walk ends at a facing that raises the largest distance walked right
// after one that did not, the span then starting after it. Also the
// position at the span's start.
std::pair<std::size_t, CellXy> detour_start(std::span<const std::uint32_t> facings, std::size_t from, std::size_t floor,
                                            CellXy end) {
  // bx and by lead from `end` back to the cell before facing j. For facings 2, 2, 0 walked from
  // index 2 they become (0, 1), (-1, 1) and (-2, 1), at distances 1, 1 and 2. The third raises the
  // maximum after a pause, so the span starts at index 1, at `end` plus (-1, 1).
  std::int32_t bx = 0;
  std::int32_t by = 0;
  std::int32_t longest = 0;
  bool paused = false;
  std::size_t j = from;
  for (;;) {
    const std::uint32_t facing = facings[j];
    // Facings deleted by an earlier reroute move nothing, but their slots stay inside the span.
    if (facing < 8) {
      const std::int32_t nx = bx - kDx[facing];
      const std::int32_t ny = by - kDy[facing];
      const std::int32_t norm = chebyshev(nx, ny);
      if (norm > longest) {
        if (paused) return {j + 1, moved(end, bx, by)};
        longest = norm;
      } else {
        paused = true;
      }
      bx = nx;
      by = ny;
    }
    if (j <= floor || j == 0) return {j, moved(end, bx, by)};
    --j;
  }
}

std::expected<void, PathSearchFailure> reroute_span(std::span<std::uint32_t> facings, std::size_t first,
                                                    std::size_t last, CellXy start, CellXy end,
                                                    std::span<const LayeredPathStep> steps, bool lenient,
                                                    const PathFinishingContext& context) {
  return reroute_straight(facings.subspan(first, last + 1 - first), start, end.x - start.x, end.y - start.y,
                          height_at(steps, first), lenient, context);
}

// `run_begin`, `run_position` and `n` describe the current run, and `position` is the cell before
// facing i. After a segment the scan resumes at the returned index, so rewritten facings can begin
// the next run.
std::expected<void, PathSearchFailure> staircase_pass(CellXy start, std::span<std::uint32_t> facings,
                                                      std::span<const LayeredPathStep> steps,
                                                      const PathFinishingContext& context) {
  const std::size_t size = facings.size();
  CellXy position = start;
  CellXy run_position = start;
  std::size_t run_begin = 0;
  std::size_t n = 0;
  std::optional<std::uint32_t> run_facing;
  std::size_t i = 0;
  while (i < size) {
    const std::uint32_t facing = facings[i];
    // The unsigned subtraction wraps at 2^32, which keeps the remainder right: facing 1 after run
    // 7 gives 2. A reversal gives 4 and is no crossing.
    const bool crosses =
        run_facing && facing != kTubeFacing && ((facing - *run_facing) % 8 == 2 || (facing - *run_facing) % 8 == 6);
    if (crosses) {
      std::size_t k = 1;
      while (i + k < size && facings[i + k] == facing) ++k;
      // run_position is advanced by the call to the cell before the returned facing, and the
      // restart below relies on that.
      const auto consumed = smooth_native_segment(
          facings.subspan(run_begin), steps.subspan(std::min(run_begin, steps.size())), n, k, run_position, context);
      if (!consumed) return std::unexpected(consumed.error());
      const std::size_t restart = run_begin + *consumed;
      if (restart + 1 >= size) return {};
      // The restart facing forms a run whatever its parity.
      run_begin = restart;
      run_facing = facings[restart];
      n = 1;
      position = stepped(run_position, facings[restart]);
      i = restart + 1;
      continue;
    }
    if (run_facing && facing == *run_facing) {
      ++n;
    } else {
      run_begin = i;
      run_position = position;
      n = 1;
      run_facing = diagonal(facing) ? std::optional<std::uint32_t>(facing) : std::nullopt;
    }
    position = walked(position, facing, context);
    ++i;
  }
  return {};
}

// `position` stays valid across reroutes, because a new route ends at the same cell as the span it
// replaces.
std::expected<void, PathSearchFailure> window_pass(CellXy start, std::span<std::uint32_t> facings,
                                                   std::span<const LayeredPathStep> steps,
                                                   const PathFinishingContext& context) {
  CellXy position = start;
  std::int32_t gx = 0, gy = 0, previous_x = 0, previous_y = 0;
  std::int32_t drift_x = 0, drift_y = 0, peak = 0;
  CellXy anchor{0, 0};
  std::size_t anchor_index = 0;
  std::size_t floor = 0;
  // The cell (0, 0) doubles as the mark for having no anchor.
  const auto anchored = [&] { return anchor.x != 0 || anchor.y != 0; };
  std::size_t i = 0;
  std::size_t end = 0;
  while (i < kWindow && i < facings.size()) {
    const std::uint32_t facing = facings[i];
    end = i + 1;
    if (facing == kDeletedFacing) {
      ++i;
      continue;
    }
    if (facing >= 8) {
      // Measuring starts again after a tube, and the raised floor keeps a later detour span from
      // reaching back across it.
      anchor = {0, 0};
      gx = gy = previous_x = previous_y = drift_x = drift_y = peak = 0;
      position = moved(position, 0, -1);
      anchor_index = floor = i + 1;
    } else {
      gx += kDx[facing];
      gy += kDy[facing];
      if (std::abs(gx) < previous_x || std::abs(gy) < previous_y) {
        // A turn: the leg so far becomes the drift from the last anchor.
        if (anchored()) {
          drift_x = anchor.x - position.x;
          drift_y = anchor.y - position.y;
          peak = chebyshev(drift_x, drift_y);
          // This is the previous anchor, not the one set below, so a detour span may reach back
          // past the newest turn but not past the one before.
          floor = anchor_index;
        }
        anchor = position;
        anchor_index = i;
        gx = gy = previous_x = previous_y = 0;
        // i is not advanced: the same facing is taken again as the new leg's first step. The
        // zeroed values keep the turn test from firing twice.
        continue;
      }
      previous_x = std::abs(gx);
      previous_y = std::abs(gy);
      drift_x += kDx[facing];
      drift_y += kDy[facing];
      position = moved(position, kDx[facing], kDy[facing]);
      const std::int32_t reach = chebyshev(drift_x, drift_y);
      // A step that does not beat the peak has gained no distance. Facings 2, 2, 0 from the path's
      // start reach 1, 2, 2, so the third step triggers a reroute, which can leave 2, 1 and a
      // deleted slot.
      if (reach > peak) {
        peak = reach;
      } else {
        const auto [first, from] = detour_start(facings, i, floor, position);
        const auto done = reroute_span(facings, first, i, from, position, steps, false, context);
        if (!done) return done;
      }
    }
    if (i > kWindow - 2) break;
    ++i;
  }
  // The stretch since the newest anchor is rerouted when its slots outnumber the distance by two
  // or more. The first size test keeps the unsigned subtraction from wrapping.
  if (anchored() && end > anchor_index + 1 &&
      end - anchor_index - 1 > static_cast<std::size_t>(chebyshev(anchor.x - position.x, anchor.y - position.y))) {
    const auto [first, from] = detour_start(facings, end - 1, anchor_index, position);
    return reroute_span(facings, first, end - 1, from, position, steps, true, context);
  }
  return {};
}

}  // namespace

// With a corrected deck level, only an object already at that height stays on the deck. Otherwise
// the flag decides: at level 2, height 6 stays 6 with kBridgeDeckFlag and drops to 2 without it.
std::int32_t height_after_step(const PathFinishingContext& context, CellXy cell, std::int32_t height) {
  const std::int32_t level = context.level(cell);
  if (const auto deck = context.corrected_deck_level(cell)) return height == *deck ? *deck : level;
  if (height - level == 4) return (context.flags(cell) & kBridgeDeckFlag) != 0 ? level + 4 : level;
  return level;
}

std::expected<void, PathSearchFailure> finish_path(std::int16_t start_x, std::int16_t start_y,
                                                   std::vector<std::uint32_t>& facings,
                                                   std::span<const LayeredPathStep> steps,
                                                   const PathFinishingContext& context) {
  const CellXy start{start_x, start_y};
  // The staircase pass must come first: it would count a deleted facing as a step north, and the
  // window pass is what writes those.
  if (auto done = staircase_pass(start, facings, steps, context); !done) return done;
  // A failure here returns before the erase, so the facings can still hold deleted entries.
  if (auto done = window_pass(start, facings, steps, context); !done) return done;
  std::erase(facings, kDeletedFacing);
  return {};
}

// Tries the largest block around the corner first and gives up one pair after each failure. For 1,
// 1, 1, 3, 3 the first try is four steps east from index 1, giving 1, 2, 2, 2, 2; the second gives
// 1, 1, 2, 2, 3. Returns the index of the first rewritten facing, or n when no block passes, with
// `position` at the cell before that facing.
std::expected<std::size_t, PathSearchFailure> smooth_native_segment(std::span<std::uint32_t> facings,
                                                                    std::span<const LayeredPathStep> steps,
                                                                    std::size_t n, std::size_t k, CellXy& position,
                                                                    const PathFinishingContext& context) {
  if (n == 0 || n + k > facings.size()) util::invariant_failed("a segment lies inside its facings");
  const std::uint32_t run = facings[0];
  const std::uint32_t cross = facings[n];
  if (run == kTubeFacing || cross == kTubeFacing) {
    for (std::size_t i = 0; i < n + k; ++i) position = stepped(position, facings[i]);
    return n + k;
  }
  const std::uint32_t middle = (run + cross) / 2;
  // Facings 1 and 3 have middle 2, but 7 and 1 average to 4, on the opposite side. Neither of them
  // is 5, so facing 0 is taken.
  const std::uint32_t straight = cross == middle + 1 || run == middle + 1 ? middle : 0;
  std::size_t pairs = std::min(n, k);
  for (std::size_t i = 0; i < n - pairs; ++i) position = stepped(position, run);
  const auto coefficient = threat_coefficient(context);
  if (!coefficient) return std::unexpected(coefficient.error());
  const X87Value limit = threshold(kOne, "callers pass the native 1.0 and 0.01 thresholds");
  while (pairs > 0) {
    const std::size_t first = n - pairs;
    CellXy at = position;
    std::int32_t height = height_at(steps, first);
    bool passes = true;
    for (std::size_t i = 0; i < 2 * pairs && passes; ++i) {
      at = stepped(at, straight);
      if (i > 0) height = height_after_step(context, at, height);
      const auto code = context.classify(at, static_cast<std::uint8_t>(straight), height);
      if (!code) return std::unexpected(code.error());
      if (*code != 0 || (context.flags(at) & kMarkedCellFlag) != 0) {
        passes = false;
        break;
      }
      const auto hot = threatened(context, at, *coefficient, limit);
      if (!hot) return std::unexpected(hot.error());
      passes = !*hot;
    }
    if (passes) {
      std::fill_n(facings.begin() + static_cast<std::ptrdiff_t>(first), 2 * pairs, straight);
      return first;
    }
    position = stepped(position, run);
    --pairs;
  }
  return n;
}

// Tries the diagonal leg first, then the straight leg first. When neither order passes, the call
// still succeeds and the facings are unchanged. An offset of (3, -1) becomes 1, 2, 2 or 2, 2, 1,
// and leftover slots are marked deleted. A zero offset passes without testing a cell, so the whole
// span is deleted.
std::expected<void, PathSearchFailure> reroute_straight(std::span<std::uint32_t> facings, CellXy start, std::int32_t dx,
                                                        std::int32_t dy, std::int32_t start_height, bool lenient,
                                                        const PathFinishingContext& context) {
  const auto coefficient = threat_coefficient(context);
  if (!coefficient) return std::unexpected(coefficient.error());
  const bool check_threat = X87Chop53::compare(*coefficient, threshold(kThreatFloor, "native1e-5 threshold")) ==
                            std::strong_ordering::greater;
  const X87Value limit = threshold(kHundredth, "callers pass the native 1.0 and 0.01 thresholds");
  const auto longer = static_cast<std::size_t>(std::max(std::abs(dx), std::abs(dy)));
  const auto shorter = static_cast<std::size_t>(std::min(std::abs(dx), std::abs(dy)));
  if (longer > facings.size()) util::invariant_failed("a reroute's span covers its displacement");
  const std::uint32_t diagonal_facing = dx < 0 ? (dy < 0 ? 7 : 5) : (dy < 0 ? 1 : 3);
  // The two comparisons split the plane along its diagonals: (3, -1) gives east, (1, -3) north,
  // (-3, 1) west and (1, 3) south.
  const std::uint32_t straight_facing = dx > dy ? (dx + dy > 0 ? 2 : 0) : (dx + dy <= 0 ? 6 : 4);
  struct Leg {
    std::uint32_t facing;
    std::size_t length;
  };
  const std::array<std::array<Leg, 2>, 2> routes = {
      {{{{diagonal_facing, shorter}, {straight_facing, longer - shorter}}},
       {{{straight_facing, longer - shorter}, {diagonal_facing, shorter}}}}};
  for (const auto& route : routes) {
    CellXy at = start;
    std::int32_t height = start_height;
    std::size_t threats = 0;
    bool passes = true;
    for (const Leg& leg : route) {
      for (std::size_t i = 0; i < leg.length && passes; ++i) {
        at = stepped(at, leg.facing);
        if (check_threat) {
          const auto hot = threatened(context, at, *coefficient, limit);
          if (!hot) return std::unexpected(hot.error());
          if (*hot) ++threats;
        }
        const auto code = context.classify(at, static_cast<std::uint8_t>(leg.facing), height);
        if (!code) return std::unexpected(code.error());
        // Strict calls reject a route at its first threatened cell, lenient ones at the fourth.
        passes = *code == 0 && (context.flags(at) & kMarkedCellFlag) == 0 && threats <= 3 && (threats == 0 || lenient);
        // Updated after the classify call, so each cell is classified at the height held before
        // stepping into it.
        height = height_after_step(context, at, height);
      }
    }
    if (!passes) continue;
    std::size_t at_index = 0;
    for (const Leg& leg : route) {
      for (std::size_t i = 0; i < leg.length; ++i) facings[at_index++] = leg.facing;
    }
    while (at_index < facings.size()) facings[at_index++] = kDeletedFacing;
    return {};
  }
  return {};
}

}  // namespace sim::pathfinding::path_smooth
