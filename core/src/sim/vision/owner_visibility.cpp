/*
 * Keeps one house's plane, where the ShroudKnowledge counters are the source and `cells` holds the
 * flag bytes derived from them. Writes enter through apply, which sends reveals to reveal_cell and
 * source counts straight to the counters; such a reveal inside the plane ends in
 * publish_knowledge, which refreshes the flag byte and queues the cell for later work. Ground bits
 * go through set_ground_bits, which also marks the frames around the cell stale. Code that changes
 * knowledge must publish the cell afterwards, or `cells` falls behind.
 */
#include "sim/vision/owner_visibility.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "util/panic.h"
#include "util/save_codec/layout.h"

namespace sim::vision {

namespace {

using util::state_hasher::StateHasher;

constexpr std::size_t kKnowledgeBlock = 240;
// Four 32-bit counters and one byte of packed flags; 240 such records fill a 4080-byte buffer.
constexpr std::size_t kKnowledgeBytes = 17;
constexpr std::size_t kEdgeBlock = 1024;

void put_u32(std::uint8_t* out, std::uint32_t v) {
  // The lowest byte goes first whatever the machine's own order: 0x01020304 is written as 04 03 02
  // 01.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void hash_bytes(StateHasher& hasher, const std::vector<std::uint8_t>& bytes) {
  // The length in front keeps neighbouring lists apart: a byte moved from the end of one to the
  // start of the next changes the stream.
  hasher.write_u64(bytes.size());
  hasher.write(bytes);
}

void hash_cache(StateHasher& hasher, const MapCellEdgeCache& cache) {
  hasher.write_u8(cache.initialized);
  hasher.write_u8(cache.fog_open);
  hasher.write_u64(2);
  hasher.write_i8(cache.frames[0]);
  hasher.write_i8(cache.frames[1]);
  if (cache.pending_fog || cache.objects_fogged) {
    util::state_hasher::write_tag(hasher, "native-fog-cell-flags-v1");
    hasher.write_u8(cache.pending_fog);
    hasher.write_u8(cache.objects_fogged);
  }
}

// The counter one raise gives: -1 becomes 1, never above the gap counter.
std::int32_t raised(std::int32_t counter, std::int32_t gap_counter) {
  // The sum is taken in 64 bits so that the highest counter cannot overflow. With a gap counter of
  // 1, -1 becomes 1; with 0 it becomes 0, so a raise reaches 1 only under a hostile gap.
  const std::int64_t next = counter == -1 ? 1 : std::int64_t{counter} + 1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(next, gap_counter));
}

// The counter one lowering gives: 1 becomes -1; the lowest value stays.
std::int32_t lowered(std::int32_t counter) {
  // Zero is skipped on the way down, as it is on the way up from -1.
  if (counter == 1) return -1;
  if (counter == std::numeric_limits<std::int32_t>::min()) return counter;
  return counter - 1;
}

// The flag byte, inlined into the per-cell paths.
[[gnu::always_inline]] inline std::uint8_t knowledge_flags(const ShroudKnowledge& k) {
  std::uint8_t byte = 0;
  if (k.open) byte |= kRevealed;
  if (k.open && (k.local_sources != 0 || k.allied_sources != 0 || k.transient_visible)) byte |= kVisible;
  // A cell can be open under a hostile gap: it then carries 0x40 for the gap but not kGapShrouded.
  if (!k.open && k.gap_counter > 0) byte |= kGapShrouded;
  if (k.friendly_gap_counter > 0) byte |= 0x08;
  if (k.local_sources != 0) byte |= 0x10;
  if (k.pending) byte |= kPendingBit;
  if (k.gap_counter > 0) byte |= 0x40;
  if (k.allied_sources != 0) byte |= 0x80;
  return byte;
}

[[gnu::always_inline]] inline CellRef locate_cell(std::uint16_t width, std::uint16_t height, std::uint16_t x,
                                                  std::uint16_t y) {
  const std::size_t index = std::size_t{y} * width + x;
  // Interior cells have all eight neighbours on the map. The sums are taken as int, so an x of
  // 65535 does not wrap to 0.
  if (x != 0 && y != 0 && x + 1 < width && y + 1 < height) return {CellKind::Interior, index};
  if (x < width && y < height) return {CellKind::MapCell, index};
  return {};
}

}  // namespace

std::uint8_t flag_byte(const ShroudKnowledge& k) { return knowledge_flags(k); }

CellRef OwnerVisibility::lookup_map_cell(std::uint16_t x, std::uint16_t y) const {
  return locate_cell(width, height, x, y);
}

OwnerVisibility OwnerVisibility::make(std::uint16_t width, std::uint16_t height) {
  OwnerVisibility plane;
  const std::size_t n = std::size_t{width} * height;
  plane.width = width;
  plane.height = height;
  plane.cells.assign(n, 0);
  plane.ground_flags.assign(n, 0);
  plane.shroud_knowledge = util::synced::ChunkedVec<ShroudKnowledge>::filled(ShroudKnowledge{}, n);
  plane.map_cell_edge_cache.assign(n, MapCellEdgeCache{});
  plane.tracked.incremental = true;
  // One bit per cell, rounded up to whole 64-bit words: 100 cells take 2.
  plane.stale_frames.assign((n + 63) / 64, 0);
  return plane;
}

void OwnerVisibility::mark_stale_around(std::size_t index) {
  const std::size_t x = index % width;
  const std::size_t y = index / width;
  // The block of three by three cells is clipped at the map's edge. At width 10, index 10 is (0,
  // 1), so columns 0 to 1 and rows 0 to 2 are marked, which is 6 cells.
  const std::size_t y0 = y == 0 ? 0 : y - 1;
  const std::size_t y1 = std::min<std::size_t>(y + 1, height - 1u);
  const std::size_t x0 = x == 0 ? 0 : x - 1;
  const std::size_t x1 = std::min<std::size_t>(x + 1, width - 1u);
  for (std::size_t row = y0; row <= y1; ++row) {
    for (std::size_t col = x0; col <= x1; ++col) {
      const std::size_t bit = row * width + col;
      if (bit / 64 < stale_frames.size()) stale_frames[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
  }
}

void OwnerVisibility::set_ground_bits(std::size_t index, std::uint8_t value) {
  util::check_invariant(index < ground_flags.size(), "a plane's ground index lies inside the plane");
  // The value replaces the whole byte, so callers pass the old bits along with the new. An
  // unchanged byte returns before it is queued or marks any frames stale.
  if (ground_flags[index] == value) return;
  ground_flags[index] = value;
  edge_cells.changed_ground.push_back(static_cast<std::uint32_t>(index));
  mark_stale_around(index);
}

void OwnerVisibility::clear_mapped_ground(std::size_t index) {
  // The mask 0xE7 clears bits 0x08 and 0x10 and keeps the others: 0x1F becomes 0x07.
  set_ground_bits(index, ground_flags[index] & 0xE7);
  shroud_knowledge.write(index);
  MapCellEdgeCache& cache = map_cell_edge_cache[index];
  cache.initialized = false;
  cache.fog_open = false;
}

void OwnerVisibility::publish_knowledge(std::size_t index) {
  util::check_invariant(index < shroud_knowledge.size(), "chunked index in range");
  util::check_invariant(index < cells.size(), "a plane's cell index lies inside the plane");
  const std::uint8_t before = cells[index];
  const std::uint8_t now = knowledge_flags(shroud_knowledge[index]);
  cells[index] = now;
  // Only the step from not pending to pending queues the cell, so one that stays pending is not
  // added again.
  if ((before & kPendingBit) == 0 && (now & kPendingBit) != 0) {
    edge_cells.pending.push_back(static_cast<std::uint32_t>(index));
  }
  // The test is against the full mask, so a cell with only part of the ground bits is queued too.
  // Publishing it again before the ground is seen adds it again.
  if ((now & kVisible) != 0 && (ground_flags[index] & kGroundSeen) != kGroundSeen) {
    tracked.ground_pending.push_back(static_cast<std::uint32_t>(index));
  }
}

CellRevealOutcome OwnerVisibility::reveal_map_cell(std::uint16_t x, std::uint16_t y, bool raise, std::uint8_t mode) {
  const CellRef ref = lookup_map_cell(x, y);
  const bool outside = ref.kind == CellKind::Outside;
  const MapCellEdgeCache& cache = outside ? dummy_visibility.cache : map_cell_edge_cache[ref.index];
  const std::uint8_t old_ground = outside ? dummy_visibility.ground : ground_flags[ref.index];
  // `cache` is a reference to what reveal_cell is about to change, so the old flags are copied
  // first.
  const bool was_initialized = cache.initialized;
  const bool was_fog_open = cache.fog_open;
  reveal_cell(x, y, raise, mode);
  if (mode == 3 || mode == 4) return {};
  // The edge frames are not computed yet, so they never change here.
  if ((old_ground & kGroundMapped) != 0 && was_initialized) return {};
  return {true, {x, y}, (old_ground & kGroundMapped) == 0, was_initialized, was_fog_open, false};
}

void OwnerVisibility::reveal_cell(std::uint16_t x, std::uint16_t y, bool raise, std::uint8_t mode) {
  const CellRef ref = locate_cell(width, height, x, y);
  const bool outside = ref.kind == CellKind::Outside;
  // All cells outside the plane share the one dummy record, so their raises and lowerings add up
  // there. It is part of the hash and of equality.
  ShroudKnowledge& k = outside ? dummy_visibility.knowledge : shroud_knowledge.write(ref.index);
  MapCellEdgeCache& cache = outside ? dummy_visibility.cache : map_cell_edge_cache[ref.index];
  const std::uint8_t old_ground = outside ? dummy_visibility.ground : ground_flags[ref.index];
  // This happens in every mode; for mode 4 it is the only effect.
  cache.pending_fog = false;
  auto or_ground = [&](std::uint8_t bits) {
    if (outside) {
      dummy_visibility.ground |= bits;
    } else {
      set_ground_bits(ref.index, ground_flags[ref.index] | bits);
    }
  };
  if (mode == 4) return;
  if (mode == 3) {
    k.open = true;
    // Mode 3 opens the cell without touching the counter, and a counter still at 1 or more leaves
    // it pending.
    if (k.counter >= 1) k.pending = true;
    // Ground bits come before publish_knowledge, which would otherwise see a visible cell with
    // unseen ground and queue it.
    or_ground(kGroundSeen);
    if (!outside) {
      k.transient_visible = true;
      tracked.changed_cells.push_back(static_cast<std::uint32_t>(ref.index));
      publish_knowledge(ref.index);
    }
    return;
  }
  cache.initialized = true;
  if (raise) {
    const std::int32_t before = k.counter;
    k.counter = raised(k.counter, k.gap_counter);
    // A raise does not close the cell itself; crossing from 0 or below to 1 or more only marks it
    // pending. Going from 1 to 2 changes no flag here.
    if (before <= 0 && k.counter >= 1) k.pending = true;
  } else {
    k.counter = lowered(k.counter);
    // A counter of 1 drops to -1 and opens the cell, while 2 drops to 1 and leaves `open` as it
    // was. Pending is cleared only if the ground was already seen before this call.
    if (k.counter <= 0) {
      if ((old_ground & kGroundSeen) == kGroundSeen) k.pending = false;
      k.open = true;
    }
  }
  // Mode 0 keeps whatever the flag was.
  if (mode != 0) k.transient_visible = !outside;
  if (!raise && k.counter < 1) or_ground(kGroundSeen);
  if (!outside) {
    if (mode != 0) tracked.changed_cells.push_back(static_cast<std::uint32_t>(ref.index));
    if (!k.open) tracked.concealed.push_back(static_cast<std::uint32_t>(ref.index));
    publish_knowledge(ref.index);
  }
}

std::optional<CellRevealOutcome> OwnerVisibility::apply(const PlaneWrite& write, std::span<const Cell> list) {
  if (const auto* reveal = std::get_if<RevealWrite>(&write)) {
    // Only the last cell's outcome is reported: the others take the reveal
    // without building one.
    if (list.empty()) return std::nullopt;
    // A cell listed twice is counted twice. The subtraction cannot wrap because an empty list has
    // already returned.
    for (const Cell& cell : list.first(list.size() - 1)) reveal_cell(cell.first, cell.second, reveal->raise, 0);
    return reveal_map_cell(list.back().first, list.back().second, reveal->raise, 0);
  }
  if (const auto* count = std::get_if<SourceCountWrite>(&write)) {
    for (const Cell& cell : list) {
      // Cells outside are skipped here and not counted in the dummy record, unlike in a reveal.
      if (!contains(cell.first, cell.second)) continue;
      ShroudKnowledge& k = shroud_knowledge.write(std::size_t{cell.second} * width + cell.first);
      std::uint32_t& sources = count->local ? k.local_sources : k.allied_sources;
      // Only the counter moves; the flag byte keeps its old value until the cell is published. A
      // release must cover the cells its retain covered, or the checks below fail.
      if (count->retain) {
        util::check_invariant(sources != std::numeric_limits<std::uint32_t>::max(),
                              "retained sight admission is balanced");
        ++sources;
      } else {
        util::check_invariant(sources != 0, "retained sight admission is balanced");
        --sources;
      }
    }
    return std::nullopt;
  }
  // A sight border refreshes edge frames, which are not computed yet.
  return std::nullopt;
}

void OwnerVisibility::hash_cells(StateHasher& hasher) const {
  hash_bytes(hasher, cells);
  const std::size_t n = shroud_knowledge.size();
  hasher.write_u64(n);
  std::array<std::uint8_t, kKnowledgeBlock * kKnowledgeBytes> block{};
  bool friendly = false;
  for (std::size_t start = 0; start < n; start += kKnowledgeBlock) {
    const std::size_t end = std::min(start + kKnowledgeBlock, n);
    for (std::size_t i = start; i < end; ++i) {
      const ShroudKnowledge& k = shroud_knowledge[i];
      // Record 245 lies in the block starting at 240, so it is written at byte 5 × 17 = 85.
      std::uint8_t* out = block.data() + (i - start) * kKnowledgeBytes;
      put_u32(out, static_cast<std::uint32_t>(k.counter));
      put_u32(out + 4, static_cast<std::uint32_t>(k.gap_counter));
      put_u32(out + 8, k.local_sources);
      put_u32(out + 12, k.allied_sources);
      // Bits 1, 2 and 4: an open cell with transient sight and nothing pending gives 5.
      out[16] = static_cast<std::uint8_t>(k.open | (k.pending << 1) | (k.transient_visible << 2));
      // Friendly counts are only noticed here; they follow under their own tag if one is not zero,
      // so a plane without them adds nothing to the stream.
      friendly = friendly || k.friendly_gap_counter != 0;
    }
    // Only the filled part is written, since the tail still holds the block before: 500 records
    // end with a block of 20, or 340 bytes.
    hasher.write(std::span(block.data(), (end - start) * kKnowledgeBytes));
  }
  if (friendly) {
    util::state_hasher::write_tag(hasher, "friendly-gap-counts-v1");
    for (const ShroudKnowledge& k : shroud_knowledge) hasher.write_i32(k.friendly_gap_counter);
  }
  hash_bytes(hasher, ground_flags);
  const std::size_t edges = map_cell_edge_cache.size();
  hasher.write_u64(edges);
  std::array<std::uint8_t, kEdgeBlock * 4> edge_block{};
  bool fog_flags = false;
  for (std::size_t start = 0; start < edges; start += kEdgeBlock) {
    const std::size_t end = std::min(start + kEdgeBlock, edges);
    for (std::size_t i = start; i < end; ++i) {
      const MapCellEdgeCache& c = map_cell_edge_cache[i];
      std::uint8_t* out = edge_block.data() + (i - start) * 4;
      out[0] = c.initialized;
      out[1] = c.fog_open;
      out[2] = static_cast<std::uint8_t>(c.frames[0]);
      out[3] = static_cast<std::uint8_t>(c.frames[1]);
      fog_flags = fog_flags || c.pending_fog || c.objects_fogged;
    }
    hasher.write(std::span(edge_block.data(), (end - start) * 4));
  }
  if (fog_flags) {
    util::state_hasher::write_tag(hasher, "native-fog-cell-flags-v1");
    for (const MapCellEdgeCache& c : map_cell_edge_cache) {
      hasher.write_u8(c.pending_fog);
      hasher.write_u8(c.objects_fogged);
    }
  }
  // An untouched dummy record adds nothing, so only planes that took a write outside the map carry
  // this section.
  if (dummy_visibility != DummyVisibility{}) {
    const ShroudKnowledge& k = dummy_visibility.knowledge;
    util::state_hasher::write_tag(hasher, "native-dummy-visibility-v1");
    hasher.write_i32(k.counter);
    hasher.write_i32(k.gap_counter);
    hasher.write_i32(k.friendly_gap_counter);
    hasher.write_u8(k.open);
    hasher.write_u8(k.pending);
    hasher.write_u32(k.local_sources);
    hasher.write_u32(k.allied_sources);
    hasher.write_u8(k.transient_visible);
    hasher.write_u8(dummy_visibility.ground);
    hash_cache(hasher, dummy_visibility.cache);
  }
}

bool operator==(const OwnerVisibility& a, const OwnerVisibility& b) {
  // The change lists and stale-frame bits are working state and do not count, so planes with
  // different work outstanding can be equal.
  return a.width == b.width && a.height == b.height && a.cells == b.cells && a.ground_flags == b.ground_flags &&
         a.shroud_knowledge == b.shroud_knowledge && a.map_cell_edge_cache == b.map_cell_edge_cache &&
         a.dummy_visibility == b.dummy_visibility;
}

std::optional<std::string> check_plane(const OwnerVisibilityFields& plane) {
  // Widened first, because two 16-bit sizes multiply as int and 65535 × 65535 does not fit.
  const std::size_t n = std::size_t{plane.width} * plane.height;
  auto mismatch = [&](std::string_view what, std::size_t count) -> std::optional<std::string> {
    if (count == n) return std::nullopt;
    return fmt::format("a sight plane of {} by {} cells holds {} {}", plane.width, plane.height, count, what);
  };
  if (auto fault = mismatch("cell flags", plane.cells.size())) return fault;
  if (auto fault = mismatch("ground flags", plane.ground_flags.size())) return fault;
  if (auto fault = mismatch("knowledge records", plane.shroud_knowledge.size())) return fault;
  return mismatch("edge caches", plane.map_cell_edge_cache.size());
}

}  // namespace sim::vision

std::expected<void, sim::vision::VisionRefusal> util::save_codec::ProxyForm<sim::vision::OwnerVisibility>::from_proxy(
    sim::vision::OwnerVisibility& plane, Proxy&& fields) {
  if (!layout::describing()) {
    // A refusal returns before the plane is touched.
    if (auto fault = sim::vision::check_plane(fields)) return std::unexpected(sim::vision::VisionRefusal{*fault});
  }
  // The reset clears the working lists that are not among the saved fields, so nothing queued for
  // the old plane survives the load.
  plane = sim::vision::OwnerVisibility{};
  static_cast<Proxy&>(plane) = std::move(fields);
  // A loaded plane is rebuilt in full by its first sight frame.
  const std::size_t n = plane.cells.size();
  plane.stale_frames.assign((n + 63) / 64, 0);
  return {};
}
