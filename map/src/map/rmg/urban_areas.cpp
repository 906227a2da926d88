/*
 * Grows paved town areas on open ground and fills them with pavement pieces, streets and objects.
 * run starts a Towns object, which takes its area count and attempt limit from plan_areas and then
 * makes attempts one after another. An attempt picks a centre, grows a patch through GrowthHeap,
 * rejects it if it is too small or too sprawling, and otherwise trims and claims it before laying
 * streets and furnishing. Claimed cells carry in_start_area in the scratch, which keeps later
 * growth out of them. All random draws come from one shared generator, so their order is part of
 * the result.
 */
#include "map/rmg/urban_areas.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "map/rmg/grid.h"
#include "map/rmg/ramp.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"

namespace map::rmg::urban_areas {
namespace {

using urban_records::kDirections;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr std::int32_t kMaxPicks = 200;
constexpr std::int32_t kMaxCandidates = 20;
constexpr std::int32_t kMinCells = 101;

bool clear_ground(const grid::GridCell& cell) { return cell.tile == 0 || cell.tile == grid::kNoTile; }

bool in_map(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y) {
  return grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit());
}

X87Value load_int(std::int64_t v) { return x87::load_f64(static_cast<double>(v)); }

// No cell of the 14 x 14 square around (x, y) is a cliff, bridge or waterfall piece.
bool far_from_special(UrbanContext& c, std::int32_t x, std::int32_t y) {
  // The square is lopsided: it reaches seven cells towards lower coordinates and six towards
  // higher ones.
  for (std::int32_t yy = y - 7; yy <= y + 6; ++yy)
    for (std::int32_t xx = x - 7; xx <= x + 6; ++xx) {
      const grid::GridCell& cell = c.grid.cell_native(xx, yy);
      if (c.tiles.cliffs.is_special_terrain_tile(static_cast<std::int32_t>(cell.tile), cell.sub_tile)) return false;
    }
  return true;
}

class Towns {
 public:
  Towns(UrbanContext& context, const urban_records::UrbanParams& params, urban_records::ObjectOutput& output)
      : c_(context), p_(params), out_(output), side_(static_cast<std::int32_t>(context.grid.side())) {}

  void go() {
    run_attempts();
    // If no growth ever started, the start_owner values in the scratch are left untouched.
    if (epoch_ == 0) return;
    for (std::int32_t y = 0; y < side_; ++y)
      for (std::int32_t x = 0; x < side_; ++x)
        if (c_.grid.contains(x, y)) c_.scratch.cells[scratch_index(x, y)].start_owner = 0;
    // marked_ is cleared at the start of each growth, so what reaches the scratch is the last
    // growth's cells, even if that growth was rejected.
    for (const std::size_t i : marked_) c_.scratch.cells[i].start_owner = 1;
  }

 private:
  void run_attempts() {
    const AreaPlan plan = plan_areas(c_, p_);
    if (plan.areas < 1) return;
    scale_ = plan.structure_scale;
    // The typical town size follows the map area: 100 by 100 gives 20000 / 30 = 666 cells with a
    // deviation of 300. Past 2300, as on a 200 by 200 map with 2666, the fixed pair 1050 and 950
    // is used instead.
    const std::int64_t m = 2ll * p_.map_width * p_.map_height / 30;
    mean_ = m <= 2300 ? load_int(m) : x87::load_f64(1050.0);
    deviation_ = x87::load_f64(m <= 2300 ? 300.0 : 950.0);
    factor_ = x87::load_f64(p_.tilm_mode != 0 ? 2.2 : 1.6);
    std::int32_t placed = 0;
    std::int32_t attempts = 0;
    while (true) {
      const Attempt result = attempt();
      if (result == Attempt::PhaseEnds) return;
      if (result == Attempt::Placed) ++placed;
      // The limit is tested before the counter rises, so a max_attempts of 9 allows ten attempts.
      if (attempts == plan.max_attempts) return;
      ++attempts;
      if (placed >= plan.areas) return;
    }
  }

  enum class Attempt : std::uint8_t { Placed, Failed, PhaseEnds };

  Attempt attempt() {
    const auto centre = choose_centre();
    // This draw comes after the centre search and happens even when the search failed, so it can
    // end the whole phase either way. A presence_level of 1 puts the threshold at 0, and a level
    // of 0 puts it at 1.
    const X87Value u = x87::load_f64(c_.rng.next_unit());
    const X87Value threshold = X87Chop53::sub(x87::load_f64(1.0), load_int(p_.presence_level));
    if (X87Chop53::compare(u, threshold) < 0) return Attempt::PhaseEnds;
    if (!centre) return Attempt::Failed;
    X87Value v;
    // Redraws until the size lies between 100 and 2000, both included.
    do {
      v = X87Chop53::add(X87Chop53::mul(x87::load_f64(c_.gaussian.next(c_.rng)), deviation_), mean_);
    } while (X87Chop53::compare(v, x87::load_f64(100.0)) < 0 || X87Chop53::compare(v, x87::load_f64(2000.0)) > 0);
    const auto n = static_cast<std::int32_t>(*X87Chop53::ftol_i64(v));
    grow(*centre, n);
    if (!compact()) {
      // The growth has already painted these cells, so a rejected patch is turned back into clear
      // ground. The former tile is not restored: a cell that held 0 now holds kNoTile, which
      // clear_ground treats alike.
      for (const auto& [x, y] : area_) c_.grid.cell_native(x, y).tile = grid::kNoTile;
      return Attempt::Failed;
    }
    // The trimming works on a copy. Cells dropped from the core keep their pavement but are not
    // claimed below.
    std::vector<Cell> core = area_;
    trim_border(c_.grid, c_.tiles.pave, core);
    // The claim must precede pavement_pieces, because claimed_pave looks for this mark.
    for (const auto& [x, y] : core) c_.scratch.get(x, y).in_start_area = 1;
    pavement_pieces(core);
    lay_streets(c_, core);
    furnish(c_, p_, scale_, core, out_);
    return Attempt::Placed;
  }

  // The centre, or none when twenty candidates were refused.
  std::optional<Cell> choose_centre() {
    const bool tilm = p_.tilm_mode != 0;
    std::int32_t picks = 0;
    std::int32_t candidates = 0;
    const std::int32_t last = side_ * side_ - 1;
    while (true) {
      const grid::ScratchCell& drawn = c_.scratch.cells[static_cast<std::size_t>(c_.rng.uniform(0, last))];
      if (drawn.x == 0 && drawn.y == 0) continue;
      Cell at{drawn.x, drawn.y};
      // After 200 picks without an acceptable cell, (0, 0) is put forward as the candidate and
      // skips the ground tests.
      if (++picks > kMaxPicks) {
        at = {0, 0};
      } else {
        if (!clear_ground(c_.grid.cell_native(at.first, at.second))) continue;
        if (tilm && c_.scratch.get(at.first, at.second).in_start_area != 0) continue;
      }
      // The twentieth candidate ends the search before it is examined, so at most nineteen are
      // tested.
      if (++candidates >= kMaxCandidates) return std::nullopt;
      if (c_.scratch.get(at.first, at.second).in_start_area == 0) return at;
      // An already claimed cell can still serve as a centre if no special terrain is near. With
      // tilm_mode set, drawn cells that are claimed were skipped above.
      if (far_from_special(c_, at.first, at.second)) return at;
      picks = 0;
    }
  }

  // Each growth starts by marking every map cell 0 in the scratch's
  // `start_owner` and marks the cells it enqueues 1. The marks live here, one
  // epoch per growth, and reach the scratch once the phase ends.
  std::size_t scratch_index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(x);
  }
  void mark(std::int32_t x, std::int32_t y) {
    if (!c_.grid.contains(x, y)) {
      c_.scratch.get(x, y).start_owner = 1;  // no growth resets a cell off the map
      return;
    }
    const std::size_t i = scratch_index(x, y);
    marks_[i] = epoch_;
    marked_.push_back(i);
  }

  bool grows_into(std::int32_t x, std::int32_t y) const {
    if (!in_map(c_.scratch, x, y)) return false;
    const grid::GridCell* cell = c_.grid.get(x, y);
    if (cell == nullptr || !clear_ground(*cell) || cell->overlay != -1) return false;
    // A mark counts only if it carries the current epoch, so raising epoch_ voids all older marks
    // without clearing the array.
    return marks_[scratch_index(x, y)] != epoch_ && c_.scratch.get(x, y).in_start_area == 0;
  }

  // Paves up to n cells outward from the centre, lowest key first, and stops early when the heap
  // runs dry. A cell is marked when it is enqueued, not when it is paved, so it cannot enter the
  // heap twice. Epochs start at 1 here, which keeps the initial zeros in marks_ from looking
  // marked.
  void grow(Cell centre, std::int32_t n) {
    if (marks_.empty()) marks_.assign(static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_), 0);
    ++epoch_;
    marked_.clear();
    heap_.clear();
    area_.clear();
    heap_.push({0, centre.first, centre.second});
    mark(centre.first, centre.second);
    const X87Value three = x87::load_f64(3.0);
    for (std::int32_t k = 0; k < n && !heap_.empty(); ++k) {
      const GrowthEntry e = heap_.pop();
      c_.grid.cell_native(e.x, e.y).tile = static_cast<std::uint32_t>(c_.tiles.pave);
      area_.emplace_back(e.x, e.y);
      for (const auto& [dx, dy] : kDirections) {
        const std::int32_t nx = e.x + dx;
        const std::int32_t ny = e.y + dy;
        if (!grows_into(nx, ny)) continue;
        const std::uint32_t w = c_.rng.next_word();
        const std::int32_t dist = std::max(std::abs(centre.second - ny), std::abs(centre.first - nx));
        // The key is the larger of the two axis distances plus up to about 3 of jitter, which
        // roughens the outline. A cell 4 away with a scaled word of 0.5 gets 5.5 and waits behind
        // one 5 away with 0.1, which gets 5.3.
        const X87Value key =
            X87Chop53::add(X87Chop53::mul(X87Chop53::mul(x87::load_word(w), three), x87::unit_scale()), load_int(dist));
        mark(nx, ny);
        heap_.push({X87Chop53::store_f32_masked_chop(key), nx, ny});
      }
    }
  }

  // Enough cells, and a box smaller than the cells times the compactness.
  bool compact() const {
    if (area_.size() < static_cast<std::size_t>(kMinCells)) return false;
    const Box box = box_of(area_);
    const std::int64_t box_area = static_cast<std::int64_t>(box.w) * box.h;
    const X87Value limit = X87Chop53::mul(load_int(static_cast<std::int64_t>(area_.size())), factor_);
    // With 120 cells and a factor of 1.6 the limit is 192, so a 13 by 14 box (182) passes and a 14
    // by 14 box (196) fails.
    return X87Chop53::compare(load_int(box_area), limit) < 0;
  }

  bool claimed_pave(std::int32_t x, std::int32_t y) const {
    const grid::GridCell* cell = c_.grid.get(x, y);
    return cell != nullptr && c_.scratch.get(x, y).in_start_area != 0 &&
           cell->tile == static_cast<std::uint32_t>(c_.tiles.pave);
  }

  void pavement_pieces(const std::vector<Cell>& core) {
    if (core.size() < 3) return;
    const auto len = static_cast<std::int32_t>(core.size());
    // Cells are drawn with replacement, so one may be picked several times; a core of 200 cells
    // gets 66 draws.
    for (std::int32_t k = 0; k < len / 3; ++k) {
      const auto [x, y] = core[static_cast<std::size_t>(c_.rng.uniform(0, len - 1))];
      const std::int32_t r = c_.rng.uniform(0, 6);
      // Pieces 0 to 3 are stamped without a check. Pieces 4 to 6 need a claimed, still plain 2 by
      // 2 square, so earlier stamps can block them.
      if (r < 4 ||
          (claimed_pave(x, y) && claimed_pave(x, y + 1) && claimed_pave(x + 1, y) && claimed_pave(x + 1, y + 1)))
        stamp(c_, c_.tiles.misc_pave, r, x, y);
    }
  }

  UrbanContext& c_;
  const urban_records::UrbanParams& p_;
  urban_records::ObjectOutput& out_;
  const std::int32_t side_;
  std::int32_t scale_ = 1000;
  X87Value mean_;
  X87Value deviation_;
  X87Value factor_;
  GrowthHeap heap_;
  std::vector<Cell> area_;
  std::vector<std::uint32_t> marks_;  // per scratch index, the growth that enqueued the cell
  std::uint32_t epoch_ = 0;
  std::vector<std::size_t> marked_;  // the map cells the latest growth enqueued
};

}  // namespace

AreaPlan plan_areas(const UrbanContext& context, const urban_records::UrbanParams& params) {
  if (params.tilm_mode == 0) {
    const X87Value level = X87Chop53::add(load_int(params.presence_level), x87::load_f64(0.32));
    // The fraction is dropped: level 1 gives 1.32 * 3 = 3.96 and so 3 areas, while level 0 gives
    // 0.96 and so none.
    const std::int64_t areas = *X87Chop53::ftol_i64(X87Chop53::mul(level, x87::load_f64(3.0)));
    return {static_cast<std::int32_t>(areas), 1000, 9};
  }
  std::int64_t clear = 0;
  const auto side = static_cast<std::int32_t>(context.grid.side());
  for (std::int32_t y = 0; y < side; ++y)
    for (std::int32_t x = 0; x < side; ++x)
      if (const grid::GridCell* cell = context.grid.get(x, y);
          cell != nullptr && clear_ground(*cell) && cell->overlay == -1 && context.scratch.get(x, y).in_start_area == 0)
        ++clear;
  return tilm_plan(clear, params.map_width, params.map_height, params.presence_percent);
}

// Derives the plan in integer arithmetic, so the order of the divisions matters. With 10000 clear
// cells on a 100 by 100 map at 50 percent, a is 666, k is 12000 / 666 = 18, and areas is 17 * 49 /
// 99 + 1 = 9. One percent gives one area and 100 percent gives k.
AreaPlan tilm_plan(std::int64_t clear_cells, std::int32_t map_width, std::int32_t map_height, std::int32_t percent) {
  const std::int64_t a = std::clamp<std::int64_t>(2ll * map_width * map_height / 30, 300, 1700);
  const std::int64_t k = std::max<std::int64_t>(clear_cells * 120 / 100 / a, 1);
  const std::int64_t p = std::clamp(percent, 1, 100);
  const std::int64_t areas = (k - 1) * (p - 1) / 99 + 1;
  const std::int64_t x = a * areas * 30;
  // Large plans get a smaller structure scale: 100 areas of 1700 cells make x 5100000, and 2400000
  // / (750 + 3000) is 640.
  const std::int64_t scale = x < 3265700 ? 1000 : 2400000 / (x / 6800 + x / 1700);
  return {static_cast<std::int32_t>(areas), static_cast<std::int32_t>(scale), static_cast<std::int32_t>(3 * areas + 9)};
}

void GrowthHeap::push(GrowthEntry entry) {
  std::size_t i = entries_.size();
  entries_.push_back(entry);
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    // An entry with an equal key stays below its parent. Changing this tie rule would change which
    // cells are paved first.
    if (entries_[parent].key <= entries_[i].key) break;
    std::swap(entries_[parent], entries_[i]);
    i = parent;
  }
}

// The caller must check that the heap is not empty. The last entry moves to the top and sinks,
// going left when both children have equal keys.
GrowthEntry GrowthHeap::pop() {
  const GrowthEntry top = entries_.front();
  entries_.front() = entries_.back();
  entries_.pop_back();
  std::size_t i = 0;
  const std::size_t n = entries_.size();
  while (2 * i + 1 < n) {
    std::size_t child = 2 * i + 1;
    if (child + 1 < n && entries_[child + 1].key < entries_[child].key) ++child;
    if (!(entries_[child].key < entries_[i].key)) break;
    std::swap(entries_[child], entries_[i]);
    i = child;
  }
  return top;
}

void trim_border(const grid::RmgGrid& grid, std::int32_t pave, std::vector<Cell>& core) {
  // Walking from the back keeps the positions still to be visited valid when an entry is erased.
  for (std::size_t i = core.size(); i-- > 0;) {
    const auto [x, y] = core[i];
    for (const auto& [dx, dy] : kDirections) {
      const grid::GridCell* n = grid.get(x + dx, y + dy);
      if (n != nullptr && n->tile != static_cast<std::uint32_t>(pave) && i < core.size())
        core.erase(core.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

Box box_of(std::span<const Cell> core) {
  // The starting values assume coordinates from 0 to 999. An empty core would give a negative
  // width and height, so callers pass at least one cell.
  std::int32_t min_x = 999;
  std::int32_t min_y = 999;
  std::int32_t max_x = 0;
  std::int32_t max_y = 0;
  for (const auto& [x, y] : core) {
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
  }
  // Width and height count both end cells: x from 3 to 6 gives 4.
  return {min_x, min_y, max_x + 1 - min_x, max_y + 1 - min_y};
}

void stamp(UrbanContext& context, std::int32_t base, std::int32_t offset, std::int32_t x, std::int32_t y) {
  // An absent set is -1, and adding an offset to it would name an unrelated tile, such as 2 for
  // offset 3.
  if (base < 0) return;
  ramp::stamp_iso_block(context.grid, context.scratch, context.tile_blocks, base + offset, x, y, -1, std::nullopt);
}

void run(UrbanContext& context, const urban_records::UrbanParams& params, urban_records::ObjectOutput& output) {
  // Without a pavement set a town would paint cells with no tile; none grows.
  if (context.tiles.pave < 0) return;
  Towns(context, params, output).go();
}

}  // namespace map::rmg::urban_areas
