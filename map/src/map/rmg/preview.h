#pragma once

// A small picture of a map before the match: two colours per cell from the
// terrain's radar colours, brightened by height, laid out isometrically,
// with the start positions marked in red; and a half-size version.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "util/native_color.h"

namespace map::map_file {
struct MapFile;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace map::rmg::preview {

using util::native_color::Rgb8;
using Colours = std::pair<Rgb8, Rgb8>;

struct PreviewCell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  Rgb8 colour_a;  // the left half
  Rgb8 colour_b;  // the right half
  friend bool operator==(const PreviewCell&, const PreviewCell&) = default;
};

struct PreviewImage {
  std::vector<std::uint8_t> rgba;  // row-major
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Opaque; outside the picture nothing happens.
  void put_pixel(std::int64_t x, std::int64_t y, const Rgb8& colour);
  // Each pixel the rounded mean of a 2 x 2 block; odd edges dropped.
  PreviewImage halved() const;
  friend bool operator==(const PreviewImage&, const PreviewImage&) = default;
};

// Colours replacing a cell's base colours, or nothing.
using OverlayHook = std::function<std::optional<Colours>(std::uint8_t overlay, std::uint8_t data, const Colours&)>;
using PositionHook = std::function<std::optional<Colours>(std::uint16_t x, std::uint16_t y, const Colours&)>;

// The visible cells of the map in the map's cell order. Levels above 12
// show as 12.
std::vector<PreviewCell> preview_cells_from_map(const map_file::MapFile& map,
                                                const resolved_terrain::grid::ResolvedTerrainGrid& terrain,
                                                const OverlayHook& overlay_hook, const PositionHook& position_hook);
// Nothing when the cells span no area.
std::optional<PreviewImage> render_preview(std::span<const PreviewCell> cells,
                                           std::span<const std::pair<std::uint16_t, std::uint16_t>> markers);

struct MarkerWaypoint {
  std::uint8_t number = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};
// Ordered by number (ties keep their order), at most 120.
std::vector<std::pair<std::uint16_t, std::uint16_t>> marker_waypoints(std::span<const MarkerWaypoint> waypoints);

}  // namespace map::rmg::preview
