#pragma once

// The overlay grid of the live map: one overlay record per cell (walls, ore,
// crates, bridge pieces and the like, with the wall's owner and the rubble
// lying there) and per cell the count of wall neighbours its connections
// keep. Cells are kept row by row (index y × width + x) in chunks of 256;
// the saved form is the flat lists. Pending dirty cells are not saved.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/intern/intern.h"
#include "util/save_codec/forms.h"
#include "util/synced.h"

namespace sim::overlay_grid {

using intern::InternedId;

struct OverlayCell {
  std::optional<std::uint8_t> overlay_id;
  std::uint8_t overlay_data = 0;
  std::optional<InternedId> wall_owner;
  std::optional<InternedId> rubble_building_type;
  friend bool operator==(const OverlayCell&, const OverlayCell&) = default;

  static constexpr std::string_view kSavedName = "OverlayCell";
  template <class V>
  void fields(V& v) {
    v.field("overlay_id", overlay_id);
    v.field("overlay_data", overlay_data);
    v.field("wall_owner", wall_owner);
    v.field("rubble_building_type", rubble_building_type);
  }
};

struct OverlayGridFields {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  util::synced::ChunkedVec<OverlayCell> cells;
  util::synced::ChunkedVec<std::uint8_t> retained_neighbor_counts;

  static constexpr std::string_view kSavedName = "OverlayGrid";
  template <class V>
  void fields(V& v) {
    v.field("width", width);
    v.field("height", height);
    v.field("cells", cells);
    v.field("retained_neighbor_counts", retained_neighbor_counts);
  }
};

// Reading refuses lists that are not width × height long.
struct OverlayGrid : OverlayGridFields {
  // Cell indexes changed since the presentation last took them.
  std::vector<std::size_t> pending_dirty_cells;
  // Cells whose passability changed and wait for a later recalculation,
  // each once, in first-listed order.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> deferred_recalc_cells;
  // Bumped whenever the neighbour counts change.
  std::uint64_t neighbor_plane_epoch = 0;
};

// The first fault, or none.
std::optional<std::string> check_grid(const OverlayGridFields& grid);

struct OverlayGridRefusal {
  std::string text;
  const std::string& message() const { return text; }
};

}  // namespace sim::overlay_grid

template <>
struct util::save_codec::ProxyForm<sim::overlay_grid::OverlayGrid> {
  using Proxy = sim::overlay_grid::OverlayGridFields;
  static std::optional<std::string> refuse_write(const sim::overlay_grid::OverlayGrid& grid) {
    return sim::overlay_grid::check_grid(grid);
  }
  static const Proxy& to_proxy(const sim::overlay_grid::OverlayGrid& grid) { return grid; }
  static std::expected<void, sim::overlay_grid::OverlayGridRefusal> from_proxy(sim::overlay_grid::OverlayGrid& grid,
                                                                               Proxy&& fields);
};
