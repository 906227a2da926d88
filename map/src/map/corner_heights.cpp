/*
 * Edits terrain heights on a square grid of corner points that neighbouring cells share. Starting
 * heights and locks are read from the host, a move then shifts chosen corners by one level and
 * drags neighbours along or is undone, and finalize turns the result back into a level, slope and
 * tile per cell. pick_mask and adjust use the same bit for the same corner. The touched flag links
 * the steps: adjust sets it, and finalize skips cells without a touched corner.
 */
#include "map/corner_heights.h"

#include <algorithm>
#include <cstdlib>

#include "util/panic.h"

namespace map::corner_heights {

// Columns follow cell_corners: (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1). The row number is
// the slope, so rows must keep their places; row 1 raises the two corners on the x + 1 side.
const std::array<std::array<std::int32_t, 4>, 19> kSlopeCorners = {{
    {0, 0, 0, 0},    {0, 15, 15, 0},  {0, 0, 15, 15},  {15, 0, 0, 15},  {15, 15, 0, 0},
    {0, 0, 15, 0},   {0, 0, 0, 15},   {15, 0, 0, 0},   {0, 15, 0, 0},   {0, 15, 15, 15},
    {15, 0, 15, 15}, {15, 15, 0, 15}, {15, 15, 15, 0}, {0, 15, 30, 15}, {15, 0, 15, 30},
    {30, 15, 0, 15}, {15, 30, 15, 0}, {0, 15, 0, 15},  {15, 0, 15, 0},
}};

namespace {

bool in_map(std::int32_t x, std::int32_t y) { return x >= 0 && x <= 0xFFFF && y >= 0 && y <= 0xFFFF; }

struct UndoEntry {
  std::size_t index;
  Corner before;
};

}  // namespace

std::size_t CornerGrid::idx(std::int32_t column, std::int32_t row) const {
  if (column < 0 || row < 0 || column >= size || row >= size) util::invariant_failed("corner index in range");
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(column);
}

CornerGrid CornerGrid::build(CornerCells& host, std::int32_t origin_x, std::int32_t origin_y, std::int32_t size,
                             std::int32_t min_height, std::int32_t max_height) {
  CornerGrid grid;
  grid.origin_x = origin_x;
  grid.origin_y = origin_y;
  grid.min_height = min_height;
  grid.max_height = max_height;
  grid.size = std::max(size, 0);
  grid.corners.resize(static_cast<std::size_t>(grid.size) * static_cast<std::size_t>(grid.size));
  for (std::int32_t row = 0; row < grid.size; ++row) {
    for (std::int32_t column = 0; column < grid.size; ++column) {
      const std::int32_t x = origin_x + column;
      const std::int32_t y = origin_y + row;
      Corner& corner = grid.corners[grid.idx(column, row)];
      // Four cells share a corner and may disagree about its height, so the first one found in
      // this order decides.
      const std::array<std::pair<std::int32_t, std::int32_t>, 4> found_order = {
          {{x, y}, {x, y - 1}, {x - 1, y - 1}, {x - 1, y}}};
      bool found = false;
      for (const auto& [cx, cy] : found_order) {
        if (!in_map(cx, cy)) continue;
        if (const auto cell = host.cell(cx, cy)) {
          // The first offset of the chosen cell's row, whichever cell it is.
          corner.height = cell->level * kLevelHeight + kSlopeCorners[std::min<std::uint8_t>(cell->slope_row, 18)][0];
          found = true;
          break;
        }
      }
      // A corner without any cell is locked. Otherwise one existing neighbour that is not editable
      // is enough to lock it, and absent neighbours do not count.
      bool locked = !found;
      const std::array<std::pair<std::int32_t, std::int32_t>, 4> edit_order = {
          {{x, y - 1}, {x - 1, y - 1}, {x - 1, y}, {x, y}}};
      for (const auto& [cx, cy] : edit_order) {
        if (locked) break;
        if (in_map(cx, cy) && host.cell(cx, cy) && !host.editable(cx, cy)) locked = true;
      }
      corner.locked = locked;
    }
  }
  return grid;
}

bool CornerGrid::adjust(std::int32_t delta, std::int32_t x, std::int32_t y, std::uint8_t mask, bool restore_whole) {
  // Any delta other than 1 lowers, including 0.
  const bool raise = delta == 1;
  const std::int32_t step = raise ? kLevelHeight : -kLevelHeight;
  const std::int32_t gx = x - origin_x;
  const std::int32_t gy = y - origin_y;
  std::vector<UndoEntry> undo;
  const auto write = [&](std::size_t index, std::int32_t height) {
    undo.push_back({index, corners[index]});
    corners[index].height = height;
    corners[index].touched = true;
  };

  // Depth first from one corner: each neighbour too far away follows it (when
  // it lies on the wrong side) and is then propagated from in turn.
  struct Frame {
    std::int32_t x, y, height;
    std::int32_t next = 0;  // 0 to 8 over the 3 x 3 block, the centre skipped
  };
  const auto propagate = [&](std::int32_t cx, std::int32_t cy) {
    std::vector<Frame> stack{Frame{cx, cy, corners[idx(cx, cy)].height}};
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next == 0 && frame.x - 1 >= size) return false;
      if (frame.next == 9) {
        stack.pop_back();
        continue;
      }
      // Advance before any push: push_back can move the stack's storage, after which frame must
      // not be used.
      const std::int32_t n = frame.next++;
      if (n == 4) continue;
      const std::int32_t nx = frame.x - 1 + n % 3;
      const std::int32_t ny = frame.y - 1 + n / 3;
      // Reaching the border fails the whole move, so a corner that moves needs a ring of corners
      // around it inside the grid.
      if (nx < 0 || ny < 0 || nx >= size || ny >= size) return false;
      const std::size_t index = idx(nx, ny);
      const std::int32_t m = corners[index].height;
      const std::int32_t e = frame.height;
      if (std::abs(m - e) <= kLevelHeight) continue;
      if (corners[index].locked) return false;
      // In levels: a corner raised to 3 pulls a neighbour at 1 up to 2. A neighbour at 3 beside a
      // corner at 1 stays, but its own visit then lifts that corner to 2.
      if (raise && m < e) write(index, e - kLevelHeight);
      if (!raise && m > e) write(index, e + kLevelHeight);
      stack.push_back(Frame{nx, ny, corners[index].height});
    }
    return true;
  };

  const std::array<std::pair<std::uint8_t, std::pair<std::int32_t, std::int32_t>>, 4> order = {
      {{1, {0, 0}}, {2, {1, 0}}, {8, {0, 1}}, {4, {1, 1}}}};
  bool ok = true;
  for (const auto& [bit, at] : order) {
    if ((mask & bit) == 0) continue;
    const std::int32_t cx = gx + at.first;
    const std::int32_t cy = gy + at.second;
    const std::size_t index = idx(cx, cy);
    if (corners[index].locked) {
      ok = false;
      break;
    }
    const std::int32_t moved = corners[index].height + step;
    // Past a limit the height stays, yet the corner counts as touched and the move does not fail.
    // The height is read after earlier corners have spread, so one already pulled up is raised
    // again.
    write(index, moved >= min_height && moved <= max_height ? moved : corners[index].height);
    if (!propagate(cx, cy)) {
      ok = false;
      break;
    }
  }
  if (ok) return true;
  // A corner may be logged several times, so undoing runs backwards and its oldest state lands
  // last. Without restore_whole the touched flag remains set, and finalize still considers the
  // cells around it.
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    if (restore_whole) {
      corners[it->index] = it->before;
    } else {
      corners[it->index].height = it->before.height;
    }
  }
  return false;
}

std::array<std::size_t, 4> CornerGrid::cell_corners(std::int32_t x, std::int32_t y) const {
  const std::int32_t gx = x - origin_x;
  const std::int32_t gy = y - origin_y;
  return {idx(gx, gy), idx(gx + 1, gy), idx(gx + 1, gy + 1), idx(gx, gy + 1)};
}

std::array<std::int32_t, 4> CornerGrid::cell_heights(std::int32_t x, std::int32_t y) const {
  const auto c = cell_corners(x, y);
  return {corners[c[0]].height, corners[c[1]].height, corners[c[2]].height, corners[c[3]].height};
}

std::uint8_t CornerGrid::pick_mask(std::int32_t x, std::int32_t y, std::int32_t direction) const {
  const auto c = cell_corners(x, y);
  const auto h = cell_heights(x, y);
  const std::int32_t lo = *std::min_element(h.begin(), h.end());
  const std::int32_t hi = *std::max_element(h.begin(), h.end());
  std::uint8_t mask = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (corners[c[i]].locked) continue;
    // On a slope only the corners off the target height are picked: heights 0, 15, 15, 0 give mask
    // 9 going up and 6 going down, if none is locked.
    const bool pick = lo == hi ? true : direction <= 0 ? h[i] > lo : h[i] < hi;
    if (pick) mask |= static_cast<std::uint8_t>(1u << i);
  }
  return mask;
}

std::vector<FinalCell> CornerGrid::finalize(CornerCells& host,
                                            std::span<const std::pair<std::int32_t, std::int32_t>> cells,
                                            std::int32_t clear_tile, std::int32_t ramp_base) const {
  std::vector<FinalCell> out;
  for (const auto& [x, y] : cells) {
    const auto c = cell_corners(x, y);
    if (std::none_of(c.begin(), c.end(), [&](std::size_t i) { return corners[i].touched; })) continue;
    const auto h = cell_heights(x, y);
    const std::int32_t lo = *std::min_element(h.begin(), h.end());
    const std::int32_t hi = *std::max_element(h.begin(), h.end());
    if (hi - lo > kLevelHeight || !host.editable(x, y)) continue;
    FinalCell cell{.x = x, .y = y, .level = lo / kLevelHeight};
    if (lo == hi) {
      cell.matched = true;
      cell.tile = clear_tile;
    } else {
      const std::array<std::int32_t, 4> offsets = {h[0] - lo, h[1] - lo, h[2] - lo, h[3] - lo};
      for (std::size_t slope = 1; slope < kSlopeCorners.size(); ++slope) {
        if (kSlopeCorners[slope] != offsets) continue;
        cell.matched = true;
        cell.slope = static_cast<std::uint8_t>(slope);
        // Ramp tiles start with slope 1, so slope 5 takes ramp_base + 4.
        cell.tile = static_cast<std::int32_t>(static_cast<std::uint32_t>(ramp_base) + slope - 1);
        break;
      }
    }
    // A shape that matches no row is still returned, with its level but no slope or tile chosen
    // here.
    out.push_back(cell);
  }
  return out;
}

std::int32_t CornerGrid::current_level(CornerCells& host, std::int32_t x, std::int32_t y) const {
  // An editable cell is read from the grid, so earlier adjustments count, and its four corners
  // must lie inside the grid or idx reports a broken invariant. Other cells take the host's level,
  // or 0 where there is no cell.
  if (host.editable(x, y)) {
    const auto h = cell_heights(x, y);
    return *std::min_element(h.begin(), h.end()) / kLevelHeight;
  }
  const auto cell = in_map(x, y) ? host.cell(x, y) : std::nullopt;
  return cell ? cell->level : 0;
}

}  // namespace map::corner_heights
