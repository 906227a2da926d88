/*
 * Lays ore and gem fields on the grid and reports the trees that go with them. run turns the
 * settings into an amount per start region, spreads it over the region's spare start cells, then
 * adds one home field per player start. Each field is grown by place_field, which takes the
 * nearest queued cell from a heap, places or thickens an overlay there and queues the neighbours.
 * Fields share the grid, the scratch marks and one random stream, so the order of fields,
 * neighbours and draws decides the resulting map.
 */
#include "map/rmg/tiberium.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "map/rmg/grid.h"
#include "map/rmg/regions.h"
#include "map/rmg/rng.h"
#include "map/rmg/x87.h"
#include "map/rmg/zones.h"
#include "util/native_heap.h"
#include "util/panic.h"

namespace map::rmg::tiberium {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// Clockwise from (0, -1). Each accepted neighbour takes a random word in this order, so reordering
// the table changes the shape of fields.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// With more than this many starts place_field gives up: nine starts may grow freely, and the tenth
// handles one point and returns.
constexpr std::int32_t kRestarts = 9;
constexpr double kThreeScale = 6.984919311242392e-10;   // 3 x the draw scale
constexpr double kTwelveScale = 2.793967724496957e-09;  // 12 x the draw scale

X87Value value(double d) { return x87::load_f64(d); }
X87Value value(std::int32_t i) { return X87Chop53::load_i32(i); }
std::int32_t ftol(const X87Value& v) { return X87Chop53::ftol_f64_low_masked(x87::store_f64(v)); }
// The division can yield no value, which is treated as a broken invariant. Callers must pass a
// nonzero divisor.
X87Value divide(const X87Value& a, const X87Value& b) {
  auto q = X87Chop53::div(a, b);
  if (!q) util::invariant_failed("generator values stay inside binary64");
  return *q;
}

// Returns the bit pattern of a float, not a number. The squares are formed in unsigned arithmetic,
// where overflow wraps instead of being undefined.
std::uint32_t distance_bits(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  const auto dx = static_cast<std::uint32_t>(ax - bx);
  const auto dy = static_cast<std::uint32_t>(ay - by);
  return X87Chop53::store_f32_masked_chop(x87::approx_sqrt(value(static_cast<std::int32_t>(dx * dx + dy * dy))));
}
X87Value distance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
  return *X87Chop53::load_f32(distance_bits(ax, ay, bx, by));
}

// A value clamped into the 32-bit range: the settings' bounds are outside input.
std::int32_t clamped(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The heap pops the smallest key first; point is an index into the points list, so entries stay
// valid when that list grows.
struct Entry {
  float key = 0;
  std::size_t point = 0;
};

// A player that is out of range or has no start yields (0, 0), so callers need no test of their
// own.
Cell start_of(const std::vector<std::optional<Cell>>& starts, std::int64_t player) {
  if (player < 0 || static_cast<std::uint64_t>(player) >= starts.size() || !starts[static_cast<std::size_t>(player)])
    return {0, 0};
  return *starts[static_cast<std::size_t>(player)];
}

}  // namespace

void place_field(TiberiumContext& context, const TiberiumInputs& inputs, std::int32_t cx, std::int32_t cy,
                 std::int32_t size, std::int32_t field, bool gem, TiberiumOutcome& outcome) {
  if (size < 1) return;
  grid::RmgGrid& grid = context.grid;
  grid::RmgScratch& scratch = context.scratch;
  const std::int32_t base = gem ? kGemBase : kOreBase;
  const zones::LocalRect local{inputs.local_x, inputs.local_y, inputs.local_width, inputs.local_height};
  const auto before = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  util::native_heap::NativeHeap<Entry> heap(static_cast<std::size_t>(size) * 10);
  std::vector<Cell> points;
  std::int32_t placed = 0;
  std::int32_t starts = 0;

  for (;;) {
    // A start (the first or a restart).
    for (grid::ScratchCell& cell : scratch.cells) cell.start_owner = 0;
    heap.slots.clear();
    if (points.empty()) points.emplace_back();
    points[0] = Cell{static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy)};
    scratch.get(cx, cy).start_owner = field;
    heap.push(Entry{0.0f, 0}, before);
    std::size_t point = heap.pop(before)->point;
    ++starts;
    std::size_t cursor = 1;
    std::int32_t ox = cx;
    std::int32_t oy = cy;
    bool processed = false;

    for (;;) {
      // Takes a copy, which the rest of the pass needs: resetting the cursor overwrites points
      // from the front, and push_back may move them.
      const auto [px, py] = points[point];
      // A cell inside a start area gets nothing, yet its neighbours are still queued, so a field
      // centred there spreads outward until it leaves the area.
      if (scratch.get(px, py).in_start_area == 0) {
        grid::GridCell* cell = grid.get_mut(px, py);
        // The first cell outside the start areas becomes the field's real origin. The queue so far
        // is dropped, and later distances are measured from here instead of from cx, cy.
        if (!processed) {
          processed = true;
          cursor = 0;
          ox = px;
          oy = py;
          heap.slots.clear();
          if (!gem) {
            std::int32_t t = 0;
            // The draw gives 1 to 3, and a 4 at the very top of the range is drawn again. It
            // happens before the cell is tested, so an origin off the map uses up random words
            // too.
            do {
              t = ftol(X87Chop53::add(X87Chop53::mul(x87::load_word(context.rng.next_word()), value(kThreeScale)),
                                      value(1.0)));
            } while (t > 3);
            // A home field of a player without a start is centred off the map: no tree stands there.
            if (cell != nullptr) outcome.trees.push_back(Tree{"TIBTRE0" + std::to_string(t), px, py});
            if (cell != nullptr) {
              if (holds_tiberium(cell->overlay)) {
                cell->overlay = -1;
                cell->overlay_data = 0;
              }
              cell->occupied = 1;
            }
          }
        }
        if (cell != nullptr) {
          // A bare cell gets one of twelve overlays, base + 0 to base + 11; a covered one gains a
          // step of density up to 11. Either counts as one unit towards size.
          if (cell->overlay == -1) {
            std::int32_t v = 0;
            do {
              v = ftol(X87Chop53::mul(x87::load_word(context.rng.next_word()), value(kTwelveScale)));
            } while (v > 11);
            cell->overlay = base + v;
            ++placed;
          } else if (cell->overlay_data <= 10) {
            ++cell->overlay_data;
            ++placed;
          }
        } else {
          ++placed;
        }
      }
      for (const auto& [dx, dy] : kNeighbours) {
        const std::int32_t nx = px + dx;
        const std::int32_t ny = py + dy;
        const grid::GridCell* n = grid.get(nx, ny);
        if (n == nullptr) continue;
        if (!zones::in_playable_area(inputs.map_width, local, nx, ny, static_cast<std::int8_t>(n->level), n->ramp))
          continue;
        if (!(n->tile == 0 || n->tile == grid::kNoTile)) continue;
        grid::ScratchCell& s = scratch.get(nx, ny);
        // A bare cell is queued once per start, as start_owner marks it. A cell with tiberium
        // below density 11 may be queued again from several sides, which is how a field thickens.
        const bool fresh = n->overlay == -1 && s.start_owner != field;
        const bool thicker = n->overlay_data < 11 && holds_tiberium(n->overlay);
        if (!fresh && !thicker) continue;
        // Rejected neighbours take no random word, so moving one of the tests above past this line
        // would change the sequence.
        const std::uint32_t word = context.rng.next_word();
        const auto ddx = static_cast<std::uint32_t>(nx - ox);
        const auto ddy = static_cast<std::uint32_t>(ny - oy);
        const float key =
            std::bit_cast<float>(x87::jittered_distance_key(static_cast<std::int32_t>(ddx * ddx + ddy * ddy), word));
        const Cell next{static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny)};
        if (cursor == points.size()) {
          points.push_back(next);
        } else {
          points[cursor] = next;
        }
        s.start_owner = field;
        heap.push(Entry{key, cursor}, before);
        ++cursor;
      }
      // Tested after the neighbours are queued, so even the last cell of a field takes their
      // random words.
      if (placed >= size || starts > kRestarts) return;
      const auto popped = heap.pop(before);
      // An empty queue means the field is hemmed in; it starts over from the centre and thickens
      // what it has already laid.
      if (!popped) break;  // restart
      point = popped->point;
    }
  }
}

TiberiumOutcome run(TiberiumContext& context, const TiberiumInputs& inputs) {
  TiberiumOutcome outcome;
  const std::int32_t mt = inputs.map_type;
  const std::int32_t res = inputs.resources;
  bool nearest_gem = false;
  // Map types 1, 3 and 4 put gems on the nearest spare field unless resources is 3, when the home
  // fields get them instead. Type 0 has a gem field just at 3, and type 2 at any setting.
  if (mt == 0) nearest_gem = res == 3;
  if (mt == 1 || mt == 3 || mt == 4) nearest_gem = res != 3;
  if (mt == 2) nearest_gem = true;
  const bool home_gem = res == 3 && (mt == 1 || mt == 3 || mt == 4);

  // tiberium acts as a percentage between the bounds: 50 with bounds 2000 and 6000 gives 4000.
  const std::int32_t spread = clamped(static_cast<std::int64_t>(inputs.max_tiberium) - inputs.min_tiberium);
  const std::int32_t amount = ftol(X87Chop53::add(
      X87Chop53::mul(X87Chop53::mul(value(inputs.tiberium), value(0.01)), value(spread)), value(inputs.min_tiberium)));

  std::int64_t c = 0;
  for (const regions::RmgRegion& region : context.regions.regions) {
    if (!region.start_cells) continue;
    const std::int32_t q = region.start_quota;
    const std::vector<Cell>& spare = *region.start_cells;
    const auto n = static_cast<std::int32_t>(spare.size());

    std::optional<std::size_t> nearest;
    if (nearest_gem) {
      std::int32_t px = 0;
      std::int32_t py = 0;
      // A region without players measures from one of its own cells picked at random; otherwise
      // from the mean of its players' starts.
      if (q < 1) {
        if (region.cells.empty()) util::invariant_failed("start regions hold cells");
        const std::int32_t k = context.rng.uniform(0, static_cast<std::int32_t>(region.cells.size()) - 1);
        px = region.cells[static_cast<std::size_t>(k)].first;
        py = region.cells[static_cast<std::size_t>(k)].second;
      } else {
        std::int64_t sx = 0;
        std::int64_t sy = 0;
        for (std::int32_t p = 0; p < q; ++p) {
          const Cell s = start_of(context.starts, c + p);
          sx += s.first;
          sy += s.second;
        }
        px = static_cast<std::int32_t>(sx / q);
        py = static_cast<std::int32_t>(sy / q);
      }
      std::int32_t best = 500000;
      for (std::size_t k = 0; k < spare.size(); ++k) {
        const float d = std::bit_cast<float>(distance_bits(spare[k].first, spare[k].second, px, py));
        if (static_cast<double>(d) < best) {
          // best keeps whole units, so a later cell must beat the truncated distance: after 5.8, a
          // cell at 5.3 does not replace it, but one at 4.9 does.
          best = ftol(*X87Chop53::load_f32(std::bit_cast<std::uint32_t>(d)));
          nearest = k;
        }
      }
    }

    // A region without players gets half the amount, others the full amount for each player.
    const std::int32_t total = ftol(X87Chop53::mul(value(amount), q < 1 ? value(0.5) : value(q)));
    if (n == 0 || total == 0) continue;

    const std::int32_t per = total / n;
    for (std::size_t k = 0; k < spare.size(); ++k) {
      X87Value x;
      // Draws again until the variation lies within 100 either way, so a share of 1333 gives a
      // field of 1233 to 1433. A small share can turn negative, and that field is skipped.
      do {
        x = X87Chop53::mul(value(context.gaussian.next(context.rng)), value(50.0));
      } while (X87Chop53::compare(x.negative ? X87Chop53::neg(x) : x, value(100.0)) == std::strong_ordering::greater);
      const std::int32_t size = ftol(X87Chop53::add(value(per), x));
      if (size >= 0)
        place_field(context, inputs, spare[k].first, spare[k].second, size,
                    static_cast<std::int32_t>(c + 1 + static_cast<std::int64_t>(k)), nearest == k, outcome);
    }

    if (q >= 1) {
      std::vector<X87Value> averages;
      X87Value smallest = value(9999999.0);
      for (std::int32_t p = 0; p < q; ++p) {
        const Cell s = start_of(context.starts, c + p);
        X87Value sum = X87Value::zero();
        for (const Cell& cell : spare) sum = X87Chop53::add(sum, distance(s.first, s.second, cell.first, cell.second));
        const X87Value avg = divide(sum, value(n));
        averages.push_back(avg);
        if (X87Chop53::compare(avg, smallest) == std::strong_ordering::less) smallest = avg;
      }
      // The start closest on average to the spare fields gets 500, and others gain 15 per cell of
      // extra distance: averages of 20 and 24.5 give 500 and 567.
      for (std::int32_t p = 0; p < q; ++p) {
        const Cell s = start_of(context.starts, c + p);
        const std::int32_t size =
            ftol(X87Chop53::mul(X87Chop53::sub(averages[static_cast<std::size_t>(p)], smallest), value(15.0))) + 500;
        place_field(context, inputs, s.first, s.second, size, static_cast<std::int32_t>(c + p + 1), home_gem, outcome);
      }
    }
    c += q;
  }
  return outcome;
}

}  // namespace map::rmg::tiberium
