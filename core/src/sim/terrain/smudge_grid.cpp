/*
 * Guards a smudge grid on both ways through the save codec: the header's refuse_write runs
 * check_grid before a save, and from_proxy runs it on the fields read before they replace the
 * grid.
 */
#include "sim/terrain/smudge_grid.h"

#include <fmt/format.h>

#include <utility>

#include "util/save_codec/layout.h"

namespace sim::smudge_grid {

std::optional<std::string> check_grid(const SmudgeGridFields& grid) {
  // Widened before the multiply, since 65535 × 65535 would overflow int.
  const std::size_t cells = std::size_t{grid.width} * grid.height;
  if (grid.cells.size() != cells) {
    return fmt::format("a smudge grid of {} by {} cells holds {} cells", grid.width, grid.height, grid.cells.size());
  }
  for (const auto& [key, object] : grid.objects.get()) {
    if (object.stable_id != key) return fmt::format("smudge {} is kept under the id {}", object.stable_id, key);
  }
  return std::nullopt;
}

}  // namespace sim::smudge_grid

std::expected<void, sim::smudge_grid::SmudgeGridRefusal>
util::save_codec::ProxyForm<sim::smudge_grid::SmudgeGrid>::from_proxy(sim::smudge_grid::SmudgeGrid& grid,
                                                                      Proxy&& fields) {
  if (!layout::describing()) {
    if (auto fault = sim::smudge_grid::check_grid(fields)) {
      return std::unexpected(sim::smudge_grid::SmudgeGridRefusal{std::move(*fault)});
    }
  }
  // Assigned only after the check, so a refused read leaves the grid as it was.
  static_cast<Proxy&>(grid) = std::move(fields);
  return {};
}
