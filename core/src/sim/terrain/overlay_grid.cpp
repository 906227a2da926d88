/*
 * Checks that both per-cell lists of an overlay grid match its width and height, and turns saved
 * fields back into a grid, refusing them on a mismatch.
 */
#include "sim/terrain/overlay_grid.h"

#include <fmt/format.h>

#include "util/save_codec/layout.h"

namespace sim::overlay_grid {

std::optional<std::string> check_grid(const OverlayGridFields& grid) {
  // Widened first, since 65535 × 65535 does not fit the 32-bit int both sides would promote to.
  const std::size_t cells = std::size_t{grid.width} * grid.height;
  if (grid.cells.size() != cells) {
    return fmt::format("an overlay grid of {} by {} cells holds {} cells", grid.width, grid.height, grid.cells.size());
  }
  if (grid.retained_neighbor_counts.size() != cells) {
    return fmt::format("an overlay grid of {} by {} cells holds {} wall neighbour counts", grid.width, grid.height,
                       grid.retained_neighbor_counts.size());
  }
  return std::nullopt;
}

}  // namespace sim::overlay_grid

std::expected<void, sim::overlay_grid::OverlayGridRefusal>
util::save_codec::ProxyForm<sim::overlay_grid::OverlayGrid>::from_proxy(sim::overlay_grid::OverlayGrid& grid,
                                                                        Proxy&& fields) {
  if (!layout::describing()) {
    if (auto fault = sim::overlay_grid::check_grid(fields)) {
      return std::unexpected(sim::overlay_grid::OverlayGridRefusal{std::move(*fault)});
    }
  }
  // The assignment below replaces just the saved fields, so this reset is what empties the pending
  // lists and returns the epoch to 0.
  grid = sim::overlay_grid::OverlayGrid{};
  static_cast<Proxy&>(grid) = std::move(fields);
  return {};
}
