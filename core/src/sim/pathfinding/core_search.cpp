// The A* search of sim::pathfinding::core.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <memory>

#include "sim/pathfinding/core.h"
#include "util/log.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::pathfinding::core {

namespace {

using util::native_x87::X87Chop53;
using Kind = PathSearchFailure::Kind;
using Table = search_table::SearchTable<PathDescriptor>;

constexpr std::string_view kLogTarget = "tilmark_core::sim::pathfinding::core";
constexpr std::array<std::int32_t, 8> kDx = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::array<std::int32_t, 8> kDy = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr std::array<std::uint32_t, 8> kTieBreakBits = {0x3A83126F, 0x3BA3D70A, 0x3B03126F, 0x3BC49BA6,
                                                        0x3B449BA6, 0x3BE56042, 0x3B83126F, 0x3C03126F};
constexpr std::array<float, 7> kCodeCost = {1.0F, 1000.0F, 1.0F, 1.0F, 60.0F, 20.0F, 8.0F};
constexpr std::uint8_t kFirstBlockedCode = 7;
constexpr std::uint64_t kRetryMarginBits = 0x3FF024DD2F1A9FBE;  // 1.009
constexpr std::int32_t kDeckRise = 4;                           // levels from ground to a high deck
constexpr std::uint64_t kStopPollInterval = 1024;

thread_local std::unique_ptr<PathfindWorkspace> t_workspace;
thread_local bool t_borrowed = false;
thread_local std::uint64_t t_search_steps = 0;

PathSearchFailure no_path() { return PathSearchFailure::of(Kind::NoPath); }

struct Resolved {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint32_t index = 0;
};

}  // namespace

namespace detail {

PathfindWorkspace& borrow_workspace() {
  if (t_borrowed) util::invariant_failed("PATHFIND_WORKSPACE re-entered — A* is not allowed to call A* recursively");
  if (t_workspace == nullptr) t_workspace = std::make_unique<PathfindWorkspace>();  // kept for the thread's lifetime
  t_borrowed = true;
  return *t_workspace;
}

void release_workspace() { t_borrowed = false; }

}  // namespace detail

std::uint64_t search_steps() { return t_search_steps; }

void OpenList::push(const AStarNode& node) {
  if (heap_.size() + 1 >= limit_) return;
  heap_.push_back(node);
  std::size_t at = heap_.size() - 1;
  while (at > 0) {
    const std::size_t parent = (at - 1) / 2;
    if (!(heap_[at].priority < heap_[parent].priority)) break;
    std::swap(heap_[at], heap_[parent]);
    at = parent;
  }
}

void OpenList::sift_down(std::size_t at) {
  for (;;) {
    const std::size_t left = 2 * at + 1;
    if (left >= heap_.size()) return;
    std::size_t child = left;
    const std::size_t right = left + 1;
    if (right < heap_.size() && heap_[right].priority < heap_[left].priority) child = right;
    if (!(heap_[at].priority > heap_[child].priority)) return;
    std::swap(heap_[at], heap_[child]);
    at = child;
  }
}

void OpenList::offer_child(const AStarNode& node) {
  if (!staged_) {
    staged_ = node;
  } else if (node.priority < staged_->priority) {
    const AStarNode previous = *staged_;
    staged_ = node;
    push(previous);
  } else {
    push(node);
  }
}

std::optional<AStarNode> OpenList::next_node() {
  if (!staged_) {
    if (heap_.empty()) return std::nullopt;
    const AStarNode root = heap_.front();
    heap_.front() = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) sift_down(0);
    return root;
  }
  const AStarNode staged = *staged_;
  staged_.reset();
  if (heap_.empty() || staged.priority < heap_.front().priority) return staged;
  const AStarNode root = heap_.front();
  heap_.front() = staged;
  sift_down(0);
  return root;
}

float heuristic(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const auto dx = static_cast<std::uint32_t>(std::int32_t{x1} - std::int32_t{x2});
  const auto dy = static_cast<std::uint32_t>(std::int32_t{y1} - std::int32_t{y2});
  std::uint32_t s = dx * dx + dy * dy;  // wrapping signed 32-bit
  if (static_cast<std::int32_t>(s) < 0) s = 0u - s;
  const std::uint32_t bits = X87Chop53::store_positive_u32_as_f32_bits(s);
  if (bits == 0) return 0.0F;
  const std::uint32_t e = ((bits >> 23) & 0xFF) - 127;  // s >= 1, so e >= 0
  const std::uint32_t index = ((bits & 0x7FFC00) | ((e & 1) << 23)) >> 10;
  const std::uint32_t result = util::native_x87::sqrt_approx_table()[index] + ((e >> 1) << 23) + 0x3F800000;
  return std::bit_cast<float>(result);
}

bool closed_candidate_retried(float old_cost, float current_cost) {
  const auto margin = X87Chop53::load_f64(kRetryMarginBits);
  const auto current = X87Chop53::load_f32(std::bit_cast<std::uint32_t>(current_cost));
  const auto old = X87Chop53::load_f32(std::bit_cast<std::uint32_t>(old_cost));
  if (!margin) util::invariant_failed("finite margin");
  if (!current || !old) util::invariant_failed("finite g");
  return X87Chop53::compare(*old, X87Chop53::add(*current, *margin)) != std::strong_ordering::less;
}

std::vector<LayeredPathStep> reconstruct_path_dual(const Table& ground, const Table& bridge, std::uint32_t start_index,
                                                   bool start_layer, std::uint32_t end_index, bool end_layer,
                                                   std::uint16_t width) {
  std::vector<LayeredPathStep> path;
  std::uint32_t index = end_index;
  bool layer = end_layer;
  for (;;) {
    const PathDescriptor* d = (layer ? bridge : ground).get(index);
    if (d == nullptr || width == 0)
      util::invariant_failed("path reconstruction reached a cell this search never closed");
    path.push_back(
        {static_cast<std::uint16_t>(index % width), static_cast<std::uint16_t>(index / width), d->height, layer});
    if (index == start_index && layer == start_layer) break;
    if (d->parent == kNoParent) util::invariant_failed("path reconstruction reached a cell this search never closed");
    layer = (d->parent & kBridgeLayerBit) != 0;
    index = d->parent & ~kBridgeLayerBit;
  }
  std::ranges::reverse(path);
  return path;
}

namespace {

class Search {
 public:
  Search(const PathGrid& grid, const SearchRoute& route) : grid_(grid), route_(route), entry_(*route.entry) {}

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

  std::expected<std::vector<LayeredPathStep>, PathSearchFailure> run(std::int16_t start_x, std::int16_t start_y,
                                                                     std::uint8_t start_flag, std::int16_t goal_x,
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
    const bool start_layer = start_deck ? (start_flag == 1 || train_on_deck) : start_height > start_level;

    std::uint64_t steps = 0;
    auto result = with_pathfind_workspace(
        [&](PathfindWorkspace& workspace) { return search(workspace, start_height, start_layer, steps); });
    t_search_steps += steps;
    return result;
  }

 private:
  Table& table(PathfindWorkspace& w, bool layer) const { return layer ? w.bridge : w.ground; }

  bool is_bridge_cell(std::uint32_t index) const { return grid_.bridge_count() != 0 && grid_.is_bridge_cell(index); }

  std::expected<std::vector<LayeredPathStep>, PathSearchFailure> finish(PathfindWorkspace& w, const AStarNode& end,
                                                                        std::uint64_t steps) const {
    if (steps == 0 || steps == kRefusedExpansionCount) return std::unexpected(no_path());
    const std::uint32_t end_index = std::uint32_t{end.y} * grid_.width() + end.x;
    return reconstruct_path_dual(w.ground, w.bridge, start_.index, start_layer_, end_index, end.layer, grid_.width());
  }

  std::expected<std::vector<LayeredPathStep>, PathSearchFailure> search(PathfindWorkspace& w, std::int32_t start_height,
                                                                        bool start_layer, std::uint64_t& steps) {
    const std::size_t count = grid_.cell_count();
    w.ground.begin(count, PathDescriptor{});
    w.bridge.begin(count, PathDescriptor{});
    w.open.clear();
    start_layer_ = start_layer;
    table(w, start_layer).set(start_.index, {kNoParent, 0.0F, static_cast<std::int16_t>(start_height)});
    if (pose_) {
      for (std::int32_t i = 0; i < 8; ++i) {
        const std::int32_t gap = std::abs(i - std::int32_t{pose_->facing});
        if (gap < 3 || gap > 5) continue;
        const std::int32_t nx = std::int32_t{start_.x} + kDx[i];
        const std::int32_t ny = std::int32_t{start_.y} + kDy[i];
        if (nx < 0 || ny < 0 || nx >= grid_.width() || ny >= grid_.height()) continue;
        const auto n = static_cast<std::uint32_t>(ny * grid_.width() + nx);
        table(w, start_height > level(n) + 1).set(n, PathDescriptor{kNoParent, 0.0F, 0});
      }
    }
    passive_ = entry_.is_passive_unit();
    interior_ = nullptr;
    if (route_.terrain != nullptr && route_.terrain->width == grid_.width() &&
        route_.terrain->height == grid_.height()) {
      interior_ = route_.terrain->interior_cells();
    }
    const bool has_tubes = route_.terrain != nullptr && !route_.terrain->tube_facts.empty();

    AStarNode current{0.0F, 0.0F, start_.x, start_.y, static_cast<std::int16_t>(start_height), start_layer};
    for (;;) {
      if (steps > kExpansionLimit - 1) {
        util::log::warn(kLogTarget, "A* search exhausted {} nodes without finding path from ({},{}) to ({},{})",
                        kExpansionLimit, start_.x, start_.y, goal_.x, goal_.y);
        return std::unexpected(no_path());
      }
      const std::uint32_t here = std::uint32_t{current.y} * grid_.width() + current.x;
      if (here == goal_.index && current.height == goal_height_) return finish(w, current, steps);
      w.open.clear_staged();
      const bool here_interior = interior_ != nullptr && interior_->contains(current.x, current.y);

      for (std::uint8_t d = 0; d < 8; ++d) {
        const std::int32_t nx = std::int32_t{current.x} + kDx[d];
        const std::int32_t ny = std::int32_t{current.y} + kDy[d];
        if (nx < 0 || ny < 0 || nx >= grid_.width() || ny >= grid_.height()) continue;
        const auto n = static_cast<std::uint32_t>(ny * grid_.width() + nx);
        bool layer = false;
        if (is_bridge_cell(n)) {
          const auto d_level = deck(static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny));
          layer = d_level ? current.height == *d_level : std::abs(current.height - level(n)) >= 2;
        }
        if (n != goal_.index && table(w, layer).present(n)) continue;
        auto ended = evaluate(w, current, here, here_interior, static_cast<std::uint16_t>(nx),
                              static_cast<std::uint16_t>(ny), layer, d, steps);
        if (ended) return std::move(*ended);
      }
      if (has_tubes) {
        if (const auto exit = tube_exit(current.x, current.y)) {
          const bool layer = grid_.at(exit->index).is_bridge && std::abs(current.height - level(exit->index)) > 1;
          auto ended = evaluate(w, current, here, here_interior, exit->x, exit->y, layer, 8, steps);
          if (ended) return std::move(*ended);
        }
      }
      ++steps;
      if (steps % kStopPollInterval == 0 && !entry_.keeps_searching()) {
        return std::unexpected(PathSearchFailure::of(Kind::Stopped));
      }
      const auto next = w.open.next_node();
      if (!next) return std::unexpected(no_path());
      current = *next;
    }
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
    const std::int32_t ground = level(n);
    if (!is_bridge_cell(n)) return ground;
    const auto d = deck(x, y);
    if (is_bridge_cell(here)) {
      const std::int32_t c = deck(current.x, current.y).value_or(level(here) + kDeckRise);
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

  std::expected<float, PathSearchFailure> step_cost(std::uint8_t code, std::uint8_t d, const AStarNode& current,
                                                    std::uint16_t x, std::uint16_t y, bool layer) const {
    if (d == 8) {
      const std::int32_t span = std::max(std::abs(std::int32_t{current.x} - x), std::abs(std::int32_t{current.y} - y));
      return static_cast<float>(span);
    }
    float base = pose_ ? 1.0F : kCodeCost[code];
    if (!pose_ && code == 2) {
      if (marker_mode_ == 2) {
        base *= 1000.0F;
      } else if (marker_mode_ != 0) {
        base *= 4.0F;
      } else {
        const auto jams = entry_.code2_chain_jams(x, y, layer);
        if (!jams) return std::unexpected(jams.error());
        if (*jams) base *= 4.0F;
      }
    }
    if (markers_ != nullptr &&
        std::ranges::binary_search(markers_->cells, std::uint32_t{x} * 65536u + std::uint32_t{y})) {
      base *= 4.0F;
    }
    return util::native_x87::chop_sum_f32(base, std::bit_cast<float>(kTieBreakBits[d]));
  }

  // Nothing to go on with, or the search's end.
  std::optional<std::expected<std::vector<LayeredPathStep>, PathSearchFailure>> evaluate(
      PathfindWorkspace& w, const AStarNode& current, std::uint32_t here, bool here_interior, std::uint16_t x,
      std::uint16_t y, bool layer, std::uint8_t d, std::uint64_t steps) {
    const std::uint32_t n = std::uint32_t{y} * grid_.width() + x;
    const bool is_goal = n == goal_.index;
    const PathDescriptor* recorded = (d == 8 || is_goal) ? table(w, layer).get(n) : nullptr;
    if (!here_interior && route_.terrain != nullptr &&
        !route_.terrain->native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))) {
      return std::nullopt;
    }
    const std::int32_t height = candidate_height(current, here, x, y, n);
    if (route_.corridor != nullptr && !layer && !corridor_allows(x, y)) return std::nullopt;
    if (recorded != nullptr && !closed_candidate_retried(recorded->cost, current.cost)) return std::nullopt;

    const SearchStep step{x, y, d, current.height, current.x, current.y};
    const auto code = d < 8 && here_interior ? entry_.classify_interior_step(here, n, step) : entry_.classify(step);
    if (!code) return std::unexpected(code.error());
    if (*code >= kFirstBlockedCode) {
      if (is_goal && !passive_ && std::abs(current.height - goal_height_) <= 1) {
        if (here == start_.index && current.layer == start_layer_) return std::unexpected(no_path());
        return finish(w, current, steps);
      }
      return std::nullopt;
    }
    if (recorded != nullptr) return std::nullopt;
    const auto cost = step_cost(*code, d, current, x, y, layer);
    if (!cost) return std::unexpected(cost.error());
    const float g = util::native_x87::chop_sum_f32(*cost, current.cost);
    const float f = util::native_x87::chop_sum_f32(
        heuristic(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), goal_x_, goal_y_), g);
    const std::uint32_t parent = here | (current.layer ? kBridgeLayerBit : 0);
    table(w, layer).set(n, PathDescriptor{parent, g, static_cast<std::int16_t>(height)});
    w.open.offer_child(AStarNode{f, g, x, y, static_cast<std::int16_t>(height), layer});

    if (route_.corridor != nullptr && route_.corridor->progress != nullptr) {
      RouteProgress& progress = *route_.corridor->progress;
      const auto& route = route_.corridor->zone_route;
      if (progress.route_index + 1 < route.size()) {
        const std::uint32_t zone =
            route_.corridor->zone_level != nullptr ? route_.corridor->zone_level->zone_at(x, y) : 0;
        if (zone == route[progress.route_index + 1]) progress = RouteProgress{progress.route_index + 1, x, y};
      }
    }
    return std::nullopt;
  }

  const PathGrid& grid_;
  const SearchRoute& route_;
  const SearchFootEntry& entry_;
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
  std::shared_ptr<const map::resolved_terrain::allocated_order::InteriorCells> interior_;
};

}  // namespace

std::expected<std::vector<LayeredPathStep>, PathSearchFailure> astar_search_along_route(
    const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer, std::int16_t goal_x,
    std::int16_t goal_y, const SearchRoute& route) {
  if (route.entry == nullptr) util::invariant_failed("a search route has a search entry");
  Search search(grid, route);
  return search.run(start_x, start_y, start_layer, goal_x, goal_y);
}

std::expected<std::vector<LayeredPathStep>, PathSearchFailure> find_layered_path_marker(
    const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer, std::int16_t goal_x,
    std::int16_t goal_y, const ZoneCorridor* corridor, const ResolvedTerrainGrid* terrain, const SearchFootEntry& entry,
    const BridgeMarkerSearch* default_markers, std::uint8_t default_marker_mode) {
  if (start_layer > 1) return std::unexpected(no_path());
  const SearchRoute route{&entry, default_markers, default_marker_mode, corridor, terrain};
  return astar_search_along_route(grid, start_x, start_y, start_layer, goal_x, goal_y, route);
}

}  // namespace sim::pathfinding::core
