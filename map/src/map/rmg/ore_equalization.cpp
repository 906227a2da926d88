/*
 * Evens out the starts' ore in two distance bands by editing overlays in the grid directly.
 * equalize_ore derives a typical ore thickness from the whole grid, then runs equalize_ring on the
 * near band and on the far one, whose floor comes from the near band's target, so that order is
 * fixed. equalize_ring measures the starts once and hands each nonzero difference to a fresh
 * StartRing, which edits just the cells its own start owns. One generator runs through both bands,
 * so an added or reordered draw changes the placements after it.
 */
#include "map/rmg/ore_equalization.h"

#include <algorithm>
#include <array>
#include <deque>
#include <tuple>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiberium.h"

namespace map::rmg::ore_equalization {

namespace {

using fairness::Start;

// The order decides which neighbours are filled when the deficit runs out midway, and which draw
// each one gets.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kSteps = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::uint32_t kSeedMix = 0xFA12;

bool is_gem(std::int32_t overlay) { return overlay >= tiberium::kGemBase && overlay < tiberium::kGemBase + 12; }
bool is_ore(std::int32_t overlay) { return overlay >= tiberium::kOreBase && overlay < tiberium::kOreBase + 12; }

std::int64_t distance_sq(Start a, std::int32_t x, std::int32_t y) {
  const std::int64_t dx = static_cast<std::int64_t>(a.first) - x;
  const std::int64_t dy = static_cast<std::int64_t>(a.second) - y;
  return dx * dx + dy * dy;
}

// Ties on the key fall back to y, then x, so two different cells never compare equal and the order
// does not depend on the scan that collected them.
struct Keyed {
  std::int64_t key;
  std::int32_t y;
  std::int32_t x;
  friend bool operator<(const Keyed& a, const Keyed& b) {
    return std::tie(a.key, a.y, a.x) < std::tie(b.key, b.y, b.x);
  }
};

// Serves one start and one ring for a single equalize call, since ore_ is filled along the way and
// never cleared.
class StartRing {
 public:
  StartRing(const fairness::FairCtx& ctx, std::span<const Start> starts, std::size_t k, OreRing ring,
            std::int64_t max_amount, rng::RmgRng& rng)
      : ctx_(ctx),
        starts_(starts),
        k_(k),
        ring_{ring.inner, ring.outer},
        preferred_(ring.preferred),
        max_amount_(max_amount),
        rng_(rng) {}

  void equalize(std::int64_t deficit) {
    deficit_ = deficit;
    std::vector<Keyed> ore;
    fairness::square(starts_[k_], ring_.outer, [&](std::int32_t x, std::int32_t y) {
      if (!mine(x, y) || !ctx_.in_play(x, y)) return;
      const std::int32_t o = ctx_.grid.get(x, y)->overlay;
      if (is_gem(o) || is_ore(o)) ore.push_back({distance_sq(starts_[k_], x, y), y, x});
    });
    std::stable_sort(ore.begin(), ore.end());
    for (const Keyed& c : ore) ore_.push_back({c.x, c.y});
    if (deficit_ < 0) {
      remove();
    } else if (deficit_ > 0) {
      add();
    }
  }

 private:
  bool mine(std::int32_t x, std::int32_t y) const {
    const auto [in_ring, nearest] = fairness::owner(starts_, x, y, ring_);
    return in_ring && nearest == k_;
  }
  grid::GridCell& cell(Start c) const { return *ctx_.grid.get_mut(c.first, c.second); }

  void remove() {
    // Walks from the farthest cell inwards and skips a cell whose value would overshoot. With a
    // deficit of -5 and values 4, 3, 1 from the outside, 4 goes (-1), 3 stays, 1 goes (0).
    for (std::size_t i = ore_.size(); i-- > 0 && deficit_ != 0;) {
      grid::GridCell& c = cell(ore_[i]);
      const std::int64_t value = fairness::ore_value(c.overlay, c.overlay_data);
      if (deficit_ + value > 0) continue;
      c.overlay = -1;
      c.overlay_data = 0;
      deficit_ += value;
    }
  }

  void place(Start c) {
    const std::int32_t kind = rng_.uniform(0, 11);
    // Capped by the deficit so that a placement cannot overshoot: deficit 3 with max amount 8
    // gives 3, stored as 2.
    const std::int64_t amount = std::clamp<std::int64_t>(std::min(deficit_, max_amount_), 1, 12);
    grid::GridCell& g = cell(c);
    g.overlay = tiberium::kOreBase + kind;
    g.overlay_data = static_cast<std::uint8_t>(amount - 1);
    // The new cell joins both lists: queue_ lets it spread further, ore_ lets the thickening in
    // add reach it.
    ore_.push_back(c);
    queue_.push_back(c);
    deficit_ -= amount;
  }

  // Spreads from the queue; true when the deficit is met.
  bool grow() {
    while (!queue_.empty()) {
      const Start v = queue_.front();
      queue_.pop_front();
      for (const auto& [dx, dy] : kSteps) {
        if (deficit_ < 1) break;
        const std::int32_t nx = v.first + dx;
        const std::int32_t ny = v.second + dy;
        if (mine(nx, ny) && ctx_.takes_ore(nx, ny)) place({nx, ny});
      }
      if (deficit_ <= 0) return true;
    }
    return false;
  }

  void add() {
    std::vector<Keyed> candidates;
    const std::int64_t preferred_sq = static_cast<std::int64_t>(preferred_) * preferred_;
    fairness::square(starts_[k_], ring_.outer, [&](std::int32_t x, std::int32_t y) {
      if (mine(x, y) && ctx_.takes_ore(x, y)) {
        const std::int64_t d = distance_sq(starts_[k_], x, y);
        // The key compares squared distances: for a preferred radius of 7, a cell 5 across and 5
        // down has 50 against 49, so key 1.
        candidates.push_back({d > preferred_sq ? d - preferred_sq : preferred_sq - d, y, x});
      }
    });
    std::stable_sort(candidates.begin(), candidates.end());
    // Existing ore spreads first, nearest to the start first; new patches are seeded only if that
    // falls short.
    queue_.assign(ore_.begin(), ore_.end());
    if (grow()) return;
    for (const Keyed& c : candidates) {
      if (deficit_ <= 0) return;
      // Growth from an earlier seed may have filled this cell since the list was built.
      if (!ctx_.takes_ore(c.x, c.y)) continue;
      place({c.x, c.y});
      if (deficit_ <= 0) return;
      if (grow()) return;
    }
    bool raised = true;
    while (raised && deficit_ > 0) {
      raised = false;
      for (const Start& s : ore_) {
        if (deficit_ < 1) break;
        grid::GridCell& g = cell(s);
        // 11 is the thickest stage, the same limit as the 12 units in place. The outer loop ends
        // once a full pass finds no cell left to raise.
        if (g.overlay_data > 10) continue;
        ++g.overlay_data;
        deficit_ -= is_gem(g.overlay) ? 2 : is_ore(g.overlay) ? 1 : 0;
        raised = true;
      }
    }
  }

  const fairness::FairCtx& ctx_;
  std::span<const Start> starts_;
  std::size_t k_;
  fairness::Ring ring_;
  std::int32_t preferred_;
  std::int64_t max_amount_;
  rng::RmgRng& rng_;
  // Positive while ore is missing, negative while there is too much.
  std::int64_t deficit_ = 0;
  std::vector<Start> ore_;
  std::deque<Start> queue_;
};

}  // namespace

std::int64_t equalize_ring(const fairness::FairCtx& ctx, std::span<const Start> starts, OreRing ring,
                           std::int64_t floor, std::int64_t max_amount, rng::RmgRng& rng) {
  const std::vector<std::int64_t> values = fairness::ore_by_start(ctx, starts, {ring.inner, ring.outer});
  if (values.empty()) return 0;
  std::vector<std::int64_t> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  // For an even count this is the upper of the two middle values: 10, 20, 30, 40 gives 30.
  std::int64_t target = sorted[sorted.size() / 2];
  if (floor > target) target = floor;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::int64_t deficit = target - values[k];
    if (deficit == 0) continue;
    StartRing(ctx, starts, k, ring, max_amount, rng).equalize(deficit);
  }
  return target;
}

void equalize_ore(const fairness::FairCtx& ctx, std::span<const Start> starts, std::uint16_t seed) {
  rng::RmgRng rng = rng::RmgRng::seeded(static_cast<std::uint32_t>(seed) ^ kSeedMix);
  std::int64_t sum = 0;
  std::int64_t count = 0;
  const auto side = static_cast<std::int32_t>(ctx.grid.side());
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const grid::GridCell* cell = ctx.grid.get(x, y);
      if (cell == nullptr || !is_ore(cell->overlay)) continue;
      sum += cell->overlay_data + 1;
      ++count;
    }
  }
  // Mean thickness of plain ore, gems left out: overlay data 3, 5 and 8 count as 4 + 6 + 9 = 19,
  // so 6.
  const std::int64_t max_amount = count == 0 ? 1 : std::clamp<std::int64_t>(sum / count, 1, 12);
  const std::int64_t first = equalize_ring(ctx, starts, kOwnField, 0, max_amount, rng);
  equalize_ring(ctx, starts, kSecondField, first / 4, max_amount, rng);
}

}  // namespace map::rmg::ore_equalization
