#pragma once

// The hierarchical reachability precheck: before an A* search over cells,
// a route of hierarchy zones from the start's zone to the goal's, found
// level 2 first, then level 1 among the children of level 2's route, then
// level 0 likewise. Zone costs are the entry costs of the zones' movement
// classes, a corner contact (edge flag 1) adding 0.001, and optionally a
// threat term. Answers without exclusions or threat are remembered in the
// hierarchy's memo; answers with a threat term in a ThreatPrecheckMemo the
// caller keeps per threat weight.
//
// Many threads may run prechecks on one hierarchy at once; each has its
// own scratch, and a precheck started from inside another on the same
// thread stops the program.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rules/locomotor_type.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/search_table.h"
#include "sim/pathfinding/zone_hierarchy.h"
#include "util/error.h"
#include "util/native_heap.h"
#include "util/native_x87.h"

namespace sim::pathfinding::zone_hierarchy {

using rules::locomotor_type::MovementZone;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// The entry cost of a zone by its movement class 0 to 7.
inline constexpr std::array<std::uint8_t, 8> kZoneTypeEntryCost = {1, 0, 0, 1, 1, 0, 1, 1};
// The open heap holds at most this many nodes; further pushes are dropped.
inline constexpr std::size_t kPrecheckHeapEntries = 9999;
// The threat term is active above this weight (the double 0.00001).
inline constexpr std::uint64_t kThreatWeightThresholdBits = 0x3EE4F8B588E368F1ull;
// The double 0.001 a corner contact adds.
inline constexpr std::uint64_t kCornerEdgeCostBits = 0x3F50624DD2F1A9FCull;

// A pair of zone ids, the smaller first.
using ZoneEdgeKey = std::pair<std::uint32_t, std::uint32_t>;
constexpr ZoneEdgeKey zone_edge_key(std::uint32_t a, std::uint32_t b) {
  return a < b ? ZoneEdgeKey{a, b} : ZoneEdgeKey{b, a};
}

// Per level, the zone pairs that may not be crossed in either direction.
struct ZonePrecheckExclusions {
  std::array<std::set<ZoneEdgeKey>, kLevelCount> levels;
  bool empty() const { return levels[0].empty() && levels[1].empty() && levels[2].empty(); }
};

// The threat value of a 4 x 4-cell threat region, or an error message.
using ThreatCallback = std::function<util::Result<std::int32_t>(std::int32_t threat_index)>;

struct ThreatInput {
  ThreatCallback threat;
  NativeF64Bits weight;
};

// Level 0, level 1, level 2.
struct ZonePrecheckResult {
  std::array<SharedLevelResult, kLevelCount> levels;
  const PrecheckLevelResult& level(std::size_t index) const { return *levels.at(index); }
};

// A memo of threat-weighted answers for the one weight it first served.
class ThreatPrecheckMemo {
 public:
  // The first call stores the weight; every call answers whether it is the stored one.
  bool holds(NativeF64Bits weight);
  PrecheckMemo& memo() { return memo_; }

 private:
  std::once_flag stored_once_;
  std::uint64_t stored_bits_ = 0;
  PrecheckMemo memo_;
};

// The working storage of one level search, one per thread.
struct PrecheckNode {
  std::uint32_t zone = 0;
  NativeF32Bits cost;
  std::optional<std::uint32_t> from;  // the node index it was reached from
};

struct PrecheckScratch {
  search_table::SearchTable<NativeF32Bits> costs;
  std::vector<PrecheckNode> nodes;
  util::native_heap::NativeHeap<std::uint32_t> heap{kPrecheckHeapEntries + 1};
};

using PrecheckAnswer = util::Result<std::optional<ZonePrecheckResult>>;
using LevelAnswer = util::Result<SharedLevelResult>;

PrecheckAnswer zone_precheck(const ZoneHierarchy& hierarchy, std::uint32_t start, std::uint32_t goal,
                             MovementZone movement_zone, const ZonePrecheckExclusions& exclusions,
                             const ThreatInput* threat, ThreatPrecheckMemo* threat_memo);

PrecheckAnswer zone_precheck_flat_memoized(const ZoneHierarchy& hierarchy, std::uint32_t start, std::uint32_t goal,
                                           MovementZone movement_zone, const ThreatInput* threat,
                                           ThreatPrecheckMemo* threat_memo);

// One level's search on this thread's scratch; `threat` is given only
// while the threat term is active.
LevelAnswer search_precheck_level(const ZoneLevelGraph& graph, std::size_t level, std::uint32_t start,
                                  std::uint32_t goal, MovementZone movement_zone, const MarkedZones* allowed_parents,
                                  const std::set<ZoneEdgeKey>& exclusions, const ThreatInput* threat);

LevelAnswer search_precheck_level_in(PrecheckScratch& scratch, const ZoneLevelGraph& graph, std::size_t level,
                                     std::uint32_t start, std::uint32_t goal, MovementZone movement_zone,
                                     const MarkedZones* allowed_parents, const std::set<ZoneEdgeKey>& exclusions,
                                     const ThreatInput* threat);

// The A* corridor of a precheck's level-0 route: the route's zones over
// the level's cell zones (which must outlive the corridor).
core::ZoneCorridor zone_corridor(const core::CellZones& level0_zones, const ZonePrecheckResult& result);

}  // namespace sim::pathfinding::zone_hierarchy
