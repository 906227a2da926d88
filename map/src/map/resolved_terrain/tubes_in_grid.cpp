/*
 * Creates tubes for tunnel cells, binds a map's own tubes to a grid, and answers lookups and path
 * steps through them. A tube's id is its position in the tube list. Binding records the number
 * twice, as a raw entry per cell and as an optional id on the cell itself; lookups start from the
 * raw entry and pass it through usable against the current tube count. Native lookups fall back to
 * the one shared dummy cell for coordinates without a real cell, while tube_at_cell and plain
 * direction steps stay inside the rectangle.
 */
#include "map/resolved_terrain/tubes_in_grid.h"

#include <array>
#include <new>

#include <fmt/format.h>

#include "map/theater.h"
#include "rules/terrain_rules.h"
#include "util/direction.h"
#include "util/log.h"
#include "util/panic.h"

namespace map::resolved_terrain::tubes_in_grid {

namespace {

// The one raw number walk_native_path accepts as having no tube; other unusable numbers are errors
// there.
constexpr std::uint16_t kNoTube = 0xFFFF;
// The last id is then 65,535, the largest that fits in 16 bits.
constexpr std::size_t kMaxTubes = 65'536;
// Where the engine's table of direction offsets starts.
constexpr std::uint32_t kDirectionTableAddress = 0x89F688;
// Multiplying a token by four in 32 bits discards its top two bits, so 0x40000001 and 1 reach the
// same table word.
constexpr std::uint32_t kLow30Bits = 0x3FFF'FFFF;

std::optional<TubeId> usable(std::uint16_t number, std::size_t count) {
  return tube_facts::NativeTubeCellIndex{number}.validated_id(count);
}

std::uint16_t cell_tube_number(const ResolvedTerrainGrid& grid, std::size_t index) {
  if (index >= grid.native_tube_indices.size()) util::invariant_failed("tube index entry for every cell");
  return grid.native_tube_indices[index].value;
}

// The tube number at (x, y) by the native lookup rule; a miss stamps the dummy.
std::uint16_t native_tube_number(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y) {
  // A const grid does not mean unchanged state: this lookup can stamp the shared dummy, so calls
  // are not freely reordered or dropped.
  const NativeCellIdentity identity = grid.native_cell_identity(x, y);
  if (const auto index = identity.real_index()) return cell_tube_number(grid, static_cast<std::size_t>(*index));
  // The cast keeps the bits, so a stored -1 reads as 0xFFFF, which is kNoTube.
  return static_cast<std::uint16_t>(grid.shared_cell_dummy.raw_tube_index());
}

// The sum is taken unsigned, where overflow is defined, and cut to its low 16 bits: 32767 + 1
// gives -32768.
std::int16_t wrap_add(std::int16_t a, std::int32_t b) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)));
}

// The engine's direction offsets for a token's low 30 bits, the words past
// the eight directions included.
std::optional<std::pair<std::int32_t, std::int32_t>> raw_direction_offset(std::uint32_t low) {
  if (low < 8) {
    const auto delta = util::direction::cell_delta_unchecked(static_cast<std::uint8_t>(low));
    return std::pair{delta[0], delta[1]};
  }
  if (low < 14) return std::pair{0, 0};
  if (low == 14) return std::pair{0, 0x6000};
  if (low == 15) return std::pair{0xA09E, 0x4076};
  // A token of -2 masks to this value and -1 to the next, the two words just before the table.
  if (low == kLow30Bits - 1) return std::pair{0x2D18, 0x5444};
  if (low == kLow30Bits) return std::pair{0x21FB, 0x3FF9};
  return std::nullopt;
}

}  // namespace

std::string NativeTubeRegistryBindError::message() const {
  if (kind == Kind::RegistryAlreadyPopulated) return "pending authored terrain Tube registry is already populated";
  return fmt::format("pending authored terrain Tube registry could not reserve {} entries", entries);
}

void build_auto_low_bridge_tubes(std::span<ResolvedTerrainCell> cells, std::uint16_t width, std::uint16_t height,
                                 const theater::TheaterData* theater, std::vector<TubeFact>& tubes) {
  if (theater == nullptr) return;
  // Indexed by the tile's place in its set: with a set starting at 100, tile 102 has place 2 and
  // direction 6.
  constexpr std::array<std::uint8_t, 4> kDirections = {2, 4, 6, 0};
  const std::array<std::int32_t, 4> firsts = {theater->tunnels, theater->track_tunnels, theater->dirt_tunnels,
                                              theater->dirt_track_tunnels};
  const auto tunnel = rules::terrain_rules::as_index(rules::terrain_rules::LandType::Tunnel);
  for (ResolvedTerrainCell& cell : cells) {
    if (cell.land_type != tunnel) continue;
    // A cell that already has a tube keeps it, so a second run adds nothing for it.
    if (cell.tube_index) continue;
    std::optional<std::uint8_t> direction;
    for (const std::int32_t first : firsts) {
      // Widened to 64 bits so that the subtraction cannot overflow. The first set that matches
      // wins.
      const std::int64_t p = std::int64_t{cell.final_tile_index} - first;
      if (p >= 0 && p <= 3) {
        direction = kDirections[static_cast<std::size_t>(p)];
        break;
      }
    }
    if (!direction || cell.rx >= width || cell.ry >= height) continue;
    // Checked before the size is narrowed to 16 bits; otherwise a full list would wrap to id 0.
    if (tubes.size() >= kMaxTubes) {
      util::log::warn(kLogTarget, "ResolvedTerrain: tube registry exceeded u16::MAX; skipping tube at ({}, {})",
                      cell.rx, cell.ry);
      continue;
    }
    // Taken before the push, so the id equals the new entry's position: with three tubes present
    // it is 3.
    cell.tube_index = TubeId{static_cast<std::uint16_t>(tubes.size())};
    tubes.push_back(TubeFact::automatic_recalc_shell(cell.rx, cell.ry, *direction));
  }
}

std::expected<std::size_t, NativeTubeRegistryBindError> bind_native_map_tubes(
    ResolvedTerrainGrid& grid, std::vector<tubes::ConstructedMapTube> map_tubes) {
  using Kind = NativeTubeRegistryBindError::Kind;
  // Bound numbers are positions in these lists, so binding must start from empty ones. The two
  // lists run in parallel, and both are checked.
  if (!grid.tube_facts.empty() || !grid.tube_native_ids.empty()) {
    return std::unexpected(NativeTubeRegistryBindError{Kind::RegistryAlreadyPopulated});
  }
  const std::size_t n = map_tubes.size();
  // Both reservations precede the first change, so a failed allocation leaves the grid's tubes as
  // they were.
  try {
    grid.tube_facts.reserve(n);
    grid.tube_native_ids.reserve(n);
  } catch (const std::exception&) {
    return std::unexpected(NativeTubeRegistryBindError{Kind::RegistryCapacity, n});
  }
  for (tubes::ConstructedMapTube& tube : map_tubes) {
    // The entry is copied out here because the next line moves the fact away.
    const auto [ex, ey] = tube.fact.entry;
    grid.tube_facts.push_back(std::move(tube.fact));
    grid.tube_native_ids.emplace_back(tube.native_unique_id);
    // The tube's own ordinal is bound, not its place in map_tubes, so the two must agree for
    // lookups to find this fact.
    const auto g = static_cast<std::uint16_t>(tube.ordinal);
    const auto x = static_cast<std::int16_t>(ex);
    const auto y = static_cast<std::int16_t>(ey);
    if (const auto index = grid.native_fixed_cell_index(x, y)) {
      if (*index >= grid.native_tube_indices.size()) util::invariant_failed("tube index entry for every cell");
      grid.native_tube_indices[*index] = tube_facts::NativeTubeCellIndex::from_registry_ordinal(g);
      // The size already includes the tube just appended, so number 0 is checked against a count
      // of 1. A later tube with the same entry replaces this binding.
      grid.cells.at_mut(*index).tube_index = usable(g, grid.tube_facts.size());
    } else {
      grid.stamp_dummy_cell_requested_coord(x, y);
      // One dummy serves all such entries, so the last of these tubes is the one it keeps.
      grid.shared_cell_dummy.set_tube_index(static_cast<std::int16_t>(g));
    }
  }
  return n;
}

std::optional<TubeFact> tube(const ResolvedTerrainGrid& grid, TubeId id) {
  if (id.value >= grid.tube_facts.size()) return std::nullopt;
  return grid.tube_facts[id.value];
}

std::optional<TubeFact> tube_at_cell(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y) {
  if (grid.tube_facts.empty()) return std::nullopt;
  const auto index = grid.index(x, y);
  if (!index || *index >= grid.native_tube_indices.size()) return std::nullopt;
  // Uses the raw entry, not the cell's tube_index, so code that changes one binding must keep the
  // other in step.
  const auto id = usable(grid.native_tube_indices[*index].value, grid.tube_facts.size());
  return id ? tube(grid, *id) : std::nullopt;
}

std::optional<TubeFact> tube_for_native_cell(const ResolvedTerrainGrid& grid, NativeCellIdentity identity) {
  const std::uint16_t number = identity.real_index()
                                   ? cell_tube_number(grid, static_cast<std::size_t>(*identity.real_index()))
                                   : static_cast<std::uint16_t>(grid.shared_cell_dummy.raw_tube_index());
  const auto id = usable(number, grid.tube_facts.size());
  return id ? tube(grid, *id) : std::nullopt;
}

std::optional<TubeFact> tube_at_native_coord(const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y) {
  const auto id = usable(native_tube_number(grid, x, y), grid.tube_facts.size());
  return id ? tube(grid, *id) : std::nullopt;
}

std::optional<Coord> step_coord_by_direction(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                                             std::uint8_t direction) {
  if (util::direction::is_tube_step_direction(direction)) {
    const auto found = tube_at_cell(grid, x, y);
    return found ? found->exit : Coord{0, 0};
  }
  const auto delta = util::direction::direction_delta(direction);
  if (!delta) return std::nullopt;
  // Signed 32-bit arithmetic lets a step left from column 0 give -1 and be refused, rather than
  // wrap to 65535.
  const std::int32_t nx = std::int32_t{x} + (*delta)[0];
  const std::int32_t ny = std::int32_t{y} + (*delta)[1];
  if (nx < 0 || ny < 0 || nx >= grid.width || ny >= grid.height) return std::nullopt;
  return Coord{static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny)};
}

std::expected<std::pair<std::int16_t, std::int16_t>, PathWalkError> walk_native_path(
    const ResolvedTerrainGrid& grid, std::int16_t x, std::int16_t y, std::span<const std::int32_t> tokens) {
  for (const std::int32_t token : tokens) {
    if (token == util::direction::kTubeStep) {
      const std::uint16_t number = native_tube_number(grid, x, y);
      // No tube sends the walk to (0, 0) and the remaining tokens continue from there, whereas a
      // number without a matching tube ends the walk with an error.
      if (number == kNoTube) {
        x = 0, y = 0;
        continue;
      }
      const auto id = usable(number, grid.tube_facts.size());
      if (!id) return std::unexpected(PathWalkError{.kind = PathWalkError::Kind::TubeIndex, .tube_index = number});
      const auto [ex, ey] = grid.tube_facts[id->value].exit;
      x = static_cast<std::int16_t>(ex), y = static_cast<std::int16_t>(ey);
      continue;
    }
    const auto offset = raw_direction_offset(static_cast<std::uint32_t>(token) & kLow30Bits);
    if (!offset) {
      return std::unexpected(PathWalkError{
          .kind = PathWalkError::Kind::DirectionData,
          .raw_token = token,
          .native_address = kDirectionTableAddress + 4u * static_cast<std::uint32_t>(token),
      });
    }
    // No bounds test follows, so a path may leave the map and come back.
    x = wrap_add(x, offset->first);
    y = wrap_add(y, offset->second);
  }
  return std::pair{x, y};
}

}  // namespace map::resolved_terrain::tubes_in_grid
