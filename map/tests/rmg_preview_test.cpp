/*
 * Checks how a map and its terrain become a small picture. Cells take two colours each from the
 * terrain's radar colours, the renderer turns those cells and a list of start markers into RGBA
 * bytes, and a halving step shrinks a picture by averaging. The shared scene is uniform apart from
 * one raised cell and one with a black half, so a test can tell which rule changed a colour.
 */
#include "map/rmg/preview.h"

#include <gtest/gtest.h>

#include "map/resolved_terrain/grid.h"
#include "map/rmg/emit.h"
#include "map/rmg/grid.h"
#include "map/rmg/options.h"

namespace {

namespace preview = map::rmg::preview;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using preview::Rgb8;

struct Scene {
  map::map_file::MapFile map = map::rmg::emit::empty_map_file(map::rmg::options::RmgOptions{}, 70, 70);
  ResolvedTerrainGrid terrain;

  Scene() {
    map::rmg::emit::populate(map, map::rmg::grid::RmgGrid(70, 70), {}, {}, {});
    std::vector<map::resolved_terrain::terrain_cell::ResolvedTerrainCell> cells(160 * 160);
    for (std::uint16_t y = 0; y < 160; ++y) {
      for (std::uint16_t x = 0; x < 160; ++x) {
        auto& c = cells[y * 160u + x];
        c.rx = x;
        c.ry = y;
        c.radar_left = {100, 100, 100};
        c.radar_right = {50, 60, 70};
      }
    }
    // Cells are stored row by row, so index 80 * 160 + 81 is x = 81, y = 80. These edits have to
    // come before the vector is moved into from_cells.
    cells[80 * 160 + 80].level = 12;
    cells[80 * 160 + 81].radar_right = {0, 0, 0};
    terrain = ResolvedTerrainGrid::from_cells(160, 160, std::move(cells));
  }
};

const preview::PreviewCell* find(const std::vector<preview::PreviewCell>& cells, std::uint16_t x, std::uint16_t y) {
  for (const auto& c : cells)
    if (c.x == x && c.y == y) return &c;
  return nullptr;
}

TEST(RmgPreview, CellsTakeRadarColoursBrightenedByHeight) {
  const Scene s;
  const auto cells = preview::preview_cells_from_map(s.map, s.terrain, {}, {});
  ASSERT_FALSE(cells.empty());
  EXPECT_LT(cells.size(), s.map.cells.size());  // only the visible ones
  const auto* flat = find(cells, 80, 81);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->colour_a, (Rgb8{100, 100, 100}));
  EXPECT_EQ(flat->colour_b, (Rgb8{50, 60, 70}));
  const auto* high = find(cells, 80, 80);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(high->colour_a.red, 138);  // 100 scales to 139, the blend at just below 1 truncates
  // Cells past the terrain are black; a hook may replace colours.
  const auto hooked = preview::preview_cells_from_map(
      s.map, s.terrain, {}, [](std::uint16_t x, std::uint16_t y, const preview::Colours&) {
        return x == 80 && y == 81 ? std::optional(preview::Colours{{1, 2, 3}, {4, 5, 6}}) : std::nullopt;
      });
  // Dereferenced unchecked: the assertion on flat has already shown that this map and terrain
  // yield cell (80, 81).
  EXPECT_EQ(find(hooked, 80, 81)->colour_b, (Rgb8{4, 5, 6}));
}

TEST(RmgPreview, PictureGreysBlackHalvesAndMarksStarts) {
  const Scene s;
  const auto cells = preview::preview_cells_from_map(s.map, s.terrain, {}, {});
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> markers = {{60, 60}};
  const auto image = preview::render_preview(cells, markers);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->rgba.size(), std::size_t{image->width} * image->height * 4);
  std::size_t red = 0;
  // Steps four bytes per pixel; the comparison adds 1 for a pixel with red 240 and green 0, and
  // the one marker accounts for all 16.
  for (std::size_t i = 0; i < image->rgba.size(); i += 4) red += image->rgba[i] == 240 && image->rgba[i + 1] == 0;
  EXPECT_EQ(red, 16u);
  // A cell with one black half is grey on both halves (cells on the largest
  // column or row fall outside the picture).
  const std::vector<preview::PreviewCell> few = {
      {80, 80, {10, 20, 30}, {0, 0, 0}}, {90, 80, {10, 20, 30}, {40, 50, 60}}, {80, 90, {10, 20, 30}, {40, 50, 60}}};
  // The cells at x = 90 and y = 90 only stretch the bounds, so the first cell alone is drawn, and
  // its two halves make the two grey pixels.
  const auto small = preview::render_preview(few, {});
  ASSERT_TRUE(small.has_value());
  std::size_t grey = 0;
  for (std::size_t i = 0; i < small->rgba.size(); i += 4) {
    grey += small->rgba[i] == 128 && small->rgba[i + 3] == 255;
  }
  EXPECT_EQ(grey, 2u);
  EXPECT_FALSE(preview::render_preview({}, markers).has_value());
}

TEST(RmgPreview, HalvingAndMarkerOrder) {
  // 5 x 3 halves to 2 x 1: the odd last column and row are dropped, and each output pixel averages
  // a 2 x 2 block, with 2 added before dividing by 4.
  preview::PreviewImage image{std::vector<std::uint8_t>(5 * 3 * 4, 0), 5, 3};
  image.put_pixel(0, 0, {200, 100, 4});
  image.put_pixel(1, 1, {200, 100, 4});
  image.put_pixel(9, 9, {1, 1, 1});  // outside: nothing
  const auto half = image.halved();
  EXPECT_EQ(half.width, 2u);
  EXPECT_EQ(half.height, 1u);
  EXPECT_EQ(half.rgba[0], 100);  // (200 + 200 + 2) / 4
  EXPECT_EQ(half.rgba[2], 2);
  EXPECT_EQ(half.rgba[3], 128);  // (255 + 255 + 2) / 4
  // The second block covers columns 2 and 3, where nothing was drawn.
  EXPECT_EQ(half.rgba[4], 0);
  EXPECT_TRUE((preview::PreviewImage{std::vector<std::uint8_t>(4, 0), 1, 1}.halved().rgba.empty()));

  std::vector<preview::MarkerWaypoint> points;
  // 65 points carry 0 and 65 carry 1, with x telling them apart. The cut at 120 keeps all 65 of
  // the first group and leaves room for 55 of the second, which therefore begins at index 65.
  for (std::uint16_t i = 0; i < 130; ++i) points.push_back({static_cast<std::uint8_t>(i % 2), i, 0});
  const auto picked = preview::marker_waypoints(points);
  ASSERT_EQ(picked.size(), 120u);
  EXPECT_EQ(picked[0].first, 0);
  EXPECT_EQ(picked[1].first, 2);  // even numbers first, in their order
  EXPECT_EQ(picked[64].first, 128);
  EXPECT_EQ(picked[65].first, 1);
}

}  // namespace
