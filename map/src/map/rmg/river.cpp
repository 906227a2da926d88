/*
 * Carves one river as a random walk that paints a strip of water across its heading at each step.
 * Heading and width drift within limits set at the start, and on the way the walk may build one
 * waterfall or send out branches, which are carved recursively by the same class. It ends by
 * leaving the map, by a random stop that may grow a lake, or by hitting something it cannot paint
 * over. A main river then gets its shore, margins and possibly a lowered valley, while a failure
 * wipes its cells. The random generator is shared throughout, so the order and number of draws
 * shape everything that follows.
 */
#include "map/rmg/river.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "map/rmg/blob.h"
#include "map/rmg/grid.h"
#include "map/rmg/lake.h"
#include "map/rmg/meander.h"
#include "map/rmg/rng.h"
#include "map/rmg/shore.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"
#include "map/rmg/waterfall.h"
#include "map/rmg/x87.h"

namespace map::rmg::river {
namespace {

using util::native_x87::X87Chop53;
using water_context::WaterContext;
using water_context::WaterInput;
using x87::X87Value;

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kSixthPi = 0.5235987755982988;
constexpr double kFiveSixthsPi = 2.617993877991494;
constexpr double kTenthPi = 0.3141592653589793;
constexpr double kSevenQuartersPi = 5.497787143782138;
// 91 times the draws' scale constant.
constexpr std::uint64_t kStepLimitScaleBits = 0x3E56C0000016C000ull;
constexpr std::uint32_t kBare = 0xFFFF;
constexpr std::int32_t kMinimumSteps = 40;

X87Value f64(double d) { return x87::load_f64(d); }
std::int32_t trunc(double v) { return X87Chop53::ftol_f64_low_masked(v); }
std::int32_t trunc(const X87Value& v) { return trunc(x87::store_f64(v)); }
X87Value unit_draw(rng::RmgRng& rng) { return X87Chop53::mul(x87::load_word(rng.next_word()), x87::unit_scale()); }
bool below(const X87Value& a, double b) { return X87Chop53::compare(a, f64(b)) == std::strong_ordering::less; }

bool in_scratch(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  const auto side = static_cast<std::int64_t>(scratch.side());
  return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit()) && x >= 0 && y >= 0 && x < side &&
         y < side;
}

template <class Visit>
void each_map_cell(WaterContext& ctx, Visit&& visit) {
  water_context::for_each_cell(ctx.map_width, ctx.map_height, [&](std::int32_t x, std::int32_t y) {
    if (grid::GridCell* cell = ctx.grid.get_mut(x, y)) visit(x, y, *cell);
  });
}

meander::CellBox whole_box(const WaterContext& ctx) {
  const std::int32_t e = std::max<std::int32_t>(static_cast<std::int32_t>(ctx.grid.side()), 512);
  return {0, 0, e, e};
}

// One river or branch. The id is read from the budget without raising it, so a branch started
// under the same next_id paints into its parent's region, and the parent's finish covers both.
class River {
 public:
  River(WaterContext& ctx, const WaterInput& input, lake::WaterBudget& budget, bool branch)
      : ctx_(ctx), input_(input), budget_(budget), branch_(branch), id_(budget.next_id) {}

  bool carve(const RiverStart& start) {
    if (ctx_.trig_table == nullptr) return false;
    std::int32_t x = start.x;
    std::int32_t y = start.y;
    double h0 = start.heading;
    // Zero asks for a random start on the map's edge; otherwise the caller's cell and heading are
    // used, as for branches.
    if (start.continues == 0) {
      std::int32_t s = 0;
      do s = trunc(X87Chop53::mul(unit_draw(ctx_.rng), f64(4.0)));
      while (s > 3);
      const std::int32_t mw = ctx_.map_width;
      const std::int32_t mh = ctx_.map_height;
      // Both offsets are drawn whichever side was chosen, so the number of draws here does not
      // depend on s.
      const std::int32_t lx = blob::seed_draw(ctx_.rng, mw);
      const std::int32_t ly = blob::seed_draw(ctx_.rng, mh);
      // Each case lands on one side of the diamond. With width 50, height 60 and lx = 10, side 0
      // gives (11, 40), on the lowest diagonal x + y = 51; with ly = 20, side 3 gives (21, 70),
      // where y - x = 49.
      switch (s) {
        case 0:
          x = lx + 1, y = mw - lx;
          break;
        case 1:
          x = mw + mh - ly - 1, y = mh - ly;
          break;
        case 2:
          x = mw + mh - lx - 1, y = mh + lx;
          break;
        default:
          x = ly + 1, y = ly + mw;
          break;
      }
      // The mean points inwards: side 0 gives 315 degrees, and since a step adds the cosine to x
      // and subtracts the sine from y, both coordinates grow. The result stays within 45 degrees
      // of the mean.
      const double mean = static_cast<double>(s) * -kHalfPi + kSevenQuartersPi;
      h0 = bounded_gaussian(ctx_.gaussian, ctx_.rng, mean, kSixthPi, mean - kQuarterPi, mean + kQuarterPi);
    }
    if (!in_scratch(ctx_.scratch, x, y)) return false;
    first_ = {x, y};

    // The base width is drawn from 1 to k. A water amount of 50 gives 3.5, so k = 3.
    const std::int32_t k = trunc(std::max(x87::store_f64(X87Chop53::mul(f64(input_.water_amount), f64(0.07))), 1.0));
    std::int32_t wb = 0;
    do wb = trunc(X87Chop53::add(X87Chop53::mul(unit_draw(ctx_.rng), f64(k)), f64(1.0)));
    while (wb > k);
    const X87Value step_scale = *X87Chop53::load_f64(kStepLimitScaleBits);
    std::int32_t limit = 0;
    // Steps that must be exceeded before a waterfall is tried; draws above 125 are repeated.
    do limit = trunc(X87Chop53::add(X87Chop53::mul(x87::load_word(ctx_.rng.next_word()), step_scale), f64(35.0)));
    while (limit > 125);

    double px = static_cast<double>(x) + 0.5;
    double py = static_cast<double>(y) + 0.5;
    double d = static_cast<double>(wb);
    double h = h0;
    // The heading may turn at most 90 degrees from the start, so the river cannot double back. The
    // width stays within half its base, in whole numbers: 2 to 4 for a base of 3.
    const double hmin = h0 - kHalfPi;
    const double hmax = h0 + kHalfPi;
    const double dmin = static_cast<double>(wb - wb / 2);
    const double dmax = static_cast<double>(wb + wb / 2);
    for (;;) {
      if (!in_scratch(ctx_.scratch, trunc(px), trunc(py)) || !ok_) return end_left();
      const double sn = x87::store_f64(x87::TruncF64{h}.sin());
      const double cs = x87::store_f64(x87::TruncF64{h}.cos());
      ok_ = true;
      const std::int32_t w = trunc(d + 0.5);
      // The strip runs along (sin, cos), at right angles to the step (cos, -sin), and is centred
      // on the current point. At heading 0 and width 3 it covers y - 1, y and y + 1 in one column.
      double qx = px - static_cast<double>(w - 1) * 0.5 * sn;
      double qy = py - static_cast<double>(w - 1) * 0.5 * cs;
      std::pair<std::int32_t, std::int32_t> first{trunc(qx), trunc(qy)};
      std::pair<std::int32_t, std::int32_t> last = first;
      bool same_x = true;
      bool same_y = true;
      for (std::int32_t i = 0; i < w; ++i) {
        const std::int32_t cx = trunc(qx);
        const std::int32_t cy = trunc(qy);
        last = {cx, cy};
        paint(cx, cy);
        qx += sn;
        qy += cs;
        // The point one past the strip is compared too, so a strip about to leave its row or
        // column does not count as straight.
        same_x = same_x && trunc(qx) == cx;
        same_y = same_y && trunc(qy) == cy;
      }
      const bool along_y = std::fabs(cs) > std::fabs(sn);
      // A waterfall needs a straight strip, a heading less than one radian from the start and no
      // earlier waterfall; branches do not get one.
      if (!branch_ && ((along_y && same_x) || (!along_y && same_y)) && !stepped_ && trunc(h - h0) == 0 &&
          input_.waterfalls && steps_ > limit) {
        const std::uint64_t kind = along_y ? (cs > 0 ? 2 : 6) : (sn > 0 ? 0 : 4);
        const waterfall::WaterfallRequest request{
            kind, first.first, first.second, last.first, last.second, {input_.local.width, input_.local.height}, id_};
        if (waterfall::build(ctx_, request)) {
          // The course below the fall gets a new id, which leaves the upper part at id_ - 1. The
          // walk then jumps 12 cells in the direction of flow, without counting them as steps.
          budget_.next_id += 1;
          id_ = budget_.next_id;
          static constexpr double kMove[8][2] = {{0, -12}, {}, {12, 0}, {}, {0, 12}, {}, {-12, 0}, {}};
          px += kMove[kind][0];
          py += kMove[kind][1];
          stepped_ = true;
        }
      }
      // The draw comes first in the condition, so it is consumed even when no branch is allowed.
      if (below(unit_draw(ctx_.rng), 0.01) && ok_ && !branch_ && !stepped_) {
        const double hb =
            bounded_gaussian(ctx_.gaussian, ctx_.rng, h + kHalfPi, kSixthPi, h + kSixthPi, h + kFiveSixthsPi);
        // A branch heads 30 to 150 degrees off the current heading. If it fails, ok_ turns false
        // and this river fails as well.
        ok_ = River(ctx_, input_, budget_, true).carve({1, trunc(qx), trunc(qy), hb});
      }
      // The limits are shifted by the current value, so the sum stays inside the range. The first
      // six steps keep the starting heading.
      if (steps_ > 5) h = h + bounded_gaussian(ctx_.gaussian, ctx_.rng, 0.0, kTenthPi, hmin - h, hmax - h);
      if (wb > 1) d = d + bounded_gaussian(ctx_.gaussian, ctx_.rng, 0.0, 0.5, dmin - d, dmax - d);
      const X87Value u2 = unit_draw(ctx_.rng);
      px = px + cs;
      py = py - sn;
      steps_ += 1;
      if (below(u2, 0.005)) return end_random(px, py);
    }
  }

 private:
  // Cells off the map are skipped without harm. The river's own water may be painted again, since
  // successive strips overlap; a cell with another owner or a tile that is not bare spoils the
  // river.
  void paint(std::int32_t x, std::int32_t y) {
    if (!in_scratch(ctx_.scratch, x, y)) return;
    grid::ScratchCell& cell = ctx_.scratch.get(x, y);
    grid::GridCell& g = ctx_.grid.cell_native(x, y);
    if (cell.region == id_) {
      water(g);
    } else if (cell.region == 0 && (g.tile == 0 || g.tile == kBare)) {
      cell.region = id_;
      water(ctx_.grid.cell_native(x, y));
    } else {
      ok_ = false;
    }
  }
  void water(grid::GridCell& g) const {
    g.tile = static_cast<std::uint32_t>(ctx_.tiles.water_base);
    g.sub_tile = 0;
  }

  bool kept() const { return steps_ >= kMinimumSteps && ok_; }

  // A branch stops here without shore or margins, because those are made once by the main river.
  bool end_left() {
    if (!kept()) return fail();
    if (branch_) return succeed();
    return finish();
  }

  bool end_random(double px, double py) {
    if (!kept()) return fail();
    const std::int32_t x = trunc(px);
    const std::int32_t y = trunc(py);
    if (in_scratch(ctx_.scratch, x, y)) {
      // The lake takes the river's id, which is `next_id`.
      if (!lake::grow_lake(ctx_, input_, budget_, {true, x, y})) return fail();
      return branch_ ? succeed() : finish();
    }
    return branch_ ? succeed() : finish();
  }

  // The shore comes first, then a margin of one, whose bare cells turn green. An unstepped river
  // at the original base level gets a valley in 70 percent of cases; the others get a wider
  // margin.
  bool finish() {
    if (!shore::run({ctx_.grid, ctx_.scratch, ctx_.tiles, ctx_.tile_blocks, ctx_.rng}, id_, false)) return fail();
    const meander::CellBox box = whole_box(ctx_);
    const bool ok2 = meander::dilate_chained(ctx_, id_, 1, false, ctx_.base_level, box);
    const auto green = static_cast<std::uint32_t>(ctx_.tiles.green);
    each_map_cell(ctx_, [&](std::int32_t x, std::int32_t y, grid::GridCell& cell) {
      if (ctx_.scratch.get(x, y).region == id_ && (cell.tile == 0 || cell.tile == kBare)) cell.tile = green;
    });
    if (!stepped_ && ok2 && ctx_.base_level == grid::kBaseLevel) {
      if (below(unit_draw(ctx_.rng), 0.7)) {
        const meander::MeanderArm arm{id_, 0.01f, box, first_, {input_.local.width, input_.local.height}, true};
        if (!meander::grow_meander_arm(ctx_, arm) ||
            !meander::dilate_chained(ctx_, id_, 6, false, ctx_.base_level, box))
          return fail();
        // Raising everything outside the region by 4 leaves the river in a valley. It comes after
        // the last step that can fail, since rollback resets only the region's own cells. The
        // changed base level keeps later rivers from doing this again.
        each_map_cell(ctx_, [&](std::int32_t x, std::int32_t y, grid::GridCell& cell) {
          if (ctx_.scratch.get(x, y).region != id_) cell.level = static_cast<std::uint8_t>(cell.level + 4);
        });
        ctx_.base_level = static_cast<std::uint8_t>(ctx_.base_level + 4);
        return succeed();
      }
      return lake::dilate_region_rings(ctx_, id_, 2) ? succeed() : fail();
    }
    if (!ok2) return fail();
    if (!stepped_) return lake::dilate_region_rings(ctx_, id_, 2) ? succeed() : fail();
    return meander::dilate_chained(ctx_, id_, 2, true, ctx_.base_level, box) ? succeed() : fail();
  }

  bool succeed() {
    budget_.used += steps_;
    return true;
  }
  bool fail() {
    rollback(ctx_, id_);
    // After a waterfall the upper course has the previous id and must be cleared separately.
    if (stepped_) rollback(ctx_, id_ - 1);
    return false;
  }

  WaterContext& ctx_;
  const WaterInput& input_;
  lake::WaterBudget& budget_;
  const bool branch_;
  std::int32_t id_;
  std::pair<std::int32_t, std::int32_t> first_{0, 0};
  std::int32_t steps_ = 0;
  bool ok_ = true;
  bool stepped_ = false;
};

}  // namespace

// Draws until a value falls within lo to hi, so lo must not exceed hi.
double bounded_gaussian(x87::Gaussian& gaussian, rng::RmgRng& rng, double mean, double spread, double lo, double hi) {
  // When the range lies more than one spread from the mean, hits would be rare, so the bell is
  // moved to its middle. Mean 0 and spread 0.5 with the range 1 to 2 become mean 1.5 and spread
  // 0.5.
  if (mean + spread < lo || !(hi >= mean - spread)) {
    spread = (hi - lo) * 0.5;
    mean = lo + spread;
  }
  for (;;) {
    const double v = x87::store_f64(X87Chop53::add(X87Chop53::mul(f64(gaussian.next(rng)), f64(spread)), f64(mean)));
    if (lo <= v && v <= hi) return v;
  }
}

// Returns a region's cells to unowned, bare ground at the current base level; whatever tile they
// had before is not restored.
void rollback(WaterContext& ctx, std::int32_t id) {
  each_map_cell(ctx, [&](std::int32_t x, std::int32_t y, grid::GridCell& cell) {
    grid::ScratchCell& s = ctx.scratch.get(x, y);
    if (s.region != id) return;
    s.region = 0;
    s.river = 0;
    cell.tile = 0;
    cell.sub_tile = 0;
    cell.level = ctx.base_level;
  });
}

bool carve(WaterContext& ctx, const WaterInput& input, lake::WaterBudget& budget, const RiverStart& start,
           std::int32_t depth) {
  // An odd depth makes the river a branch.
  return River(ctx, input, budget, (depth & 1) != 0).carve(start);
}

}  // namespace map::rmg::river
