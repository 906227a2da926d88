#pragma once

// The A* search loop of sim::pathfinding::core, over the entry's type. An
// entry of a final type whose definitions the including file sees gets
// direct calls the compiler can inline; SearchFootEntry itself gets virtual
// calls. Only the files that instantiate a search include this.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "map/resolved_terrain/allocated_order.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/open_cell_heap.h"
#include "util/log.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::pathfinding::core::search_loop {

using util::native_x87::X87Chop53;
using Kind = PathSearchFailure::Kind;
using Table = search_table::SearchTable<PathDescriptor>;
using map::resolved_terrain::allocated_order::InteriorCells;
using Result = std::expected<std::vector<LayeredPathStep>, PathSearchFailure>;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::pathfinding::core";
inline constexpr std::array<std::int32_t, 8> kDx = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr std::array<std::int32_t, 8> kDy = {-1, -1, 0, 1, 1, 1, 0, -1};
inline constexpr std::uint8_t kFirstBlockedCode = 7;
inline constexpr std::int32_t kDeckRise = 4;  // levels from ground to a high deck
inline constexpr std::uint64_t kStopPollInterval = 1024;

// Direction bits of the three present bits (west to east) of the row above,
// the current row and the row below a cell.
inline constexpr std::array<std::uint8_t, 8> kRowAboveDirections = {0x00, 0x80, 0x01, 0x81, 0x02, 0x82, 0x03, 0x83};
inline constexpr std::array<std::uint8_t, 8> kRowDirections = {0x00, 0x40, 0x00, 0x40, 0x04, 0x44, 0x04, 0x44};
inline constexpr std::array<std::uint8_t, 8> kRowBelowDirections = {0x00, 0x20, 0x10, 0x30, 0x08, 0x28, 0x18, 0x38};
// The direction bit of the offset (dx + 1) + 3 * (dy + 1); none for (0, 0).
inline constexpr std::array<std::uint8_t, 9> kOffsetDirection = {0x80, 0x01, 0x02, 0x40, 0x00, 0x04, 0x20, 0x10, 0x08};

// index / divisor as a multiply and shift, exact for an index below 2^20
// and a divisor below 2^16.
inline constexpr unsigned kQuotientShift = 36;
inline constexpr std::uint64_t quotient_magic(std::uint32_t divisor) {
  return divisor == 0 ? 0 : (std::uint64_t{1} << kQuotientShift) / divisor + 1;
}

// This thread's open list, beside its workspace and borrowed with it.
StagedLookaheadHeap<std::uint32_t>& thread_open_cells();
// Adds to this thread's count of expansions.
void count_search_steps(std::uint64_t steps);
// The interior cells of a terrain, one bit per cell for the cells below
// width x height, and the same bits without the cells on the grid's edge.
struct InteriorWords {
  const std::uint64_t* interior = nullptr;
  const std::uint64_t* inner = nullptr;
};
// Rebuilt only when the source or size changes.
InteriorWords interior_words(const std::shared_ptr<const InteriorCells>& cells, std::uint32_t width,
                             std::uint32_t height);

inline PathSearchFailure no_path() { return PathSearchFailure::of(Kind::NoPath); }

struct Resolved {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint32_t index = 0;
};
// The table root of the squared distance, with the table passed in.
[[gnu::always_inline]] inline float table_heuristic(const std::uint32_t* table, std::int32_t x1, std::int32_t y1,
                                                    std::int32_t x2, std::int32_t y2) {
  const auto dx = static_cast<std::uint32_t>(x1 - x2);
  const auto dy = static_cast<std::uint32_t>(y1 - y2);
  std::uint32_t s = dx * dx + dy * dy;  // wrapping signed 32-bit
  if (static_cast<std::int32_t>(s) < 0) s = 0u - s;
  // Below 2^24 the single holds s exactly, so the hardware conversion agrees.
  const std::uint32_t bits = s < (1u << 24) ? std::bit_cast<std::uint32_t>(static_cast<float>(s))
                                            : X87Chop53::store_positive_u32_as_f32_bits(s);
  if (bits == 0) return 0.0F;
  const std::uint32_t e = ((bits >> 23) & 0xFF) - 127;  // s >= 1, so e >= 0
  const std::uint32_t index = ((bits & 0x7FFC00) | ((e & 1) << 23)) >> 10;
  return std::bit_cast<float>(table[index] + ((e >> 1) << 23) + 0x3F800000);
}

// util::native_x87::chop_sum_f32. A positive double sum in the normal
// single range truncates to a single by dropping its low 29 fraction bits
// and rebasing the exponent, a shift and a subtraction of its bits; any
// other sum takes the step back from the nearest single, as a subtraction:
// whether the nearest overshoots is a coin toss, which a branch mispredicts.
inline constexpr std::uint64_t kSingleNormalLow = std::uint64_t{1023 - 126} << 52;
inline constexpr std::uint64_t kSingleNormalEnd = std::uint64_t{1023 + 128} << 52;
inline constexpr std::uint64_t kExponentRebase = std::uint64_t{1023 - 127} << 23;

[[gnu::always_inline]] inline float chop_sum(float a, float b) {
  const double sum = static_cast<double>(a) + static_cast<double>(b);
  const auto bits = std::bit_cast<std::uint64_t>(sum);
  if (bits - kSingleNormalLow < kSingleNormalEnd - kSingleNormalLow) [[likely]] {
    return std::bit_cast<float>(static_cast<std::uint32_t>((bits >> 29) - kExponentRebase));
  }
  const float nearest = static_cast<float>(sum);
  const std::uint32_t overshoot = static_cast<double>(nearest) > sum ? 1 : 0;
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(nearest) - overshoot);
}

// The neighbour step costs: the tie-break sum of every base a step can
// have, by code, code-2 factor (1, 4, 1000), marked cell and direction.
// The bases are small integers, so their products are exact.
using StepCostTable = std::array<std::array<std::array<std::array<float, 8>, 2>, 3>, 7>;
extern const StepCostTable kStepCosts;

template <class Entry>
class Search {
 public:
  Search(const PathGrid& grid, const SearchRoute& route, const Entry& entry)
      : grid_(grid),
        route_(route),
        entry_(entry),
        width_(grid.width()),
        height_(grid.height()),
        levels_(grid.levels().data()),
        bridge_words_(grid.bridge_words().data()),
        has_bridges_(grid.bridge_count() != 0) {}

  std::optional<Resolved> resolve(std::int16_t x, std::int16_t y) const {
    std::int32_t cx = x;
    std::int32_t cy = y;
    if (route_.terrain != nullptr) {
      const auto index = route_.terrain->native_fixed_cell_index(x, y);
      if (!index) return std::nullopt;
      const auto coord = route_.terrain->native_cell_coord(
          map::cell_grid::NativeCellIdentity::real(static_cast<std::uint64_t>(*index)));
      cx = coord.first;
      cy = coord.second;
    }
    if (cx < 0 || cy < 0 || cx >= grid_.width() || cy >= grid_.height()) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(cy) * grid_.width() + static_cast<std::size_t>(cx);
    if (index >= grid_.cell_count()) return std::nullopt;
    return Resolved{static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy), static_cast<std::uint32_t>(index)};
  }

  std::optional<std::int32_t> deck(std::uint16_t x, std::uint16_t y) const {
    if (route_.terrain == nullptr) return std::nullopt;
    const auto d =
        route_.terrain->corrected_high_bridge_deck_level(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    return d ? std::optional<std::int32_t>(*d) : std::nullopt;
  }

  std::int32_t level(std::uint32_t index) const { return grid_.level(index); }

  Result run(std::int16_t start_x, std::int16_t start_y, std::uint8_t start_flag, std::int16_t goal_x,
             std::int16_t goal_y) {
    if (grid_.cell_count() >= kBridgeLayerBit) return std::unexpected(no_path());
    const auto start = resolve(start_x, start_y);
    if (!start) return std::unexpected(no_path());
    const auto goal = resolve(goal_x, goal_y);
    if (!goal) return std::unexpected(no_path());
    start_ = *start;
    goal_ = *goal;
    goal_x_ = goal_x;
    goal_y_ = goal_y;
    const bool start_bridge = grid_.at(start_.index).is_bridge;
    std::optional<std::int32_t> start_deck;
    if (route_.terrain != nullptr && start_bridge) start_deck = deck(start_.x, start_.y);
    const bool goal_bridge = grid_.at(goal_.index).is_bridge;
    const auto goal_deck = route_.terrain != nullptr && goal_bridge ? deck(goal_.x, goal_.y) : std::nullopt;
    const std::int32_t start_level = level(start_.index);
    std::int32_t start_height = start_flag == 1 ? start_deck.value_or(start_level + kDeckRise) : start_level;
    goal_height_ = goal_bridge ? goal_deck.value_or(level(goal_.index) + kDeckRise) : level(goal_.index);

    pose_ = entry_.train_pose();
    bool train_on_deck = false;
    if (start_bridge && pose_ && std::abs(pose_->z - start_height) > 2) {
      start_height = start_deck.has_value() ? *start_deck : start_height + kDeckRise;
      train_on_deck = true;
    }
    if (route_.corridor != nullptr && route_.corridor->progress != nullptr) {
      *route_.corridor->progress =
          RouteProgress{0, static_cast<std::uint16_t>(start_x), static_cast<std::uint16_t>(start_y)};
    }
    if (start_x == goal_x && start_y == goal_y && start_height == goal_height_) return std::unexpected(no_path());
    const auto prepared = entry_.prepare_search_markers();
    if (!prepared) return std::unexpected(prepared.error());
    markers_ = prepared->markers;
    marker_mode_ = prepared->mode;
    if (markers_ == nullptr) {
      markers_ = route_.default_markers;
      marker_mode_ = route_.default_marker_mode;
    }
    if (markers_ != nullptr && markers_->cells.empty()) markers_ = nullptr;
    const bool start_layer = start_deck ? (start_flag == 1 || train_on_deck) : start_height > start_level;

    std::uint64_t steps = 0;
    auto result = with_pathfind_workspace(
        [&](PathfindWorkspace& workspace) { return search(workspace, start_height, start_layer, steps); });
    count_search_steps(steps);
    return result;
  }

 private:
  // What a candidate's evaluation leaves the search to do.
  enum class Outcome : std::uint8_t { GoOn, Finish, Fail };

  Table& table(PathfindWorkspace& w, bool layer) const { return layer ? w.bridge : w.ground; }

  static bool is_interior(const std::uint64_t* interior, std::uint32_t index) {
    return interior != nullptr && ((interior[index / 64] >> (index % 64)) & 1) != 0;
  }

  // The index lies below the cell count.
  bool is_bridge_cell(std::uint32_t index) const {
    return has_bridges_ && ((bridge_words_[index / 64] >> (index % 64)) & 1) != 0;
  }

  Result finish(PathfindWorkspace& w, const AStarNode& end, std::uint64_t steps) const {
    if (steps == 0 || steps == kRefusedExpansionCount) return std::unexpected(no_path());
    const std::uint32_t end_index = std::uint32_t{end.y} * width_ + end.x;
    return reconstruct_path_dual(w.ground, w.bridge, start_.index, start_layer_, end_index, end.layer, width_);
  }

  Result search(PathfindWorkspace& w, std::int32_t start_height, bool start_layer, std::uint64_t& steps) {
    const std::size_t count = grid_.cell_count();
    w.ground.begin(count, PathDescriptor{});
    w.bridge.begin(count, PathDescriptor{});
    open_cells_ = &thread_open_cells();
    open_cells_->clear();
    start_layer_ = start_layer;
    table(w, start_layer).set(start_.index, {kNoParent, 0.0F, static_cast<std::int16_t>(start_height)});
    if (pose_) {
      for (std::int32_t i = 0; i < 8; ++i) {
        const std::int32_t gap = std::abs(i - std::int32_t{pose_->facing});
        if (gap < 3 || gap > 5) continue;
        const std::int32_t nx = std::int32_t{start_.x} + kDx[i];
        const std::int32_t ny = std::int32_t{start_.y} + kDy[i];
        if (nx < 0 || ny < 0 || nx >= grid_.width() || ny >= grid_.height()) continue;
        const auto n = static_cast<std::uint32_t>(ny * width_ + nx);
        table(w, start_height > level(n) + 1).set(n, PathDescriptor{kNoParent, 0.0F, 0});
      }
    }
    passive_ = entry_.is_passive_unit();
    table_costs_ = !pose_ && markers_ == nullptr;
    InteriorWords words;
    if (route_.terrain != nullptr && route_.terrain->width == width_ && route_.terrain->height == height_) {
      if (const auto cells = route_.terrain->interior_cells()) words = interior_words(cells, width_, height_);
    }
    const std::uint64_t* const interior = words.interior;
    const bool has_tubes = route_.terrain != nullptr && !route_.terrain->tube_facts.empty();
    // The interior cells off the grid's edge when the plain case can hold.
    const std::uint64_t* const plain_cells =
        !has_bridges_ && route_.corridor == nullptr && table_costs_ ? words.inner : nullptr;
    sqrt_table_ = util::native_x87::sqrt_approx_table().data();
    const std::uint64_t row_magic = quotient_magic(width_);
    const std::uint32_t w_ = width_;
    // cx - 1 < width - 2 holds for 0 < cx < width - 1, and for no cx when
    // the width is below 3.
    const std::uint32_t inner_width = width_ < 3 ? 0 : width_ - 2;
    const std::uint32_t inner_height = height_ < 3 ? 0 : height_ - 2;
    const std::array<std::uint32_t, 8> offsets = {0u - w_, 1u - w_, 1u, 1u + w_, w_, w_ - 1u, 0u - 1u, 0u - 1u - w_};

    AStarNode current{0.0F, 0.0F, start_.x, start_.y, static_cast<std::int16_t>(start_height), start_layer};
    // The current node's cell index, carried from the pop rather than
    // recomputed from its coordinates.
    std::uint32_t current_index = start_.index;
    for (;;) {
      if (steps > kExpansionLimit - 1) {
        util::log::warn(kLogTarget, "A* search exhausted {} nodes without finding path from ({},{}) to ({},{})",
                        kExpansionLimit, start_.x, start_.y, goal_.x, goal_.y);
        return std::unexpected(no_path());
      }
      const std::uint32_t cx = current.x;
      const std::uint32_t cy = current.y;
      const std::uint32_t here = current_index;
      if (here == goal_.index && current.height == goal_height_) return finish(w, current, steps);
      open_cells_->clear_staged();
      if (plain_cells != nullptr && ((plain_cells[here / 64] >> (here % 64)) & 1) != 0) {
        // Every neighbour is a ground cell of the grid and the plain case
        // holds: a candidate other than the goal needs only the entry's
        // code, its step cost and its descriptor. Candidates first (an
        // evaluation writes only its own cell), then their evaluation in
        // direction order.
        std::uint32_t candidates = open_directions(w, here, w_, cx, cy);
        const std::uint32_t goal_index = goal_.index;
        const std::uint32_t parent = here | (current.layer ? kBridgeLayerBit : 0);
        while (candidates != 0) {
          const auto d = static_cast<std::uint32_t>(std::countr_zero(candidates));
          candidates &= candidates - 1;
          const std::uint32_t n = here + offsets[d];
          const auto x = static_cast<std::uint16_t>(cx + kDx[d]);
          const auto y = static_cast<std::uint16_t>(cy + kDy[d]);
          if (n == goal_index) {
            const Outcome outcome = evaluate_goal(w, current, here, x, y, static_cast<std::uint8_t>(d));
            if (outcome != Outcome::GoOn) return ending(w, outcome, current, steps);
            continue;
          }
          const SearchStep step{x, y, static_cast<std::uint8_t>(d), current.height, current.x, current.y, false};
          const auto code = entry_.classify_interior_step(here, n, step);
          if (!code) {
            failure_ = code.error();
            return ending(w, Outcome::Fail, current, steps);
          }
          if (*code >= kFirstBlockedCode) continue;
          float cost = 0.0F;
          if (*code != 2) {
            cost = kStepCosts[*code][0][0][d];
          } else {
            const auto costed = step_cost(*code, static_cast<std::uint8_t>(d), current, x, y, false);
            if (!costed) {
              failure_ = costed.error();
              return ending(w, Outcome::Fail, current, steps);
            }
            cost = *costed;
          }
          const float g = chop_sum(cost, current.cost);
          const float f = chop_sum(table_heuristic(sqrt_table_, x, y, goal_x_, goal_y_), g);
          w.ground.put(n, PathDescriptor{parent, g, static_cast<std::int16_t>(levels_[n])});
          open_cells_->offer(f, n);
        }
      } else {
        const bool all_inside = cx - 1 < inner_width && cy - 1 < inner_height;
        const Outcome outcome = expand(w, current, here, is_interior(interior, here), all_inside, offsets);
        if (outcome != Outcome::GoOn) return ending(w, outcome, current, steps);
      }
      if (has_tubes) {
        const Outcome outcome = expand_tube(w, current, here, is_interior(interior, here));
        if (outcome != Outcome::GoOn) return ending(w, outcome, current, steps);
      }
      ++steps;
      if (steps % kStopPollInterval == 0 && !entry_.keeps_searching()) {
        return std::unexpected(PathSearchFailure::of(Kind::Stopped));
      }
      float priority = 0.0F;
      std::uint32_t next = 0;
      if (!open_cells_->pop(priority, next)) return std::unexpected(no_path());
      const bool layer = (next & kBridgeLayerBit) != 0;
      const std::uint32_t index = next & ~kBridgeLayerBit;
      const PathDescriptor& recorded = table(w, layer).value(index);
      const auto row = static_cast<std::uint32_t>((std::uint64_t{index} * row_magic) >> kQuotientShift);
      current = AStarNode{priority,
                          recorded.cost,
                          static_cast<std::uint16_t>(index - row * width_),
                          static_cast<std::uint16_t>(row),
                          recorded.height,
                          layer};
      current_index = index;
    }
  }

  Result ending(PathfindWorkspace& w, Outcome outcome, const AStarNode& current, std::uint64_t steps) {
    if (outcome == Outcome::Finish) return finish(w, current, steps);
    return std::unexpected(std::move(failure_));
  }

  // The directions of a cell whose neighbours are all ground cells of the
  // grid that no blocker holds, and the goal's direction when it is a
  // neighbour.
  [[gnu::always_inline]] std::uint32_t open_directions(const PathfindWorkspace& w, std::uint32_t here,
                                                       std::uint32_t width, std::uint32_t cx, std::uint32_t cy) const {
    const std::uint32_t held = kRowAboveDirections[w.ground.holds_three(here - width - 1)] |
                               kRowDirections[w.ground.holds_three(here - 1)] |
                               kRowBelowDirections[w.ground.holds_three(here + width - 1)];
    std::uint32_t candidates = ~held & 0xFFu;
    const std::uint32_t goal_dx = std::uint32_t{goal_.x} + 1 - cx;
    const std::uint32_t goal_dy = std::uint32_t{goal_.y} + 1 - cy;
    if (goal_dx < 3 && goal_dy < 3) candidates |= kOffsetDirection[goal_dx + 3 * goal_dy];
    return candidates;
  }

  // The expansion of a cell outside the plain case, in direction order;
  // apart from the search loop, which keeps only the plain case's values.
  [[gnu::noinline]] Outcome expand(PathfindWorkspace& w, const AStarNode& current, std::uint32_t here,
                                   bool here_interior, bool all_inside, const std::array<std::uint32_t, 8>& offsets) {
    const std::uint32_t cx = current.x;
    const std::uint32_t cy = current.y;
    SearchStep step{0, 0, 0, current.height, current.x, current.y, false};
    if (all_inside && !has_bridges_) {
      // Every neighbour is a ground cell of the grid.
      std::uint32_t candidates = open_directions(w, here, width_, cx, cy);
      while (candidates != 0) {
        const auto d = static_cast<std::uint32_t>(std::countr_zero(candidates));
        candidates &= candidates - 1;
        const std::uint32_t n = here + offsets[d];
        const Outcome outcome =
            evaluate(w, current, step, here, here_interior, static_cast<std::uint16_t>(cx + kDx[d]),
                     static_cast<std::uint16_t>(cy + kDy[d]), n, false, static_cast<std::uint8_t>(d));
        if (outcome != Outcome::GoOn) return outcome;
      }
      return Outcome::GoOn;
    }
    for (std::uint32_t d = 0; d < 8; ++d) {
      const std::uint32_t nx = cx + static_cast<std::uint32_t>(kDx[d]);  // wraps below 0
      const std::uint32_t ny = cy + static_cast<std::uint32_t>(kDy[d]);
      if (!all_inside && (nx >= width_ || ny >= height_)) continue;
      const std::uint32_t n = ny * width_ + nx;
      bool layer = false;
      if (is_bridge_cell(n)) {
        const auto d_level = deck(static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny));
        layer = d_level ? current.height == *d_level : std::abs(current.height - levels_[n]) >= 2;
      }
      if (n != goal_.index && table(w, layer).holds(n)) continue;
      const Outcome outcome = evaluate(w, current, step, here, here_interior, static_cast<std::uint16_t>(nx),
                                       static_cast<std::uint16_t>(ny), n, layer, static_cast<std::uint8_t>(d));
      if (outcome != Outcome::GoOn) return outcome;
    }
    return Outcome::GoOn;
  }

  // The tube exit of the cell, after its neighbours.
  [[gnu::noinline]] Outcome expand_tube(PathfindWorkspace& w, const AStarNode& current, std::uint32_t here,
                                        bool here_interior) {
    const auto exit = tube_exit(current.x, current.y);
    if (!exit) return Outcome::GoOn;
    SearchStep step{0, 0, 0, current.height, current.x, current.y, false};
    const bool layer = grid_.at(exit->index).is_bridge && std::abs(current.height - level(exit->index)) > 1;
    return evaluate(w, current, step, here, here_interior, exit->x, exit->y, exit->index, layer, 8);
  }

  // The goal as a ground neighbour of an interior cell.
  [[gnu::noinline]] Outcome evaluate_goal(PathfindWorkspace& w, const AStarNode& current, std::uint32_t here,
                                          std::uint16_t x, std::uint16_t y, std::uint8_t d) {
    SearchStep step{0, 0, 0, current.height, current.x, current.y, false};
    return evaluate(w, current, step, here, true, x, y, goal_.index, false, d);
  }

  // The exit of the tube whose entrance is (x, y): the cell's tube number
  // names the tube, whose entry must be the cell.
  std::optional<Resolved> tube_exit(std::uint16_t x, std::uint16_t y) const {
    const auto* cell = route_.terrain->cell(x, y);
    if (cell == nullptr || !cell->tube_index || cell->tube_index->value >= route_.terrain->tube_facts.size()) {
      return std::nullopt;
    }
    const auto& tube = route_.terrain->tube_facts[cell->tube_index->value];
    if (tube.entry != std::pair{x, y}) return std::nullopt;
    return resolve(static_cast<std::int16_t>(tube.exit.first), static_cast<std::int16_t>(tube.exit.second));
  }

  std::int32_t candidate_height(const AStarNode& current, std::uint32_t here, std::uint16_t x, std::uint16_t y,
                                std::uint32_t n) const {
    const std::int32_t ground = levels_[n];
    if (!is_bridge_cell(n)) return ground;
    const auto d = deck(x, y);
    if (is_bridge_cell(here)) {
      const std::int32_t c = deck(current.x, current.y).value_or(levels_[here] + kDeckRise);
      if (d) return current.height == *d && current.height == c ? *d : ground;
      return current.height == c ? ground + kDeckRise : ground;
    }
    if (d) return current.height == *d ? *d : ground;
    const std::int32_t rise = current.height - 2 - ground;
    return rise >= 0 && rise <= 2 ? ground + kDeckRise : ground;
  }

  // Whether the corridor lets a ground-layer candidate in.
  bool corridor_allows(std::uint16_t x, std::uint16_t y) const {
    const ZoneCorridor& corridor = *route_.corridor;
    const std::uint32_t zone = corridor.zone_level != nullptr ? corridor.zone_level->zone_at(x, y) : 0;
    if (corridor.allows_zone(zone)) return true;
    const CellBytes& cells = corridor.corridor_cells;
    const std::size_t i = std::size_t{y} * cells.width + x;
    if (x >= cells.width || y >= cells.height || i >= cells.bytes.size()) return false;
    return cells.bytes[i] != 0;
  }

  // Fails only when the entry's jam answer fails.
  std::expected<float, PathSearchFailure> step_cost(std::uint8_t code, std::uint8_t d, const AStarNode& current,
                                                    std::uint16_t x, std::uint16_t y, bool layer) const {
    if (d == 8) {
      const std::int32_t span = std::max(std::abs(std::int32_t{current.x} - x), std::abs(std::int32_t{current.y} - y));
      return static_cast<float>(span);
    }
    std::size_t factor = 0;
    if (!pose_ && code == 2) {
      if (marker_mode_ == 2) {
        factor = 2;
      } else if (marker_mode_ != 0) {
        factor = 1;
      } else {
        const auto jams = entry_.code2_chain_jams(x, y, layer);
        if (!jams) return std::unexpected(jams.error());
        if (*jams) factor = 1;
      }
    }
    const bool marked = markers_ != nullptr &&
                        std::ranges::binary_search(markers_->cells, std::uint32_t{x} * 65536u + std::uint32_t{y});
    return kStepCosts[pose_ ? 0 : code][factor][marked ? 1 : 0][d];
  }

  // The step holds the current node's height and cell; the candidate's
  // fields are written here.
  [[gnu::always_inline]] Outcome evaluate(PathfindWorkspace& w, const AStarNode& current, SearchStep& step,
                                          std::uint32_t here, bool here_interior, std::uint16_t x, std::uint16_t y,
                                          std::uint32_t n, bool layer, std::uint8_t d) {
    const bool is_goal = n == goal_.index;
    Table& layer_table = table(w, layer);
    const PathDescriptor* recorded = (d == 8 || is_goal) && layer_table.holds(n) ? &layer_table.value(n) : nullptr;
    if (!here_interior && route_.terrain != nullptr &&
        !route_.terrain->native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))) {
      return Outcome::GoOn;
    }
    if (route_.corridor != nullptr && !layer && !corridor_allows(x, y)) return Outcome::GoOn;
    if (recorded != nullptr && !closed_candidate_retried(recorded->cost, current.cost)) return Outcome::GoOn;

    step.x = x;
    step.y = y;
    step.direction = d;
    step.layer = layer;
    const auto code = d < 8 && here_interior ? entry_.classify_interior_step(here, n, step) : entry_.classify(step);
    if (!code) {
      failure_ = code.error();
      return Outcome::Fail;
    }
    if (*code >= kFirstBlockedCode) {
      if (is_goal && !passive_ && std::abs(current.height - goal_height_) <= 1) {
        if (here == start_.index && current.layer == start_layer_) {
          failure_ = no_path();
          return Outcome::Fail;
        }
        return Outcome::Finish;
      }
      return Outcome::GoOn;
    }
    if (recorded != nullptr) return Outcome::GoOn;
    float cost = 0.0F;
    if (d < 8 && table_costs_ && *code != 2) {
      cost = kStepCosts[*code][0][0][d];
    } else {
      const auto costed = step_cost(*code, d, current, x, y, layer);
      if (!costed) {
        failure_ = costed.error();
        return Outcome::Fail;
      }
      cost = *costed;
    }
    const std::int32_t height = has_bridges_ ? candidate_height(current, here, x, y, n) : levels_[n];
    const float g = chop_sum(cost, current.cost);
    const float f = chop_sum(table_heuristic(sqrt_table_, x, y, goal_x_, goal_y_), g);
    const std::uint32_t parent = here | (current.layer ? kBridgeLayerBit : 0);
    layer_table.put(n, PathDescriptor{parent, g, static_cast<std::int16_t>(height)});
    open_cells_->offer(f, n | (layer ? kBridgeLayerBit : 0));

    if (route_.corridor != nullptr && route_.corridor->progress != nullptr) {
      RouteProgress& progress = *route_.corridor->progress;
      const auto& route = route_.corridor->zone_route;
      if (progress.route_index + 1 < route.size()) {
        const std::uint32_t zone =
            route_.corridor->zone_level != nullptr ? route_.corridor->zone_level->zone_at(x, y) : 0;
        if (zone == route[progress.route_index + 1]) progress = RouteProgress{progress.route_index + 1, x, y};
      }
    }
    return Outcome::GoOn;
  }

  const PathGrid& grid_;
  const SearchRoute route_;  // held by value, so the loop reads its fields from the search itself
  const Entry& entry_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  const std::int8_t* levels_ = nullptr;
  const std::uint64_t* bridge_words_ = nullptr;
  bool has_bridges_ = false;
  const std::uint32_t* sqrt_table_ = nullptr;
  StagedLookaheadHeap<std::uint32_t>* open_cells_ = nullptr;
  Resolved start_;
  Resolved goal_;
  std::int16_t goal_x_ = 0;
  std::int16_t goal_y_ = 0;
  std::int32_t goal_height_ = 0;
  bool start_layer_ = false;
  std::optional<TrainPose> pose_;
  const BridgeMarkerSearch* markers_ = nullptr;
  std::uint8_t marker_mode_ = 0;
  bool passive_ = false;
  bool table_costs_ = false;  // no train pose and no markers: plain steps cost from the table alone
  PathSearchFailure failure_;
};

template <class Entry>
Result run_search(const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer,
                  std::int16_t goal_x, std::int16_t goal_y, const SearchRoute& route, const Entry& entry) {
  Search<Entry> search(grid, route, entry);
  return search.run(start_x, start_y, start_layer, goal_x, goal_y);
}

}  // namespace sim::pathfinding::core::search_loop
