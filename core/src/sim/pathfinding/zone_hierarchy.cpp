/*
 * Stores and reads zone ids per cell for each level's graph, remembers precheck answers, and
 * checks and hashes the whole hierarchy. With a native size, a coordinate becomes an index in the
 * native square and lands either in the cell array or in the sparse margin map; without one it
 * addresses the cell array directly. Graph changes go through levels_mut, which drops the
 * remembered answers, since they were derived from the old graphs. Records and edge lists grow in
 * step, and restoring saved levels refuses graphs where they differ.
 */
#include "sim/pathfinding/zone_hierarchy.h"

#include <limits>
#include <mutex>

#include "util/panic.h"

namespace sim::pathfinding::zone_hierarchy {

namespace {

// insert clears a shard only when it already holds more than this, so a shard peaks at 4096
// entries and the next insert leaves it with one.
constexpr std::size_t kShardEntryLimit = 4095;
constexpr std::uint64_t kShardMultiplier = 0x0E3779B97F4A7C15ull;

// Where a native coordinate lands: a grid cell index, or a margin key.
struct NativeSlot {
  bool margin = false;
  std::uint64_t value = 0;
};

// Both paths yield a value, which is why callers dereference the result unchecked; side must not
// be zero. With side 10 and an 8 x 8 grid, native index 23 is column 3, row 2 and becomes cell 19,
// while index 29 is column 9 and stays 29 as a margin key.
std::optional<NativeSlot> native_slot(std::int64_t side, std::int16_t x, std::int16_t y, std::uint16_t width,
                                      std::uint16_t height) {
  const std::int64_t n = zone_build::clamped_native_index(side, x, y);
  const std::int64_t column = n % side;
  const std::int64_t row = n / side;
  if (column < width && row < height) return NativeSlot{false, static_cast<std::uint64_t>(row * width + column)};
  return NativeSlot{true, static_cast<std::uint64_t>(n)};
}

}  // namespace

ZoneLevelGraph ZoneLevelGraph::empty(std::uint16_t width, std::uint16_t height) {
  ZoneLevelGraph graph;
  graph.records.push_back(ZoneRecord{});
  // The null zone needs its own edge list too, so that edges and records have equal length from
  // the start.
  graph.edges.emplace_back();
  graph.cell_zone_ids.assign(std::size_t{width} * height, 0);
  graph.width = width;
  graph.height = height;
  return graph;
}

// Ids are handed out densely: after empty() the first accepted id is 1, and on a standard grid the
// last is 65535. A refusal changes nothing.
bool ZoneLevelGraph::append_record(const ZoneRecord& record) {
  const std::uint64_t count = records.size();
  if (count > std::numeric_limits<std::uint32_t>::max() || record.zone_id != count) return false;
  if (!CellGrid::for_extent(width, height).is_extended() && count >= kStandardZoneIdLimit) return false;
  records.emplace_back(record);
  edges.emplace_back();
  return true;
}

std::optional<std::uint32_t> ZoneLevelGraph::native_zone_at(std::int16_t x, std::int16_t y,
                                                            NativeSourceSize native_size) const {
  if (!native_size) {
    // Coordinates are read as unsigned and only the combined index is tested. Past the end the
    // answer is none, where zone_at would give 0.
    const std::size_t index = std::size_t{static_cast<std::uint16_t>(y)} * width + static_cast<std::uint16_t>(x);
    if (index >= cell_zone_ids.size()) return std::nullopt;
    return cell_zone_ids[index];
  }
  const auto side = zone_build::native_side(*native_size);
  if (!side) return std::nullopt;
  const auto slot = native_slot(*side, x, y, width, height);
  if (!slot->margin) return slot->value < cell_zone_ids.size() ? cell_zone_ids[slot->value] : 0;
  const auto found = native_padding_zone_ids.find(slot->value);
  // A margin cell without an entry has zone 0, the same answer as a grid cell without a zone.
  return found == native_padding_zone_ids.end() ? 0 : found->second;
}

std::optional<std::uint32_t> ZoneLevelGraph::zone_at(std::int16_t x, std::int16_t y,
                                                     NativeSourceSize native_size) const {
  if (native_size) return native_zone_at(x, y, native_size);
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const std::size_t index = std::size_t(y) * width + std::size_t(x);
  return index < cell_zone_ids.size() ? cell_zone_ids[index] : 0;
}

// True means the coordinate could be addressed, not that a value was stored: an index beyond
// cell_zone_ids is passed over. The zone is not checked against the records, so that is up to the
// caller.
bool ZoneLevelGraph::set_native_zone_at(std::int16_t x, std::int16_t y, NativeSourceSize native_size,
                                        std::uint32_t zone) {
  if (!native_size) {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const std::size_t index = std::size_t(y) * width + std::size_t(x);
    if (index < cell_zone_ids.size()) cell_zone_ids[index] = zone;
    return true;
  }
  const auto side = zone_build::native_side(*native_size);
  if (!side) return false;
  const auto slot = native_slot(*side, x, y, width, height);
  if (!slot->margin) {
    if (slot->value < cell_zone_ids.size()) cell_zone_ids[slot->value] = zone;
  } else if (zone == 0) {
    // Storing 0 would make two equal margins compare and hash differently, and from_saved_levels
    // refuses such an entry.
    native_padding_zone_ids.erase(slot->value);
  } else {
    native_padding_zone_ids[slot->value] = zone;
  }
  return true;
}

// Zone 130 sets bit 2 of word 2 and grows the list to three words. Duplicates and order leave no
// trace, so equal sets compare equal; an empty list gives no words.
MarkedZones MarkedZones::of(const std::vector<std::uint32_t>& zones) {
  MarkedZones marked;
  for (const std::uint32_t zone : zones) {
    const std::size_t word = zone / 64;
    if (marked.words.size() <= word) marked.words.resize(word + 1, 0);
    marked.words[word] |= std::uint64_t{1} << (zone % 64);
  }
  return marked;
}

// The product wraps at 64 bits. Start 0 with goal 1 lands in shard 14, goal 2 in shard 12. Keys
// differing only in movement zone share a shard and are told apart by the map.
std::size_t PrecheckMemo::shard_of(const PrecheckKey& key) {
  const std::uint64_t packed = (std::uint64_t{key.start} << 32) | key.goal;
  return static_cast<std::size_t>(((packed * kShardMultiplier) >> 56) & 0xF);
}

PrecheckMemo::Shard& PrecheckMemo::shard(std::size_t level, const PrecheckKey& key) {
  if (level >= kLevelCount) util::invariant_failed("precheck memo level index in range");
  return shards_[level][shard_of(key)];
}

// Two kinds of nothing: nullopt means the key is not remembered, while a held null pointer is a
// remembered "no route". The pointer is copied under the lock, so the result outlives a later
// clear.
std::optional<SharedLevelResult> PrecheckMemo::find(Shard& shard, const PrecheckKey& key) {
  const std::shared_lock read(shard.lock);
  const auto found = shard.map.find(key);
  if (found == shard.map.end()) return std::nullopt;
  return found->second;
}

SharedLevelResult PrecheckMemo::insert(Shard& shard, const PrecheckKey& key, SharedLevelResult value) {
  const std::unique_lock write(shard.lock);
  if (shard.map.size() > kShardEntryLimit) shard.map.clear();
  shard.map.insert_or_assign(key, value);
  return value;
}

// Locks one shard at a time, so the memo as a whole is not emptied in a single atomic step.
void PrecheckMemo::clear() {
  for (auto& level : shards_) {
    for (Shard& shard : level) {
      const std::unique_lock write(shard.lock);
      shard.map.clear();
    }
  }
}

std::size_t PrecheckMemo::entries(std::size_t level, std::size_t shard) const {
  const Shard& s = shards_.at(level).at(shard);
  const std::shared_lock read(s.lock);
  return s.map.size();
}

// The memo is emptied when the reference is handed out, not when it is written through. Fetch it
// anew for each round of changes; writing through a kept one after new answers were remembered
// would leave those answers stale.
ZoneLevels& ZoneHierarchy::levels_mut() {
  memo_.clear();
  ++memo_generation_;
  return levels_;
}

util::Result<ZoneHierarchy> ZoneHierarchy::from_saved_levels(ZoneLevels levels, std::uint16_t width,
                                                             std::uint16_t height, NativeSourceSize native_size) {
  std::uint64_t native_cells = std::uint64_t{width} * height;
  if (native_size) {
    // Summed in 64 bits so it cannot overflow. A size of {50, 40} gives side 91 and margin keys
    // below 8281; a side out of range leaves the limit at the grid's cell count.
    const std::int64_t side = std::int64_t{native_size->first} + native_size->second + 1;
    if (side >= 0 && side <= std::numeric_limits<std::int32_t>::max()) {
      native_cells = static_cast<std::uint64_t>(side) * static_cast<std::uint64_t>(side);
    }
  }
  const util::Error differ("saved zone level dimensions or record slots differ");
  const util::Error invalid("saved zone level references an invalid slot");
  for (std::size_t l = 0; l < kLevelCount; ++l) {
    const ZoneLevelGraph& level = levels[l];
    if (level.width != width || level.height != height || level.cell_zone_ids.size() != std::size_t{width} * height ||
        level.records.empty() || level.edges.size() != level.records.size()) {
      return std::unexpected(differ);
    }
    const std::uint64_t count = level.records.size();
    // A parent is a slot of the next coarser level. The coarsest level has none above it, so only
    // parent 0 passes there.
    const std::uint64_t parents = l + 1 < kLevelCount ? levels[l + 1].records.size() : 1;
    for (std::size_t slot = 0; slot < level.records.size(); ++slot) {
      const auto& record = level.records[slot];
      if (!record) continue;
      if (record->zone_id != slot || record->parent >= parents || record->zone_type > kNullZoneType) {
        return std::unexpected(invalid);
      }
    }
    for (const auto& list : level.edges) {
      for (const ZoneEdgeRecord& edge : list) {
        if (edge.neighbor >= count) return std::unexpected(invalid);
      }
    }
    for (const std::uint32_t zone : level.cell_zone_ids) {
      if (zone >= count) return std::unexpected(invalid);
    }
    for (const auto& [key, zone] : level.native_padding_zone_ids) {
      if (key >= native_cells || zone == 0 || zone >= count) return std::unexpected(invalid);
    }
  }
  return ZoneHierarchy(std::move(levels));
}

// The order and width of these writes define the hash, so changing either changes it for the same
// state. Counts come before the lists so that {1}, {2, 3} and {1, 2}, {3} stay distinct. The memo
// and its generation are left out, as they are in operator==.
void ZoneHierarchy::fold_history_hash(util::state_hasher::StateHasher& hasher) const {
  for (const ZoneLevelGraph& level : levels_) {
    hasher.write_u16(level.width);
    hasher.write_u16(level.height);
    hasher.write_u64(level.records.size());
    for (const auto& record : level.records) {
      hasher.write_u8(record ? 1 : 0);
      if (!record) continue;
      hasher.write_u32(record->zone_id);
      hasher.write_u32(record->parent);
      hasher.write_u8(record->zone_type);
      hasher.write_i64(record->native_threat_index ? 1 : 0);
      if (record->native_threat_index) hasher.write_i32(*record->native_threat_index);
    }
    hasher.write_u64(level.edges.size());
    for (const auto& list : level.edges) {
      hasher.write_u64(list.size());
      for (const ZoneEdgeRecord& edge : list) {
        hasher.write_u32(edge.neighbor);
        hasher.write_u8(edge.flag);
      }
    }
    hasher.write_u64(level.cell_zone_ids.size());
    for (const std::uint32_t zone : level.cell_zone_ids) hasher.write_u32(zone);
    hasher.write_u64(level.native_padding_zone_ids.size());
    // The ordered map yields ascending keys, so the order in which margin entries were set does
    // not affect the hash.
    for (const auto& [key, zone] : level.native_padding_zone_ids) {
      hasher.write_u64(key);
      hasher.write_u32(zone);
    }
  }
}

core::CellZones ZoneHierarchy::cell_zones(std::size_t level) const {
  const ZoneLevelGraph& graph = levels_.at(level);
  return core::CellZones{graph.width, graph.height, graph.cell_zone_ids};
}

}  // namespace sim::pathfinding::zone_hierarchy
