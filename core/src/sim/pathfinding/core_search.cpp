// The A* search of sim::pathfinding::core.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <memory>
#include <vector>

#include "map/resolved_terrain/allocated_order.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/direct_search_entry.h"
#include "sim/pathfinding/search_loop.h"
#include "util/log.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::pathfinding::core {

namespace {

using search_loop::InteriorCells;
using search_loop::kQuotientShift;
using search_loop::no_path;
using search_loop::quotient_magic;
using search_loop::Table;
using search_loop::table_heuristic;
using search_loop::X87Chop53;

// Float bit patterns, indexed by the direction d in make_step_costs. Positive floats sort as their
// bits do, so the addends rise in the order 0, 2, 4, 6, 1, 3, 5, 7: on equal base costs an even
// direction comes out no dearer than an odd one.
constexpr std::array<std::uint32_t, 8> kTieBreakBits = {0x3A83126F, 0x3BA3D70A, 0x3B03126F, 0x3BC49BA6,
                                                        0x3B449BA6, 0x3BE56042, 0x3B83126F, 0x3C03126F};
// Base cost per step code, the first index of kStepCosts. make_step_costs loops over the size of
// StepCostTable, so this array must hold an entry for every code of that table.
constexpr std::array<float, 7> kCodeCost = {1.0F, 1000.0F, 1.0F, 1.0F, 60.0F, 20.0F, 8.0F};
constexpr std::uint64_t kRetryMarginBits = 0x3FF024DD2F1A9FBE;  // 1.009

thread_local std::unique_ptr<PathfindWorkspace> t_workspace;
// Guards both the workspace and t_open_cells: it is set from borrow_workspace until
// release_workspace, on this thread only.
thread_local bool t_borrowed = false;
// Grows for the life of the thread and is not reset, so one search's share is the difference
// between two search_steps readings.
thread_local std::uint64_t t_search_steps = 0;
// The search's open list, beside the workspace and borrowed with it.
thread_local StagedLookaheadHeap<std::uint32_t> t_open_cells;
// A path's steps from its end, as reconstruct_path_dual walks them.
thread_local std::vector<LayeredPathStep> t_path_from_end;

// The interior cells of the terrain this thread searched last, one bit per
// cell: a search tests its cell with one load instead of a call. The source
// is held, so no other terrain's cells can come to share its address.
struct InteriorBits {
  std::shared_ptr<const InteriorCells> source;
  // Part of the cache key as well as the source, because a cell's bit position depends on the
  // width.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint64_t> words;
  std::vector<std::uint64_t> inner;  // without the grid's edge
};
thread_local InteriorBits t_interior;

}  // namespace

namespace search_loop {

StagedLookaheadHeap<std::uint32_t>& thread_open_cells() { return t_open_cells; }

void count_search_steps(std::uint64_t steps) { t_search_steps += steps; }

// Every cell below width x height is tested once per new source.
InteriorWords interior_words(const std::shared_ptr<const InteriorCells>& cells, std::uint32_t width,
                             std::uint32_t height) {
  InteriorBits& bits = t_interior;
  // A hit needs the same shared object and the same dimensions; any difference rebuilds both bit
  // sets.
  if (bits.source != cells || bits.width != width || bits.height != height) {
    // Cleared before the rebuild and set again after it, so an exception halfway cannot leave
    // half-filled words that pass as the new source's.
    bits.source = nullptr;
    // Rounds up to whole 64-bit words: 100 x 3 cells need (300 + 63) / 64 = 5 words.
    bits.words.assign((std::size_t{width} * height + 63) / 64, 0);
    bits.inner.assign(bits.words.size(), 0);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        if (!cells->contains(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))) continue;
        // Row-major bit index. With width 100, cell (5, 2) is bit 205, which is bit 13 of word 3.
        const std::size_t i = std::size_t{y} * width + x;
        bits.words[i / 64] |= std::uint64_t{1} << (i % 64);
        // A cell set here has all eight neighbours within the grid, so a caller that tests this
        // set needs no bounds check before it steps.
        if (x > 0 && y > 0 && x + 1 < width && y + 1 < height) bits.inner[i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
    bits.source = cells;
    bits.width = width;
    bits.height = height;
  }
  // The pointers lead into this thread's cache and hold only until a call on this thread with
  // another source or size rebuilds it.
  return InteriorWords{bits.words.data(), bits.inner.data()};
}

}  // namespace search_loop

namespace detail {

// Takes the thread's one workspace. A second borrow before release_workspace fails at once, as it
// would overwrite the search in progress. The object outlives the release, so the next borrower
// finds what the last one left in it.
PathfindWorkspace& borrow_workspace() {
  if (t_borrowed) util::invariant_failed("PATHFIND_WORKSPACE re-entered — A* is not allowed to call A* recursively");
  if (t_workspace == nullptr) t_workspace = std::make_unique<PathfindWorkspace>();  // kept for the thread's lifetime
  t_borrowed = true;
  return *t_workspace;
}

void release_workspace() { t_borrowed = false; }

}  // namespace detail

std::uint64_t search_steps() { return t_search_steps; }

namespace search_loop {

namespace {

constexpr std::array<float, 3> kCode2Factor = {1.0F, 4.0F, 1000.0F};
constexpr float kMarkedFactor = 4.0F;

// Works out each combination of code, factor, mark and direction beforehand, so that a search
// reads a step's cost with one lookup.
StepCostTable make_step_costs() {
  StepCostTable costs{};
  for (std::size_t code = 0; code < costs.size(); ++code) {
    for (std::size_t factor = 0; factor < kCode2Factor.size(); ++factor) {
      for (std::size_t marked = 0; marked < 2; ++marked) {
        // These products are whole numbers below 2^24, which a float holds exactly, so only the
        // later sum can round. Code 4 with factor 1 and the mark gives 60 * 4 * 4 = 960.
        float base = kCodeCost[code] * kCode2Factor[factor];
        if (marked != 0) base *= kMarkedFactor;
        for (std::size_t d = 0; d < 8; ++d) {
          // The tie-break shows only on small bases. At 1000 * 1000 * 4 = 4,000,000 floats lie
          // 0.25 apart, so the addend is lost and the eight directions cost the same.
          costs[code][factor][marked][d] = util::native_x87::chop_sum_f32(base, std::bit_cast<float>(kTieBreakBits[d]));
        }
      }
    }
  }
  return costs;
}

}  // namespace

// Filled during static initialisation, so a static initialiser in another source file must not
// count on it being ready.
const StepCostTable kStepCosts = make_step_costs();

}  // namespace search_loop

float heuristic(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  return table_heuristic(util::native_x87::sqrt_approx_table().data(), x1, y1, x2, y2);
}

// True when old_cost is at least current_cost + 1.009, equality included. With a current cost of
// 10, an old cost of 11 gives false and 12 gives true. The sum is compared as an X87Chop53 value
// and is not narrowed to float first, which could move the boundary.
bool closed_candidate_retried(float old_cost, float current_cost) {
  const auto margin = X87Chop53::load_f64(kRetryMarginBits);
  const auto current = X87Chop53::load_f32(std::bit_cast<std::uint32_t>(current_cost));
  const auto old = X87Chop53::load_f32(std::bit_cast<std::uint32_t>(old_cost));
  if (!margin) util::invariant_failed("finite margin");
  if (!current || !old) util::invariant_failed("finite g");
  return X87Chop53::compare(*old, X87Chop53::add(*current, *margin)) != std::strong_ordering::less;
}

// Follows the parent links from the end cell to the start cell, reading the ground or the bridge
// table according to the layer that each link names, and returns the steps in walking order.
std::vector<LayeredPathStep> reconstruct_path_dual(const Table& ground, const Table& bridge, std::uint32_t start_index,
                                                   bool start_layer, std::uint32_t end_index, bool end_layer,
                                                   std::uint16_t width) {
  // Zero must stop here, before quotient_magic and the division below use the width.
  if (width == 0) util::invariant_failed("path reconstruction reached a cell this search never closed");
  // Walked once into this thread's list, end first, then copied start
  // first: one allocation once the list is warm.
  std::vector<LayeredPathStep>& back = t_path_from_end;
  back.clear();
  const std::uint64_t row_magic = quotient_magic(width);
  std::uint32_t index = end_index;
  bool layer = end_layer;
  for (;;) {
    const PathDescriptor* d = (layer ? bridge : ground).get(index);
    if (d == nullptr) util::invariant_failed("path reconstruction reached a cell this search never closed");
    // Splits the index into row and column: 205 with width 100 is row 2, column 5. The multiply
    // and shift replaces the division only for an index below kBridgeLayerBit; a larger one is
    // divided.
    const std::uint32_t row = index < kBridgeLayerBit
                                  ? static_cast<std::uint32_t>((std::uint64_t{index} * row_magic) >> kQuotientShift)
                                  : index / width;
    back.push_back(
        {static_cast<std::uint16_t>(index - row * width), static_cast<std::uint16_t>(row), d->height, layer});
    // Both index and layer must match, since a path may pass over its start cell on the other
    // layer. The test precedes the parent check because the start needs no parent.
    if (index == start_index && layer == start_layer) break;
    // Must come before the parent is decoded, or the marker would be taken for a layer bit and a
    // cell index.
    if (d->parent == kNoParent) util::invariant_failed("path reconstruction reached a cell this search never closed");
    layer = (d->parent & kBridgeLayerBit) != 0;
    index = d->parent & ~kBridgeLayerBit;
  }
  return std::vector<LayeredPathStep>(back.rbegin(), back.rend());
}

std::expected<std::vector<LayeredPathStep>, PathSearchFailure> astar_search_along_route(
    const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer, std::int16_t goal_x,
    std::int16_t goal_y, const SearchRoute& route) {
  if (route.entry == nullptr) util::invariant_failed("a search route has a search entry");
  // A cast across to a second base class: it succeeds only for an entry whose class also derives
  // from DirectSearchEntry. Other entries go through the virtual calls of run_search.
  if (const auto* direct = dynamic_cast<const DirectSearchEntry*>(route.entry)) {
    return direct->search_along_route(grid, start_x, start_y, start_layer, goal_x, goal_y, route);
  }
  return search_loop::run_search(grid, start_x, start_y, start_layer, goal_x, goal_y, route, *route.entry);
}
std::expected<std::vector<LayeredPathStep>, PathSearchFailure> find_layered_path_marker(
    const PathGrid& grid, std::int16_t start_x, std::int16_t start_y, std::uint8_t start_layer, std::int16_t goal_x,
    std::int16_t goal_y, const ZoneCorridor* corridor, const ResolvedTerrainGrid* terrain, const SearchFootEntry& entry,
    const BridgeMarkerSearch* default_markers, std::uint8_t default_marker_mode) {
  // Only layers 0 and 1 exist; a larger value is reported as an ordinary missing path, not as a
  // broken invariant.
  if (start_layer > 1) return std::unexpected(no_path());
  const SearchRoute route{&entry, default_markers, default_marker_mode, corridor, terrain};
  return astar_search_along_route(grid, start_x, start_y, start_layer, goal_x, goal_y, route);
}

}  // namespace sim::pathfinding::core
