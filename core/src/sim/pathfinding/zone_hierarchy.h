#pragma once

// The zone hierarchy: three graphs of small zones over the cell grid, level
// 0 over 2 x 2 blocks, level 1 over 4 x 4 and level 2 over 8 x 8. Inside a
// block the cells of one base node that join by height steps of at most one
// level form one zone. Each zone knows its parent (the next coarser level's
// zone at its seed cell), its movement class, its threat region and its
// contacts with neighbouring blocks, bridges and tubes. The hierarchy also
// holds the reachability precheck's memo, which every change of the levels
// empties.
//
// Native addressing: with a native size the coordinates are numbered through
// the native square (see zone_build), and native cells outside the grid keep
// their zones in a margin map keyed by native index.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/cell_grid.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/zone_build.h"
#include "util/error.h"
#include "util/lookup_hasher.h"
#include "util/state_hasher.h"

namespace sim::pathfinding::zone_hierarchy {

using map::cell_grid::CellGrid;
using zone_build::NativeSourceSize;

inline constexpr std::size_t kLevelCount = 3;
inline constexpr std::size_t kMemoShards = 16;
inline constexpr std::uint8_t kNullZoneType = 7;
// Zone ids of a standard grid stay below this.
inline constexpr std::uint64_t kStandardZoneIdLimit = 65536;

// The side of the level's blocks: 2, 4 or 8.
constexpr std::int32_t block_side(std::size_t level) { return std::int32_t{2} << level; }

// The 4 x 4-cell threat region of (x, y) on a grid of side S:
// S/4 + x/4 + (S/4 + 2) * (y/4) + 3, the divisions truncating.
constexpr std::int32_t native_threat_index(CellGrid grid, std::int16_t x, std::int16_t y) {
  const auto quarter = static_cast<std::int32_t>(grid.side() / 4);
  return quarter + x / 4 + (quarter + 2) * (y / 4) + 3;
}

struct ZoneRecord {
  std::uint32_t zone_id = 0;
  std::uint32_t parent = 0;
  std::uint8_t zone_type = kNullZoneType;
  std::optional<std::int32_t> native_threat_index;

  static ZoneRecord from_seed(std::uint32_t zone_id, std::uint32_t parent, std::uint8_t zone_type, std::int16_t x,
                              std::int16_t y, CellGrid grid) {
    return ZoneRecord{zone_id, parent, zone_type, zone_hierarchy::native_threat_index(grid, x, y)};
  }

  friend bool operator==(const ZoneRecord&, const ZoneRecord&) = default;

  static constexpr std::string_view kSavedName = "ZoneRecord";
  template <class V>
  void fields(V& v) {
    v.field("zone_id", zone_id);
    v.field("parent", parent);
    v.field("zone_type", zone_type);
    v.field("native_threat_index", native_threat_index);
  }
};

// flag 1: a contact through a diagonal neighbour beyond the filled block's
// columns; 0 for every other contact.
struct ZoneEdgeRecord {
  std::uint32_t neighbor = 0;
  std::uint8_t flag = 0;

  friend bool operator==(const ZoneEdgeRecord&, const ZoneEdgeRecord&) = default;

  static constexpr std::string_view kSavedName = "ZoneEdgeRecord";
  template <class V>
  void fields(V& v) {
    v.field("neighbor", neighbor);
    v.field("flag", flag);
  }
};

struct ZoneLevelGraph {
  std::vector<std::optional<ZoneRecord>> records;                  // by zone id; slot 0 the null zone
  std::vector<std::vector<ZoneEdgeRecord>> edges;                  // one list per slot, insertion order
  std::vector<std::uint32_t> cell_zone_ids;                        // row-major; 0: none
  std::map<std::uint64_t, std::uint32_t> native_padding_zone_ids;  // never holds 0
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  // The null zone alone, every cell without a zone.
  static ZoneLevelGraph empty(std::uint16_t width, std::uint16_t height);

  // Null for an id out of range or an empty slot.
  const ZoneRecord* record(std::uint32_t zone) const {
    return zone < records.size() && records[zone] ? &*records[zone] : nullptr;
  }
  ZoneRecord* record_mut(std::uint32_t zone) {
    return zone < records.size() && records[zone] ? &*records[zone] : nullptr;
  }

  // Refused when the count does not fit 32 bits, the id is not the count,
  // or the grid is standard and the count reaches 65536.
  bool append_record(const ZoneRecord& record);

  std::optional<std::uint32_t> native_zone_at(std::int16_t x, std::int16_t y, NativeSourceSize native_size) const;
  // Under a native size the native zone, else the per-cell zone with 0
  // outside the grid (never none).
  std::optional<std::uint32_t> zone_at(std::int16_t x, std::int16_t y, NativeSourceSize native_size) const;
  // Whether the coordinate was addressable; zone 0 removes a margin entry.
  bool set_native_zone_at(std::int16_t x, std::int16_t y, NativeSourceSize native_size, std::uint32_t zone);

  friend bool operator==(const ZoneLevelGraph&, const ZoneLevelGraph&) = default;

  static constexpr std::string_view kSavedName = "ZoneLevelGraph";
  template <class V>
  void fields(V& v) {
    v.field("records", records);
    v.field("edges", edges);
    v.field("cell_zone_ids", cell_zone_ids);
    v.field("native_padding_zone_ids", native_padding_zone_ids);
    v.field("width", width);
    v.field("height", height);
  }
};

using ZoneLevels = std::array<ZoneLevelGraph, kLevelCount>;

// --- The precheck memo -------------------------------------------------------

// A bit per zone id: zone z is bit z mod 64 of word z div 64; the words run
// just far enough for the highest id.
struct MarkedZones {
  std::vector<std::uint64_t> words;

  static MarkedZones of(const std::vector<std::uint32_t>& zones);
  bool contains(std::uint32_t zone) const {
    return zone / 64 < words.size() && ((words[zone / 64] >> (zone % 64)) & 1) != 0;
  }
  friend bool operator==(const MarkedZones&, const MarkedZones&) = default;
};

// One level's route, start zone to goal zone, both included.
struct PrecheckLevelResult {
  std::vector<std::uint32_t> zone_route;
  MarkedZones marked_zones;
  friend bool operator==(const PrecheckLevelResult&, const PrecheckLevelResult&) = default;
};

// Null records that there is no route.
using SharedLevelResult = std::shared_ptr<const PrecheckLevelResult>;

struct PrecheckKey {
  std::uint32_t start = 0;
  std::uint32_t goal = 0;
  std::uint8_t movement_zone = 0;
  friend bool operator==(const PrecheckKey&, const PrecheckKey&) = default;
  // The movement zone byte, then start, then goal.
  template <class H>
  void hash_state(H& h) const {
    h.write_u8(movement_zone);
    h.write_u32(start);
    h.write_u32(goal);
  }
};

// 3 x 16 shards of remembered level answers, each behind a reader-writer
// lock. A copy starts empty: the memo is a cache and never changes a result.
class PrecheckMemo {
 public:
  using Answer = util::Result<SharedLevelResult>;

  PrecheckMemo() = default;
  PrecheckMemo(const PrecheckMemo&) {}
  PrecheckMemo& operator=(const PrecheckMemo&) {
    clear();
    return *this;
  }

  // The shard is bits 56 to 59 of (start * 2^32 + goal) * 0x0E3779B97F4A7C15.
  static std::size_t shard_of(const PrecheckKey& key);

  // The remembered answer, or `compute`'s, which is remembered unless it is
  // an error. A shard holding more than 4095 entries is emptied first.
  template <class Compute>
  Answer answer(std::size_t level, const PrecheckKey& key, Compute&& compute);
  void clear();
  std::size_t entries(std::size_t level, std::size_t shard) const;

 private:
  struct Shard {
    mutable std::shared_mutex lock;
    util::lookup_hasher::LookupMap<PrecheckKey, SharedLevelResult, std::equal_to<PrecheckKey>> map;
  };
  Shard& shard(std::size_t level, const PrecheckKey& key);
  std::optional<SharedLevelResult> find(Shard& shard, const PrecheckKey& key);
  SharedLevelResult insert(Shard& shard, const PrecheckKey& key, SharedLevelResult value);

  std::array<std::array<Shard, kMemoShards>, kLevelCount> shards_;
};

template <class Compute>
PrecheckMemo::Answer PrecheckMemo::answer(std::size_t level, const PrecheckKey& key, Compute&& compute) {
  Shard& s = shard(level, key);
  if (auto hit = find(s, key)) return std::move(*hit);
  // Computed with no lock held; two threads computing one key insert equal answers.
  Answer computed = std::forward<Compute>(compute)();
  if (!computed) return computed;
  return insert(s, key, std::move(*computed));
}

class ZoneHierarchy {
 public:
  ZoneHierarchy() = default;
  explicit ZoneHierarchy(ZoneLevels levels) : levels_(std::move(levels)) {}

  const ZoneLevels& levels() const { return levels_; }
  const ZoneLevelGraph& level(std::size_t index) const { return levels_.at(index); }
  // Empties the memo and counts the generation up.
  ZoneLevels& levels_mut();
  PrecheckMemo& memo() const { return memo_; }
  std::uint64_t memo_generation() const { return memo_generation_; }

  // Checks every level against the map; on success the memo is empty and
  // the generation 1.
  static util::Result<ZoneHierarchy> from_saved_levels(ZoneLevels levels, std::uint16_t width, std::uint16_t height,
                                                       NativeSourceSize native_size);

  // No domain tag: the zone grid's history hash wraps this.
  void fold_history_hash(util::state_hasher::StateHasher& hasher) const;

  // The level's zones per cell, as the corridor of the A* search reads them.
  core::CellZones cell_zones(std::size_t level) const;

  friend bool operator==(const ZoneHierarchy& a, const ZoneHierarchy& b) { return a.levels_ == b.levels_; }

 private:
  ZoneLevels levels_;
  mutable PrecheckMemo memo_;
  std::uint64_t memo_generation_ = 1;
};

}  // namespace sim::pathfinding::zone_hierarchy
