/*
 * Turns a map into a small RGBA picture in two steps. First the cells inside the visible rectangle
 * get two colours each, looked up by radar colour and height and open to replacement by a hook.
 * Then the cells are projected to the screen, their extent sets the picture's size, and a cell
 * paints two pixels side by side. Markers go on last, placed with the same projection and the same
 * minima, so they lie over the cells. The list of cells is all that passes from the first step to
 * the second.
 */
#include "map/rmg/preview.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <map>

#include "map/map_file.h"
#include "map/resolved_terrain/grid.h"
#include "map/rmg/x87.h"
#include "util/lepton.h"
#include "util/panic.h"
#include "util/rect.h"

namespace map::rmg::preview {
namespace {

using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;

// Applied both when the marker list is built and when it is drawn, so a list made in some other
// way is cut too.
constexpr std::size_t kMaxMarkers = 120;
constexpr std::int32_t kLevels = 13;
constexpr Rgb8 kGrey{128, 128, 128};
constexpr Rgb8 kMarker{240, 0, 0};

bool black(const Rgb8& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
Rgb8 rgb(const std::array<std::uint8_t, 3>& c) { return {c[0], c[1], c[2]}; }

using LevelTable = std::array<Colours, kLevels>;

// Builds the colours of one radar colour pair for each height. Entry i blends from the plain
// colour toward the same colour scaled by 1.4, with i / 12 as the fraction: entry 3 uses about
// 0.25, entry 6 about 0.5. The fraction is computed through X87Chop53 and stored in single
// precision, so an ordinary float division could end in different bytes.
LevelTable level_table(const Rgb8& left, const Rgb8& right) {
  const NativeF32Bits bright = NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(1.4f));
  const auto twelfth = x87::load_f64(1.0 / 12.0);
  const auto scaled_left = util::native_color::scale_rgb8(left, bright);
  const auto scaled_right = util::native_color::scale_rgb8(right, bright);
  if (!scaled_left || !scaled_right) util::invariant_failed("finite TMP RGB scale");
  LevelTable table;
  for (std::int32_t i = 0; i < kLevels; ++i) {
    const auto f = X87Chop53::store_f32(X87Chop53::mul(X87Chop53::load_i32(i), twelfth));
    if (!f) util::invariant_failed("finite TMP level fraction");
    const NativeF32Bits t = NativeF32Bits::from_bits(*f);
    const auto a = util::native_color::interpolate_rgb8(left, *scaled_left, t);
    const auto b = util::native_color::interpolate_rgb8(right, *scaled_right, t);
    if (!a || !b) util::invariant_failed("finite TMP RGB blend");
    table[static_cast<std::size_t>(i)] = {*a, *b};
  }
  return table;
}

// The 128 moves from the cell's corner to its centre, at 256 leptons to a cell. 15360 is 256 times
// 60, so it shifts the column by 256; render_preview subtracts the smallest column, which takes
// the shift out of the picture again.
std::pair<std::int32_t, std::int32_t> screen_of(std::int32_t x, std::int32_t y) {
  const auto [sx, sy] = util::lepton::project_absolute_lepton_xy(x * 256 + 128, y * 256 + 128);
  return {(sx + 15360) / 60, sy / 30};
}

}  // namespace

void PreviewImage::put_pixel(std::int64_t x, std::int64_t y, const Rgb8& colour) {
  // The comparisons run in signed 64 bits, so a marker's -1 offset at the edge is seen as negative
  // and not as a huge index.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const std::size_t at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
  rgba[at] = colour.red;
  rgba[at + 1] = colour.green;
  rgba[at + 2] = colour.blue;
  rgba[at + 3] = 255;
}

PreviewImage PreviewImage::halved() const {
  PreviewImage out;
  out.width = width / 2;
  out.height = height / 2;
  out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  for (std::uint32_t j = 0; j < out.height; ++j) {
    for (std::uint32_t i = 0; i < out.width; ++i) {
      for (std::uint32_t ch = 0; ch < 4; ++ch) {
        std::uint32_t s = 0;
        // Four bytes sum to 1020 at most, so the rounded mean still fits a byte: 10, 11, 11 and 13
        // make 45, and 47 / 4 gives 11. Alpha is averaged too, so a block with two painted pixels
        // gets alpha 128.
        for (const auto& [dx, dy] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 1u}})
          s += rgba[((static_cast<std::size_t>(2 * j + dy) * width) + 2 * i + dx) * 4 + ch];
        out.rgba[(static_cast<std::size_t>(j) * out.width + i) * 4 + ch] = static_cast<std::uint8_t>((s + 2) / 4);
      }
    }
  }
  return out;
}

std::vector<PreviewCell> preview_cells_from_map(const map_file::MapFile& map,
                                                const resolved_terrain::grid::ResolvedTerrainGrid& terrain,
                                                const OverlayHook& overlay_hook, const PositionHook& position_hook) {
  const auto width = static_cast<std::int64_t>(map.header.width);
  const auto height = static_cast<std::int64_t>(map.header.height);
  const auto& ls = map.header.local_size;
  const util::rect::Rect visible = util::rect::clip_rect(
      {ls[0], ls[1], ls[2], ls[3]}, {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
  // Whatever the header asks for, at least 2 columns stay out on either side, 2 rows at the top
  // and 6 at the bottom.
  const std::int64_t lx = std::max<std::int64_t>(visible.x, 2);
  const std::int64_t ly = std::max<std::int64_t>(visible.y, 2);
  const std::int64_t lw = std::min<std::int64_t>(visible.width, width - lx - 2);
  const std::int64_t lh = std::min<std::int64_t>(visible.height, height - ly - 6);
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::pair<std::uint8_t, std::uint8_t>> overlays;
  // When several entries name one cell, the last one wins.
  for (const auto& e : map.overlay_entries) overlays[{e.x, e.y}] = {e.overlay, e.data};
  std::map<std::pair<std::array<std::uint8_t, 3>, std::array<std::uint8_t, 3>>, LevelTable> tables;
  std::vector<PreviewCell> out;
  for (const auto& c : map.cells) {
    const std::int64_t d = static_cast<std::int64_t>(c.x) - c.y;
    const std::int64_t s = static_cast<std::int64_t>(c.x) + c.y;
    // The difference x - y runs across the screen and the sum x + y runs down it. With a 50 by 50
    // map and a local size of 2, 4, 46, 40, a cell needs a difference strictly between -46 and 46
    // and a sum from 59 to 140, so (50, 50) is kept.
    if (!(2 * lx - width < d && d < 2 * (lx + lw) - width && width + 2 * ly < s && s <= width + 2 * (ly + lh) + 2))
      continue;
    // A cell without terrain keeps these default colours and still goes through the hooks below.
    Colours colours{};
    if (c.x < terrain.width && c.y < terrain.height) {
      if (const auto* cell = terrain.cell(c.x, c.y)) {
        // Many cells share a colour pair, so its table is built on first use and kept for the rest
        // of the call.
        const auto key = std::pair(cell->radar_left, cell->radar_right);
        auto it = tables.find(key);
        if (it == tables.end())
          it = tables.emplace(key, level_table(rgb(cell->radar_left), rgb(cell->radar_right))).first;
        colours = it->second[std::min<std::size_t>(cell->level, kLevels - 1)];
      }
    }
    std::optional<Colours> replaced;
    // An overlay entry shuts out the position hook, even when the overlay hook is empty or answers
    // nothing.
    if (const auto it = overlays.find({c.x, c.y}); it != overlays.end()) {
      if (overlay_hook) replaced = overlay_hook(it->second.first, it->second.second, colours);
    } else if (position_hook) {
      replaced = position_hook(c.x, c.y, colours);
    }
    if (replaced) colours = *replaced;
    out.push_back({c.x, c.y, colours.first, colours.second});
  }
  return out;
}

std::optional<PreviewImage> render_preview(std::span<const PreviewCell> cells,
                                           std::span<const std::pair<std::uint16_t, std::uint16_t>> markers) {
  if (cells.empty()) return std::nullopt;
  std::int32_t min_x = std::numeric_limits<std::int32_t>::max();
  std::int32_t min_y = min_x;
  std::int32_t max_x = std::numeric_limits<std::int32_t>::min();
  std::int32_t max_y = max_x;
  for (const auto& c : cells) {
    const auto [px, py] = screen_of(c.x, c.y);
    min_x = std::min(min_x, px);
    max_x = std::max(max_x, px);
    min_y = std::min(min_y, py);
    max_y = std::max(max_y, py);
  }
  // An extent of zero either way would give a picture without pixels.
  if (max_y - min_y <= 0 || max_x - min_x <= 0) return std::nullopt;
  PreviewImage image;
  // The extents are plain differences with nothing added. Columns 10 to 13 give a width of 6:
  // column 12 paints pixels 4 and 5, and column 13 lands at 6, where put_pixel drops it.
  image.width = static_cast<std::uint32_t>(2 * (max_x - min_x));
  image.height = static_cast<std::uint32_t>(max_y - min_y);
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
  for (const auto& c : cells) {
    const auto [px, py] = screen_of(c.x, c.y);
    const std::int64_t u = 2 * static_cast<std::int64_t>(px - min_x);
    const std::int64_t v = py - min_y;
    // One black half is enough to turn both halves grey.
    const bool grey = black(c.colour_a) || black(c.colour_b);
    image.put_pixel(u, v, grey ? kGrey : c.colour_a);
    image.put_pixel(u + 1, v, grey ? kGrey : c.colour_b);
  }
  for (std::size_t m = 0; m < markers.size() && m < kMaxMarkers; ++m) {
    const auto [px, py] = screen_of(markers[m].first, markers[m].second);
    const std::int64_t u = 2 * static_cast<std::int64_t>(px - min_x);
    const std::int64_t v = py - min_y;
    // A marker covers 4 by 4 pixels around the cell's pair, and put_pixel clips what sticks out.
    for (std::int64_t dy = -1; dy <= 2; ++dy)
      for (std::int64_t dx = -1; dx <= 2; ++dx) image.put_pixel(u + dx, v + dy, kMarker);
  }
  return image;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> marker_waypoints(std::span<const MarkerWaypoint> waypoints) {
  std::vector<MarkerWaypoint> sorted(waypoints.begin(), waypoints.end());
  // The sort comes before the cut, so the lowest numbers are the ones that survive it.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const MarkerWaypoint& a, const MarkerWaypoint& b) { return a.number < b.number; });
  std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
  for (std::size_t i = 0; i < sorted.size() && i < kMaxMarkers; ++i) out.emplace_back(sorted[i].x, sorted[i].y);
  return out;
}

}  // namespace map::rmg::preview
