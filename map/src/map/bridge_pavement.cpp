/*
 * Marks or unmarks a patch of pavement by a depth-first flood over an explicit stack. Each frame
 * is visited first to test and write its cell, then stays on the stack and looks at one neighbour
 * per turn. The flag bit itself is the visited mark, so the flood needs no separate set and ends
 * once the patch has the wanted state.
 */
#include "map/bridge_pavement.h"

#include <array>
#include <utility>
#include <vector>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "util/panic.h"

namespace map::bridge_pavement {

namespace {

constexpr std::array<std::pair<std::int16_t, std::int16_t>, 8> kDeltas = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

std::int16_t wrap_add(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) + static_cast<std::uint16_t>(b)));
}

// With explore false the cell is still to be tested and written; with it true, direction is the
// next neighbour to try and tile the number that neighbour must share.
struct Frame {
  bool explore = false;
  bool origin = false;
  std::uint8_t direction = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t tile = 0;
};

}  // namespace

void set_connected(PavementHost& host, std::int16_t x, std::int16_t y, bool connected) {
  resolved_terrain::grid::ResolvedTerrainGrid* grid = host.live_grid();
  if (grid == nullptr) util::invariant_failed("live bridge terrain");
  std::vector<Frame> stack{Frame{.origin = true, .x = x, .y = y}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (!frame.explore) {
      const NativeCellIdentity identity = grid->native_cell_identity(frame.x, frame.y);
      const std::uint16_t tile = host.tile(identity);
      // Only the origin passes these gates; later cells were admitted by their equal tile number.
      if (frame.origin && (tile == 255 || tile == 0xFFFF || !host.pavement_gate(identity))) {
        stack.pop_back();
        continue;
      }
      const std::uint32_t flags = grid->native_cell_flags(identity);
      // Already in the wanted state: either visited in this flood or set earlier, and the flood
      // does not spread through it.
      if (((flags & bridge_facts::kPavementConnectedFlag) != 0) == connected) {
        stack.pop_back();
        continue;
      }
      host.write_pavement_flags(identity, connected ? flags | bridge_facts::kPavementConnectedFlag
                                                    : flags & ~bridge_facts::kPavementConnectedFlag);
      host.publish_write(identity, frame.x, frame.y);
      frame = Frame{.explore = true, .x = frame.x, .y = frame.y, .tile = tile};
      continue;
    }
    const std::uint8_t k = frame.direction;
    const std::int16_t nx = wrap_add(frame.x, kDeltas[k].first);
    const std::int16_t ny = wrap_add(frame.y, kDeltas[k].second);
    // Copied out because the pop and push below invalidate the frame reference.
    const std::uint16_t tile = frame.tile;
    // The last neighbour's frame goes before the push, so finished cells do not pile up.
    if (k == 7) {
      stack.pop_back();
    } else {
      frame.direction = static_cast<std::uint8_t>(k + 1);
    }
    if (host.tile(grid->native_cell_identity(nx, ny)) == tile) stack.push_back(Frame{.x = nx, .y = ny});
  }
}

}  // namespace map::bridge_pavement
