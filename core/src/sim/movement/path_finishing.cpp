/*
 * Searches a layered route between two cells and turns it into the direction codes a mover
 * follows. Control runs from find_move_path, which needs a path grid, through the A* search into
 * finish, which derives one code per pair of steps and lets the path smoother rework them. The
 * smoother asks its questions through a Finishing object, which answers from the path grid, the
 * terrain, the foot search entry and one set of bridge markers. A failure at any stage is handed
 * back as the unexpected value.
 */
#include "sim/movement/path_finishing.h"

#include <algorithm>

#include "sim/diagnostics/frame_profile.h"
#include "util/direction.h"
#include "util/log.h"

namespace sim::movement::path_finishing {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::path_finishing";

}  // namespace

// Yields one code fewer than there are steps, so 5 steps give 4 codes, and a path of one step or
// none gives an empty list.
std::vector<std::int32_t> step_directions(std::span<const LayeredPathStep> raw) {
  std::vector<std::int32_t> directions;
  if (raw.size() < 2) return directions;
  directions.reserve(raw.size() - 1);
  for (std::size_t i = 1; i < raw.size(); ++i) {
    const std::int32_t dx = std::int32_t{raw[i].x} - std::int32_t{raw[i - 1].x};
    const std::int32_t dy = std::int32_t{raw[i].y} - std::int32_t{raw[i - 1].y};
    const auto direction = util::direction::direction_from_delta(dx, dy);
    // A delta without a direction is kept as code 8 rather than dropped, so code i still belongs
    // to the move from step i to step i + 1.
    directions.push_back(direction ? std::int32_t{*direction} : kNonNeighbourStep);
  }
  return directions;
}

std::expected<std::uint8_t, MovePathFailure> Finishing::classify(CellXy cell, std::uint8_t direction,
                                                                 std::int32_t height) const {
  // A rewrite names only the cell it enters; it stands as its own start.
  const auto x = static_cast<std::uint16_t>(cell.x);
  const auto y = static_cast<std::uint16_t>(cell.y);
  return entry_.classify(pathfinding::core::SearchStep{x, y, direction, height, x, y});
}

std::expected<std::uint64_t, MovePathFailure> Finishing::finishing_threat_coefficient() const {
  const auto coefficient = entry_.finishing_threat_coefficient();
  if (!coefficient) return std::unexpected(coefficient.error());
  return coefficient->bits();
}

std::expected<std::int32_t, MovePathFailure> Finishing::finishing_house_threat(CellXy cell) const {
  return entry_.finishing_house_threat(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y));
}

// Combines two independent sources: a bridge in the path grid gives 0x100 and a marker adds
// kMarkedCellFlag, so a marked bridge cell carries both bits. Without a grid the marker can still
// be reported.
std::uint32_t Finishing::flags(CellXy cell) const {
  std::uint32_t answer = 0;
  // The sign test has to precede the casts, since -1 would turn into 65535 and name another cell.
  if (path_grid_ != nullptr && cell.x >= 0 && cell.y >= 0) {
    if (const auto path_cell =
            path_grid_->cell(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y))) {
      answer = std::uint32_t{path_cell->is_bridge ? 1u : 0u} << 8;
    }
  }
  if (markers_ != nullptr && !markers_->cells.empty() &&
      path_markers::is_marked(*markers_, static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y))) {
    answer |= pathfinding::path_smooth::kMarkedCellFlag;
  }
  return answer;
}

// Answers 0 without a grid, for a negative coordinate and outside the grid, so a caller cannot
// tell these cases from a real level 0.
std::int32_t Finishing::level(CellXy cell) const {
  if (path_grid_ == nullptr || cell.x < 0 || cell.y < 0) return 0;
  const auto path_cell = path_grid_->cell(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y));
  return path_cell ? path_cell->level : 0;
}

std::optional<std::int32_t> Finishing::corrected_deck_level(CellXy cell) const {
  if (terrain_ == nullptr) return std::nullopt;
  const auto level = terrain_->corrected_high_bridge_deck_level(cell.x, cell.y);
  return level ? std::optional<std::int32_t>(*level) : std::nullopt;
}

std::expected<std::vector<std::int32_t>, MovePathFailure> finish(std::span<const LayeredPathStep> raw,
                                                                 const SearchContext& context,
                                                                 const foot_path::FootSearchEntry& entry,
                                                                 const BridgeMarkerSearch* extra_markers) {
  // An empty path leaves here because raw.front() below needs at least one step.
  if (raw.empty()) return std::vector<std::int32_t>{};
  // The choice rests on the pointer alone: markers the entry has prepared win over the extra ones
  // even when they hold no cells.
  const BridgeMarkerSearch* prepared = entry.prepared_search_markers();
  const Finishing finishing(context.terrain, context.path_grid, entry, prepared != nullptr ? prepared : extra_markers);
  const auto directions = step_directions(raw);
  std::vector<std::uint32_t> facings(directions.begin(), directions.end());
  const auto smoothed = pathfinding::path_smooth::finish_path(
      static_cast<std::int16_t>(raw.front().x), static_cast<std::int16_t>(raw.front().y), facings, raw, finishing);
  // The call's own result is used only for its error; the finished codes are read back from
  // facings.
  if (!smoothed) return std::unexpected(smoothed.error());
  return std::vector<std::int32_t>(facings.begin(), facings.end());
}

std::expected<std::vector<std::int32_t>, MovePathFailure> find_move_path(
    const SearchContext& context, Cell start, bool start_on_bridge, Cell goal, MovementZone source_zone,
    MovementZone destination_zone, const BridgeMarkerSearch* extra_markers, std::uint32_t search_flags,
    const foot_path::FootSearchEntry& entry) {
  [[maybe_unused]] const auto area = frame_profile::area(kMovePathArea);
  // The search below dereferences the grid, so its absence must be reported first.
  if (context.path_grid == nullptr) return std::unexpected(MovePathFailure::of(MovePathFailure::Kind::NoPathGrid));
  // Equal zones pass the special override value instead of the zone's own number.
  const std::uint8_t zone_override = destination_zone == source_zone ? pathfinding::path_entry::kOverrideUseMovementZone
                                                                     : static_cast<std::uint8_t>(destination_zone);
  // The flags are split here: 0x102, for example, gives crawl value 2 and restricts the search to
  // the playfield.
  const auto raw = pathfinding::path_entry::find_layered_path_zoned_marker_detailed(
      *context.path_grid, start.x, start.y, start_on_bridge ? 1 : 0, goal.x, goal.y, context.zones, source_zone,
      zone_override, context.terrain, extra_markers, context.precheck, entry,
      static_cast<std::uint8_t>(search_flags & kCrawlMask), (search_flags & kPlayfieldOnlyFlag) != 0, context.bounds);
  if (!raw) return std::unexpected(raw.error());
  util::log::trace(kLogTarget, "find_move_path: A* succeeded (({}, {})→({}, {})), {} steps", start.x, start.y, goal.x,
                   goal.y, raw->size());
  return finish(*raw, context, entry, extra_markers);
}

}  // namespace sim::movement::path_finishing
