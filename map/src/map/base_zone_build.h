#pragma once

// The map-side half of the base zones: a scanline flood fill that splits a
// map's cells into nodes (regions of one movement class whose neighbouring
// cells differ by at most a small height step), the contacts between nodes,
// their adjacency lists and classes, and the map generator's component pass.
// Node numbering, contact order and neighbour order are fixed, because the
// zone hierarchy and every path search built on it depend on them.
//
// Per-cell arrays are row-major (index = y * width + x). Movement class 7
// means no class: such a cell belongs to no node. Class 6 contacts ignore
// height.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace map::base_zone_build {

inline constexpr std::uint8_t kNoClass = 7;
inline constexpr std::uint8_t kHeightBlindClass = 6;

// |a - b| with both bytes read as signed when `signed_levels`, else unsigned.
std::uint32_t level_gap(std::uint8_t a, std::uint8_t b, bool signed_levels);

// The cell index when 0 <= x < width and 0 <= y < height.
std::optional<std::size_t> base_record_index(std::int32_t x, std::int32_t y, std::uint16_t width, std::uint16_t height);

// 256 lists of node pairs; pair (a, b) lives in bucket (a mod 16) * 16 +
// (b mod 16), each at most once, in order of first registration.
class BaseEdgeBuckets {
 public:
  void register_native_pair(std::uint32_t a, std::uint32_t b);
  // One neighbour list per node id 0 to node_count, from the pairs bucket by bucket.
  std::vector<std::vector<std::uint32_t>> into_adjacency(std::uint32_t node_count) const;
  const std::array<std::vector<std::pair<std::uint32_t, std::uint32_t>>, 256>& buckets() const { return buckets_; }

 private:
  std::array<std::vector<std::pair<std::uint32_t, std::uint32_t>>, 256> buckets_;
};

// One horizontal run of a node: it covers left_stop + 1 to right_stop - 1.
struct ScanlineRun {
  std::int32_t seed_x = 0;
  std::int32_t y = 0;
  std::int32_t left_stop = 0;
  std::int32_t right_stop = 0;
  std::int32_t cursor = 0;  // next column to examine in the neighbouring row
  bool phase = false;       // false: the row above (y - 1); true: the row below (y + 1)
  friend bool operator==(const ScanlineRun&, const ScanlineRun&) = default;
};

// Records a contact between the node at (x, y) and the node of the
// neighbour cell: pair (neighbour's node, node).
void register_scanline_edge(BaseEdgeBuckets& buckets, std::int32_t neighbour_x, std::int32_t neighbour_y,
                            std::int32_t x, std::int32_t y, std::uint32_t node, std::uint8_t movement_class,
                            std::span<const std::uint32_t> node_ids, std::span<const std::uint8_t> levels,
                            bool signed_levels, std::uint16_t width, std::uint16_t height);

class BaseZoneFill {
 public:
  // The arrays must hold width * height entries.
  BaseZoneFill(std::span<const std::uint8_t> classes, std::span<const std::uint8_t> levels, bool signed_levels,
               std::uint16_t width, std::uint16_t height);

  // Fills one run and records its row contacts.
  ScanlineRun fill_run(std::int32_t x, std::int32_t y, std::uint8_t seed_level, std::uint32_t node,
                       std::uint8_t movement_class);
  // Floods the region of the root run.
  void flood(ScanlineRun root, std::uint32_t node, std::uint8_t movement_class);

  const std::vector<std::uint32_t>& node_ids() const { return node_ids_; }
  std::vector<std::uint32_t> take_node_ids() && { return std::move(node_ids_); }
  BaseEdgeBuckets& buckets() { return buckets_; }

 private:
  std::size_t index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x);
  }

  std::vector<std::uint32_t> node_ids_;
  BaseEdgeBuckets buckets_;
  std::span<const std::uint8_t> classes_;
  std::span<const std::uint8_t> levels_;
  std::uint16_t width_;
  std::uint16_t height_;
  bool signed_levels_;
};

struct NodeIndices {
  std::vector<std::uint32_t> node_ids;  // per cell; 0: none
  std::uint32_t node_count = 0;         // N: node ids run 1 to N
  BaseEdgeBuckets buckets;
};

NodeIndices rebuild_node_indices(std::span<const std::uint8_t> classes, std::span<const std::uint8_t> levels,
                                 bool signed_levels, std::uint16_t width, std::uint16_t height);

// Class per node id 0 to node_count: that of the node's first cell, 7 for none.
std::vector<std::uint8_t> node_movement_classes(std::span<const std::uint8_t> classes,
                                                std::span<const std::uint32_t> node_ids, std::uint32_t node_count);

struct BaseZoneComponents {
  std::vector<std::uint32_t> cell_nodes;
  std::vector<std::int32_t> node_components;  // per node id 0 to N
  std::uint32_t largest_node = 0;             // most cells, lowest id among equals; 0 without nodes
  friend bool operator==(const BaseZoneComponents&, const BaseZoneComponents&) = default;
};

// The map generator's pass: nodes with unsigned levels, then components
// numbered 2, 3, ... over the eligible nodes (class 0 when `restricting`,
// else classes 0, 3 and 4); other nodes keep 1, node 0 takes `node_zero`.
BaseZoneComponents build_base_zone_components(std::span<const std::uint8_t> classes,
                                              std::span<const std::uint8_t> levels, std::uint16_t width,
                                              std::uint16_t height, bool restricting, std::int32_t node_zero);

}  // namespace map::base_zone_build
