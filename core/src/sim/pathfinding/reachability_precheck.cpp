/*
 * Looks for a zone route between two zones by searching a hierarchy of zone graphs from the top
 * level down. zone_precheck lifts start and goal through their parents, then runs one
 * cheapest-route search per level, and the zones marked at one level restrict the search below it.
 * A null level result means no route and ends the precheck, while errors travel separately. Costs
 * are singles summed with emulated x87 arithmetic, to which an active threat weight can add.
 * Searches reuse a per-thread scratch, and a memo can supply level results.
 */
#include "sim/pathfinding/reachability_precheck.h"

#include <algorithm>
#include <bit>
#include <memory>

#include <fmt/format.h>

#include "sim/pathfinding/passability.h"
#include "util/panic.h"

namespace sim::pathfinding::zone_hierarchy {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr std::uint8_t kExemptZoneType = 1;
constexpr std::uint32_t kCheapSumLimit = 16777216;  // 2^24: below it a sum of singles is exact

float as_float(NativeF32Bits bits) { return std::bit_cast<float>(bits.bits()); }

// The 4 x 4 region corners relative to an anchor.
constexpr std::array<std::array<std::int32_t, 2>, 4> kCorner = {{{0, 0}, {4, 0}, {0, 4}, {4, 4}}};
// By direction from u's anchor to v's: u's corners (p, q), then v's (r, s).
constexpr std::array<std::array<std::uint8_t, 4>, 8> kCornerPairs = {{
    {0, 1, 2, 3},
    {1, 1, 2, 2},
    {1, 3, 0, 2},
    {3, 3, 0, 0},
    {2, 3, 0, 1},
    {2, 2, 1, 1},
    {0, 2, 1, 3},
    {0, 0, 3, 3},
}};

constexpr std::int16_t wrap16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

// Sums of threat values wrap in 32 bits; the halving is arithmetic.
constexpr std::int32_t halved_sum(std::int32_t a, std::int32_t b) {
  // Adding as unsigned makes overflow wrap instead of being undefined. The shift rounds down and
  // not toward zero: 5 and -8 sum to -3 and give -2.
  const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  return sum >> 1;
}

struct Region {
  std::int32_t top_left_x = 0;
  std::int32_t top_left_y = 0;
  std::int16_t anchor_x = 0;
  std::int16_t anchor_y = 0;
};

// Seeds count from 1 along rows of q regions, each 4 cells wide. Seed 23 with q 10 is column 2,
// row 2, with top left (8, 4) and anchor (8, 3), since an odd offset moves the anchor back one
// cell. Seed 0 gives column -1 and row 0, so coordinates can be negative.
Region region_of_seed(std::int32_t seed, std::int32_t q) {
  const std::int32_t column = (seed - 1) % q;
  const std::int32_t row = (seed - column) / q;
  const auto low = [](std::int32_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) & 1); };
  Region region;
  region.top_left_x = 4 * column;
  region.top_left_y = 4 * row - 4;
  region.anchor_x = wrap16(4 * column - low(column));
  region.anchor_y = wrap16((4 * row - 4) - low(row - 1));
  return region;
}

std::uint8_t direction_between(std::int16_t ux, std::int16_t uy, std::int16_t vx, std::int16_t vy) {
  const int dx = (vx > ux) - (vx < ux);
  const int dy = (vy > uy) - (vy < uy);
  if (dx == 0) return dy < 0 ? 0 : 4;
  if (dy == 0) return dx > 0 ? 2 : 6;
  if (dx > 0) return dy < 0 ? 1 : 3;
  return dy > 0 ? 5 : 7;
}

// Node indices by their nodes' costs, compared as singles.
struct ByCost {
  // Points to the vector and not to its data, so the comparison stays valid when appended nodes
  // move the storage.
  const std::vector<PrecheckNode>* nodes;
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    return as_float((*nodes)[a].cost) < as_float((*nodes)[b].cost);
  }
};

class LevelSearch {
 public:
  LevelSearch(PrecheckScratch& scratch, const ZoneLevelGraph& graph, std::size_t level, MovementZone movement_zone,
              const MarkedZones* allowed, const std::set<ZoneEdgeKey>& exclusions, const ThreatInput* threat)
      : scratch_(scratch),
        graph_(graph),
        level_(level),
        movement_zone_(movement_zone),
        allowed_(allowed),
        exclusions_(exclusions),
        threat_(threat) {}

  ByCost before() const { return ByCost{&scratch_.nodes}; }

  // The goal is tested when popped and not when first found, so cheaper routes to it can still
  // turn up in between. An unknown zone or an emptied heap gives a null result, not an error.
  // Equal start and goal answer at once, without touching the scratch.
  LevelAnswer run(std::uint32_t start, std::uint32_t goal) {
    const std::size_t n = graph_.records.size();
    if (graph_.record(start) == nullptr || graph_.record(goal) == nullptr) return SharedLevelResult{};
    if (start == goal) return route_of({start});

    if (threat_ != nullptr) {
      auto weight = X87Chop53::load_f64(threat_->weight.bits());
      if (!weight) util::invariant_failed("an active threat weight loads");
      weight_ = *weight;
    }
    scratch_.costs.begin(n, NativeF32Bits{});
    scratch_.nodes.clear();
    scratch_.heap.slots.clear();
    scratch_.nodes.push_back(PrecheckNode{start, NativeF32Bits{}, std::nullopt});
    scratch_.costs.set(start, NativeF32Bits{});
    push(0);

    while (const auto popped = scratch_.heap.pop(before())) {
      // A copy, because visit() appends to the nodes and can move their storage while this node's
      // edges are still being walked.
      const PrecheckNode node = scratch_.nodes[*popped];
      if (node.zone == goal) return route_to(*popped);
      const auto& edges = graph_.edges.at(node.zone);
      for (std::size_t e = 0; e < edges.size(); ++e) {
        const ZoneEdgeRecord edge = edges[e];
        auto visited = visit(node, *popped, edge);
        if (!visited) return std::unexpected(std::move(visited.error()));
      }
    }
    return SharedLevelResult{};
  }

 private:
  void push(std::uint32_t node) { scratch_.heap.push(node, before()); }

  // The route-forming and passability tests of a neighbour.
  bool admits(std::uint32_t u, std::uint32_t v, const ZoneRecord& record) const {
    // Type 1 zones need no marked parent, but still have to pass the tests below.
    if (allowed_ != nullptr && record.zone_type != kExemptZoneType && !allowed_->contains(record.parent)) return false;
    if (record.zone_type > 7) return false;
    if (!passability::is_passable_for_zone(record.zone_type, movement_zone_)) return false;
    return u == 0 || v == 0 || u == v || !exclusions_.contains(zone_edge_key(u, v));
  }

  util::Result<std::int32_t> seed_of(std::uint32_t zone) const {
    const ZoneRecord* record = graph_.record(zone);
    if (record != nullptr && record->native_threat_index) return *record->native_threat_index;
    // Only zone 0 may lack a seed; it falls back to seed 0.
    if (zone == 0) return 0;
    return util::fail("hierarchy level{} zone{} lacks native threat seed", level_, zone);
  }

  util::Result<std::int32_t> threat_at(std::int32_t x, std::int32_t y) const {
    const CellGrid grid = CellGrid::for_extent(graph_.width, graph_.height);
    return threat_->threat(native_threat_index(grid, wrap16(x), wrap16(y)));
  }

  // Averages the lower threat on each side of the border between two regions. With v to the east,
  // u gives corners (4, 0) and (4, 4) and v gives (0, 0) and (0, 4); a diagonal neighbour uses one
  // corner of each, listed twice. Regions with the same anchor average their top left values
  // instead.
  util::Result<std::int32_t> level_two_estimate(std::int32_t seed_u, std::int32_t seed_v) const {
    const CellGrid grid = CellGrid::for_extent(graph_.width, graph_.height);
    const auto q = static_cast<std::int32_t>(grid.side() / 4 + 2);
    const Region u = region_of_seed(seed_u, q);
    const Region v = region_of_seed(seed_v, q);
    if (u.anchor_x == v.anchor_x && u.anchor_y == v.anchor_y) {
      const auto tv = threat_at(v.top_left_x, v.top_left_y);
      if (!tv) return tv;
      const auto tu = threat_at(u.top_left_x, u.top_left_y);
      if (!tu) return tu;
      return halved_sum(*tv, *tu);
    }
    const auto& pairs = kCornerPairs[direction_between(u.anchor_x, u.anchor_y, v.anchor_x, v.anchor_y)];
    std::array<std::int32_t, 4> values{};
    for (std::size_t i = 0; i < 4; ++i) {
      const Region& at = i < 2 ? u : v;
      const auto& corner = kCorner[pairs[i]];
      const auto value = threat_at(at.anchor_x + corner[0], at.anchor_y + corner[1]);
      if (!value) return value;
      values[i] = *value;
    }
    return halved_sum(std::min(values[0], values[1]), std::min(values[2], values[3]));
  }

  // Level 1 charges the threat of the entered zone and level 2 the estimate between both zones. On
  // other levels t stays 0, so threat adds nothing. The weighted value becomes an integer before
  // it joins the cost.
  util::Result<std::int32_t> threat_part(std::uint32_t u, std::uint32_t v) const {
    std::int32_t t = 0;
    if (level_ == 1) {
      const auto seed = seed_of(v);
      if (!seed) return std::unexpected(seed.error());
      auto value = threat_->threat(*seed);
      if (!value) return value;
      t = *value;
    } else if (level_ == 2) {
      const auto seed_u = seed_of(u);
      if (!seed_u) return std::unexpected(seed_u.error());
      const auto seed_v = seed_of(v);
      if (!seed_v) return std::unexpected(seed_v.error());
      auto value = level_two_estimate(*seed_u, *seed_v);
      if (!value) return value;
      t = *value;
    }
    return X87Chop53::ftol_i32_low_masked(X87Chop53::mul(X87Chop53::load_i32(t), weight_));
  }

  // Each addition rounds on its own, so changing the order of entry cost, cost so far, threat and
  // corner cost can change the stored bits and with them the route chosen. The short path serves
  // plain edges without a threat part while the cost is in [0, 2^24).
  static NativeF32Bits candidate_cost(NativeF32Bits c, std::uint8_t k, std::int32_t h, std::uint8_t flag) {
    const float cost = as_float(c);
    if (flag == 0 && h == 0 && cost >= 0.0F && cost < static_cast<float>(kCheapSumLimit)) {
      return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(util::native_x87::chop_sum_f32(cost, k)));
    }
    const auto loaded = X87Chop53::load_f32(c.bits());
    if (!loaded) util::invariant_failed("finite precheck node cost");
    X87Value sum = X87Chop53::add(X87Chop53::load_i32(k), *loaded);
    if (h != 0) sum = X87Chop53::add(sum, X87Chop53::load_i32(h));
    if (flag != 0) {
      const auto corner = X87Chop53::load_f64(kCornerEdgeCostBits);
      if (!corner) util::invariant_failed("native 0.001 edge cost");
      sum = X87Chop53::add(sum, *corner);
    }
    const auto stored = X87Chop53::store_f32(sum);
    if (!stored) util::invariant_failed("bounded hierarchy cost");
    return NativeF32Bits::from_bits(*stored);
  }

  // Without threat the admission tests run first. With threat they run after the threat part and
  // the cost comparison, so a threat error ends the search even for a neighbour that admits()
  // would refuse.
  util::Result<> visit(const PrecheckNode& node, std::uint32_t node_index, const ZoneEdgeRecord& edge) {
    const std::uint32_t u = node.zone;
    const std::uint32_t v = edge.neighbor;
    const ZoneRecord* record = graph_.record(v);
    if (record == nullptr) return {};
    std::int32_t h = 0;
    if (threat_ == nullptr) {
      if (!admits(u, v, *record)) return {};
    } else {
      const auto part = threat_part(u, v);
      if (!part) return std::unexpected(part.error());
      h = *part;
      if (record->zone_type > 7) return {};
    }
    const NativeF32Bits candidate = candidate_cost(node.cost, kZoneTypeEntryCost[record->zone_type], h, edge.flag);
    // An equal cost does not replace the known one, so the first route found wins a tie.
    if (const NativeF32Bits* known = scratch_.costs.get(v);
        known != nullptr && !(as_float(candidate) < as_float(*known))) {
      return {};
    }
    if (threat_ != nullptr && !admits(u, v, *record)) return {};
    scratch_.costs.set(v, candidate);
    // A cheaper route appends a new node and leaves the old one in place, so indices held by the
    // heap and by `from` links stay valid.
    scratch_.nodes.push_back(PrecheckNode{v, candidate, node_index});
    push(static_cast<std::uint32_t>(scratch_.nodes.size() - 1));
    return {};
  }

  static SharedLevelResult route_of(std::vector<std::uint32_t> zones) {
    auto result = std::make_shared<PrecheckLevelResult>();
    result->marked_zones = MarkedZones::of(zones);
    result->zone_route = std::move(zones);
    return result;
  }

  SharedLevelResult route_to(std::uint32_t node_index) const {
    std::vector<std::uint32_t> zones;
    for (std::optional<std::uint32_t> at = node_index; at; at = scratch_.nodes[*at].from) {
      zones.push_back(scratch_.nodes[*at].zone);
    }
    std::ranges::reverse(zones);
    return route_of(std::move(zones));
  }

  PrecheckScratch& scratch_;
  const ZoneLevelGraph& graph_;
  std::size_t level_;
  MovementZone movement_zone_;
  const MarkedZones* allowed_;
  const std::set<ZoneEdgeKey>& exclusions_;
  const ThreatInput* threat_;
  X87Value weight_{};
};

struct ScratchSlot {
  PrecheckScratch scratch;
  bool borrowed = false;
};

thread_local ScratchSlot PRECHECK_SCRATCH;

}  // namespace

// The first weight asked about binds this memo for good, and other weights get false. Bits are
// compared, so 0.0 and -0.0 count as different.
bool ThreatPrecheckMemo::holds(NativeF64Bits weight) {
  std::call_once(stored_once_, [&] { stored_bits_ = weight.bits(); });
  return stored_bits_ == weight.bits();
}

LevelAnswer search_precheck_level_in(PrecheckScratch& scratch, const ZoneLevelGraph& graph, std::size_t level,
                                     std::uint32_t start, std::uint32_t goal, MovementZone movement_zone,
                                     const MarkedZones* allowed_parents, const std::set<ZoneEdgeKey>& exclusions,
                                     const ThreatInput* threat) {
  return LevelSearch(scratch, graph, level, movement_zone, allowed_parents, exclusions, threat).run(start, goal);
}

LevelAnswer search_precheck_level(const ZoneLevelGraph& graph, std::size_t level, std::uint32_t start,
                                  std::uint32_t goal, MovementZone movement_zone, const MarkedZones* allowed_parents,
                                  const std::set<ZoneEdgeKey>& exclusions, const ThreatInput* threat) {
  ScratchSlot& slot = PRECHECK_SCRATCH;
  if (slot.borrowed) util::invariant_failed("zone precheck re-entered: a precheck must not start another");
  // Clears the flag on every way out, so an error return does not block the thread's next search.
  struct Release {
    ScratchSlot& slot;
    ~Release() { slot.borrowed = false; }
  };
  slot.borrowed = true;
  const Release release{slot};
  return search_precheck_level_in(slot.scratch, graph, level, start, goal, movement_zone, allowed_parents, exclusions,
                                  threat);
}

// Returns an error, an empty optional for no route, or a result with every level filled. A weight
// at or below the threshold counts as no threat.
PrecheckAnswer zone_precheck(const ZoneHierarchy& hierarchy, std::uint32_t start, std::uint32_t goal,
                             MovementZone movement_zone, const ZonePrecheckExclusions& exclusions,
                             const ThreatInput* threat, ThreatPrecheckMemo* threat_memo) {
  bool threat_active = false;
  if (threat != nullptr) {
    const auto weight = X87Chop53::load_f64(threat->weight.bits());
    if (!weight) return std::unexpected(util::Error(weight.error()));
    const auto threshold = X87Chop53::load_f64(kThreatWeightThresholdBits);
    if (!threshold) util::invariant_failed("native threshold");
    threat_active = X87Chop53::compare(*weight, *threshold) == std::strong_ordering::greater;
  }

  const auto& levels = hierarchy.levels();
  std::array<std::uint32_t, kLevelCount> starts{start};
  std::array<std::uint32_t, kLevelCount> goals{goal};
  for (std::size_t l = 0; l + 1 < kLevelCount; ++l) {
    const ZoneRecord* s = levels[l].record(starts[l]);
    const ZoneRecord* g = levels[l].record(goals[l]);
    if (s == nullptr || g == nullptr) return std::optional<ZonePrecheckResult>{};
    starts[l + 1] = s->parent;
    goals[l + 1] = g->parent;
  }
  if (levels[2].record(starts[2]) == nullptr || levels[2].record(goals[2]) == nullptr) {
    return std::optional<ZonePrecheckResult>{};
  }

  PrecheckMemo* memo = nullptr;
  // The memo key holds neither exclusions nor the weight, so a memo is used only with empty
  // exclusions and a weight that is inactive or bound by holds(). That call comes last in its
  // condition, so a search barred by exclusions does not bind the memo.
  if (exclusions.empty() && !threat_active) {
    memo = &hierarchy.memo();
  } else if (exclusions.empty() && threat_memo != nullptr && threat_memo->holds(threat->weight)) {
    memo = &threat_memo->memo();
  }
  const ThreatInput* active = threat_active ? threat : nullptr;

  ZonePrecheckResult result;
  for (std::size_t l = kLevelCount; l-- > 0;) {
    // Each search needs the marked zones of the level above, hence the downward order. The pointer
    // stays good because `result` keeps that level's shared answer.
    const MarkedZones* allowed = l + 1 < kLevelCount ? &result.levels[l + 1]->marked_zones : nullptr;
    const auto search = [&] {
      return search_precheck_level(levels[l], l, starts[l], goals[l], movement_zone, allowed, exclusions.levels[l],
                                   active);
    };
    // The allowed zones need no place in the key: without exclusions they follow from the same
    // start and goal through their parents.
    const PrecheckKey key{starts[l], goals[l], static_cast<std::uint8_t>(movement_zone)};
    auto answer = memo != nullptr ? memo->answer(l, key, search) : search();
    if (!answer) return std::unexpected(std::move(answer.error()));
    if (!*answer) return std::optional<ZonePrecheckResult>{};
    result.levels[l] = std::move(*answer);
  }
  if (std::ranges::any_of(result.levels, [](const auto& level) { return level == nullptr; })) {
    util::invariant_failed("every level passed or the precheck failed");
  }
  return result;
}

// Empty exclusions make every call eligible for a memo; with an active threat it still takes a
// threat_memo bound to the same weight.
PrecheckAnswer zone_precheck_flat_memoized(const ZoneHierarchy& hierarchy, std::uint32_t start, std::uint32_t goal,
                                           MovementZone movement_zone, const ThreatInput* threat,
                                           ThreatPrecheckMemo* threat_memo) {
  return zone_precheck(hierarchy, start, goal, movement_zone, ZonePrecheckExclusions{}, threat, threat_memo);
}

// The corridor keeps a pointer to `level0_zones`, so those must outlive it. Allowed zones and
// route come from level 0, the last level searched.
core::ZoneCorridor zone_corridor(const core::CellZones& level0_zones, const ZonePrecheckResult& result) {
  core::ZoneCorridor corridor;
  corridor.zone_level = &level0_zones;
  corridor.allowed_zones = result.level(0).marked_zones.words;
  corridor.corridor_cells = core::CellBytes{level0_zones.width, level0_zones.height, {}};
  corridor.zone_route = result.level(0).zone_route;
  return corridor;
}

}  // namespace sim::pathfinding::zone_hierarchy
