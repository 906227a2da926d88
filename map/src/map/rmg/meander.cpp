/*
 * Grows water bodies in the region numbers of the scratch grid, consulting the map grid to see
 * whether ground is still clear. dilate_chained spreads a full ring at a time, while
 * grow_meander_arm takes cells from a priority queue whose costs mix random jitter with the angle
 * off a heading. Both start from the border cells of an existing body and write its id as they go.
 * On contact with something foreign they answer false and leave the cells claimed so far in place,
 * so undoing a failed attempt falls to the caller.
 */
#include "map/rmg/meander.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/rmg/x87.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_heap.h"
#include "util/panic.h"

namespace map::rmg::meander {
namespace {

using util::native_x87::X87Chop53;
using x87::X87Value;

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kTwoPi = 6.283185307179586;

X87Value f64(double d) { return x87::load_f64(d); }
X87Value div(const X87Value& a, const X87Value& b) {
  const auto q = X87Chop53::div(a, b);
  if (!q) util::invariant_failed("generator values stay inside binary64");
  return *q;
}
bool less(const X87Value& a, const X87Value& b) { return X87Chop53::compare(a, b) == std::strong_ordering::less; }

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kEight{
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kFour{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

// Tests the map diamond as well as the square array behind it, so that get is not called with
// coordinates outside the storage.
bool in_scratch(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  const auto side = static_cast<std::int64_t>(scratch.side());
  return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit()) && x >= 0 && y >= 0 && x < side &&
         y < side;
}

bool is_clear(std::uint32_t tile) { return tile == 0 || tile == 0xFFFF; }

struct Node {
  std::int32_t x = 0;
  std::int32_t y = 0;
  float cost = 0.0f;
};

}  // namespace

float frontier_cost(std::uint32_t word, double angle) {
  // The angle outweighs the jitter at the extremes: a cell dead ahead costs less than 2, one at a
  // right angle at least 2.35 and one straight behind at least 4.7, so cells ahead leave the queue
  // first.
  const X87Value jitter = X87Chop53::mul(X87Chop53::mul(x87::load_word(word), x87::unit_scale()), f64(2.0));
  return std::bit_cast<float>(
      X87Chop53::store_f32_masked_chop(X87Chop53::add(jitter, X87Chop53::mul(f64(angle), f64(1.5)))));
}

double angle_off_heading(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, double heading) {
  const std::int32_t dx = x1 - x2;
  const std::int32_t dy = y1 - y2;
  X87Value theta = f64(kHalfPi);
  if (dx != 0) {
    // The slope is negated because y grows downwards while the heading counts pi/2 as up. The
    // arctangent covers just the right half plane, so pi is added for cells to the left.
    theta = util::direction_tables::native_angle::native_atan_from_table(X87Chop53::neg(div(f64(dy), f64(dx))));
    if (dx < 0) theta = X87Chop53::add(theta, f64(kPi));
  }
  X87Value a = X87Chop53::sub(theta, f64(heading));
  // Folds the difference into 0 to pi. The heading drifts without limit, hence the loop. For a
  // cell down and to the right, theta is -pi/4; against a heading of 3pi/2 the difference is 7pi/4
  // after the sign change, and 2pi minus that leaves pi/4.
  if (less(a, f64(0.0))) a = X87Chop53::neg(a);
  while (!less(a, f64(kTwoPi))) a = X87Chop53::sub(a, f64(kTwoPi));
  if (less(f64(kPi), a)) a = X87Chop53::sub(f64(kTwoPi), a);
  return x87::store_f64(a);
}

bool dilate_chained(water_context::WaterContext& ctx, std::int32_t id, std::int32_t rings, bool absorb,
                    std::uint8_t level, const CellBox& box) {
  auto frontier = regions::border_cells_of(ctx.scratch, id);
  for (std::int32_t ring = 0; ring < rings; ++ring) {
    std::vector<std::pair<std::int32_t, std::int32_t>> next;
    for (const auto& [fx, fy] : frontier) {
      for (const auto& [dx, dy] : kEight) {
        const std::int32_t nx = fx + dx;
        const std::int32_t ny = fy + dy;
        // Cells outside the map or the box are passed over and do not make the ring fail.
        if (!in_scratch(ctx.scratch, nx, ny) || !box.contains(nx, ny)) continue;
        std::int32_t& region = ctx.scratch.get(nx, ny).region;
        grid::GridCell& cell = ctx.grid.cell_native(nx, ny);
        const std::uint32_t t = cell.tile;
        if (absorb && region == id - 1) {
          // Untouched clear ground needs no further check and falls through to be claimed below.
          if (!ctx.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(t)) && !is_clear(t)) return false;
        } else if (region == 0 && is_clear(t)) {
        } else if (region == id) {
          continue;
        } else {
          return false;
        }
        next.emplace_back(nx, ny);
        // Claiming at once keeps a cell that borders several frontier cells from entering the next
        // ring twice. Absorbed water keeps its own level; clear cells take the given one.
        region = id;
        if (absorb && is_clear(t)) cell.level = level;
      }
    }
    frontier = std::move(next);
  }
  return true;
}

bool grow_meander_arm(water_context::WaterContext& ctx, const MeanderArm& arm) {
  const std::int32_t e = std::max<std::int32_t>(static_cast<std::int32_t>(ctx.grid.side()), 512);
  // The first heading follows from where the box lies in the full square of side e: a box starting
  // below the top edge sends the arm towards +y, a shortened one at the top towards -y, a narrowed
  // one at the left towards -x, and otherwise the arm runs towards +x.
  double h = 0.0;
  if (arm.box.y != 0)
    h = kThreeHalfPi;
  else if (arm.box.height != e)
    h = kHalfPi;
  else if (arm.box.width != e && arm.box.x == 0)
    h = kPi;

  // An earlier arm of the same body leaves its owner id in start_owner, which would keep those
  // cells from being queued again.
  water_context::for_each_cell(ctx.map_width, ctx.map_height, [&](std::int32_t x, std::int32_t y) {
    if (in_scratch(ctx.scratch, x, y)) ctx.scratch.get(x, y).start_owner = 0;
  });

  const auto frontier = regions::border_cells_of(ctx.scratch, arm.owner);
  std::vector<Node> nodes;
  // The heap holds indices into nodes and compares through the vector, so nodes may reallocate
  // while it grows but must not be reordered.
  const auto by_cost = [&nodes](std::size_t a, std::size_t b) { return nodes[a].cost < nodes[b].cost; };
  const std::int64_t capacity =
      std::max<std::int64_t>(2 * static_cast<std::int64_t>(arm.size_hint.first) * arm.size_hint.second, 100);
  util::native_heap::NativeHeap<std::size_t> heap(static_cast<std::size_t>(capacity));
  const auto add_node = [&](std::int32_t x, std::int32_t y) {
    const double a = angle_off_heading(x, y, arm.start.first, arm.start.second, h);
    const std::uint32_t w = ctx.rng.next_word();
    nodes.push_back(Node{x, y, frontier_cost(w, a)});
    heap.push(nodes.size() - 1, by_cost);
  };
  for (const auto& [x, y] : frontier)
    if (arm.box.contains(x, y)) add_node(x, y);

  double g = 0.0;
  if (!frontier.empty()) g = x87::store_f64(x87::ln(f64(static_cast<double>(frontier.size()))));
  if (g < 1.0) g = 1.0;
  const X87Value weight = f64(static_cast<double>(arm.weight));
  // This works out to g / (2 * weight), cut to a whole number. With 100 border cells g is about
  // 4.6, and a weight of 0.05 gives f = 46, to which a random extra drawn from 0 to 23 is added. A
  // weight of 0 would divide by zero.
  const std::int32_t f = X87Chop53::ftol_f64_low_masked(
      x87::store_f64(X87Chop53::mul(div(f64(1.0), X87Chop53::mul(div(f64(1.0), f64(g)), weight)), f64(0.5))));
  const std::int32_t extra = ctx.rng.uniform(0, f / 2);
  const std::int32_t steps = f + extra;

  std::optional<std::size_t> index = heap.pop(by_cost);
  bool flag = true;
  if (steps >= 1) {
    for (std::int32_t i = 0; i < steps && index && flag; ++i) {
      // A popped border cell already belongs to the body: it uses up a step and spreads, but
      // claims nothing new.
      const Node node = nodes[*index];
      grid::ScratchCell& here = ctx.scratch.get(node.x, node.y);
      if (here.region == 0 && is_clear(ctx.grid.cell_native(node.x, node.y).tile)) {
        here.river = 1;
        here.region = arm.owner;
      }
      flag = true;
      for (const auto& [dx, dy] : kFour) {
        const std::int32_t nx = node.x + dx;
        const std::int32_t ny = node.y + dy;
        if (!in_scratch(ctx.scratch, nx, ny)) continue;
        grid::ScratchCell& s = ctx.scratch.get(nx, ny);
        if (s.region == 0 && s.start_owner != arm.owner && arm.box.contains(nx, ny)) {
          if (is_clear(ctx.grid.cell_native(nx, ny).tile)) {
            const double a = angle_off_heading(nx, ny, arm.start.first, arm.start.second, h);
            const std::uint32_t w = ctx.rng.next_word();
            s.start_owner = arm.owner;
            nodes.push_back(Node{nx, ny, frontier_cost(w, a)});
            heap.push(nodes.size() - 1, by_cost);
          }
        } else if (s.region != 0 && s.region != arm.owner) {
          // Touching another body ends the growth after this step, even where that body lies
          // outside the box.
          flag = false;
        }
      }
      // The heading turns by a Gaussian amount in units of pi/4. Cells already queued keep the
      // cost from the heading they were queued under, so a turn acts through new cells.
      h = x87::store_f64(X87Chop53::add(X87Chop53::mul(f64(ctx.gaussian.next(ctx.rng)), f64(kQuarterPi)), f64(h)));
      index = heap.pop(by_cost);
    }
  }
  if (!arm.drain) return flag;
  index = heap.pop(by_cost);
  while (index && flag) {
    grid::ScratchCell& s = ctx.scratch.get(nodes[*index].x, nodes[*index].y);
    if (s.region == 0) {
      // Drained cells join the region without the river mark that the growth loop sets.
      s.region = arm.owner;
      flag = true;
    } else {
      flag = s.region == arm.owner;
    }
    index = heap.pop(by_cost);
  }
  return flag;
}

}  // namespace map::rmg::meander
