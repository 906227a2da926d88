/*
 * Works out the point a requester should head for at a building, from the building's dock facts.
 * The public functions differ in the rule they pass to decide, which matters for bunkers, and the
 * two navigation functions first give the plain centre to buildings that are no helipad, repair or
 * bunker type. building_dock_coordinate gathers the facts from the store and the host, and
 * building_dock_cell turns its answer into a cell.
 */
#include "sim/movement/building_coordinate.h"

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"
#include "util/panic.h"

namespace sim::movement::building_coordinate {

namespace {

// Says how a bunker treats a missing requester: an error for Dock, a broken invariant for
// Navigation, and for Identity an error in every case, as it has no requester to measure from.
enum class BunkerRule { Dock, Navigation, Identity };

DriveCoord plus(const DriveCoord& a, const std::array<std::int32_t, 3>& offset) {
  return {a.x + offset[0], a.y + offset[1], a.z + offset[2]};
}

// The corner of the centre nearest the requester. The direction is the
// retail 16-bit facing from the centre to the requester rounded to one of
// eight (halves up) and read as an 8-bit facing.
DriveCoord bunker_corner(const DriveCoord& center, const DriveCoord& requester) {
  const auto facing = static_cast<std::uint16_t>(
      util::direction_tables::native_angle::facing16_from_delta(requester.x - center.x, requester.y - center.y));
  // The shift spreads the eight directions over a byte. Direction 2 becomes 64: its top bit is
  // clear, so x + 128, and 64 - 64 = 0 gives y + 128. Direction 6 becomes 192: x - 128, and 192 -
  // 64 = 128 gives y - 128.
  const auto direction = static_cast<std::uint8_t>(util::direction_tables::quantize::dir_from_facing16(facing) << 5);
  const std::int32_t x = (direction & 0x80) != 0 ? center.x - 128 : center.x + 128;
  const std::int32_t y = (static_cast<std::uint8_t>(direction - 64) & 0x80) != 0 ? center.y - 128 : center.y + 128;
  return {x, y, center.z};
}

// Numbers of docks below 1 count as none.
DriveCoord pad_coordinate(const Building& b, const std::optional<Requester>& requester) {
  const DockFacts& t = b.type;
  if (t.number_of_docks <= 0) return b.center;
  // A single dock needs neither a requester nor radio contact.
  if (t.number_of_docks == 1) {
    return t.docking_offsets.empty() ? b.center : plus(b.center, t.docking_offsets.front());
  }
  if (!requester) return b.center;
  // The requester's place among the radio contacts is also its dock number, so reordering the
  // contacts would move it to another pad. A requester not in contact gets the centre.
  for (std::size_t slot = 0; slot < b.radio_contacts.size(); ++slot) {
    if (b.radio_contacts[slot] != requester->id) continue;
    if (slot >= static_cast<std::size_t>(t.number_of_docks) || slot >= t.docking_offsets.size()) return b.center;
    return plus(b.center, t.docking_offsets[slot]);
  }
  return b.center;
}

// The order of the tests decides for a type with several flags: weeder, then refinery, then
// bunker, then pads.
util::Result<DriveCoord> decide(const Building& b, const std::optional<Requester>& requester, BunkerRule rule) {
  const DockFacts& t = b.type;
  // Counted from the building's coord, not its centre. With x and y both 1000, 1000 / 256 = 3, so
  // x is 5 * 256 + 128 = 1408 and y is 4 * 256 + 128 = 1152.
  if (t.weeder) {
    // In 32 bits: a cell left of the map stays negative.
    return DriveCoord{(b.coord.x / 256 + 2) * 256 + 128, (b.coord.y / 256 + 1) * 256 + 128, b.coord.z};
  }
  if (t.refinery) return DriveCoord{b.center.x + 128, b.center.y, b.center.z};
  if (t.bunker) {
    switch (rule) {
      case BunkerRule::Dock:
        if (!requester) return util::fail("Bunker dock coordinate needs a requester");
        if (!requester->center) return util::fail("Dock requester {} disappeared", requester->id);
        return bunker_corner(b.center, *requester->center);
      case BunkerRule::Navigation:
        if (!requester) util::invariant_failed("Bunker only reads a non-null requester");
        if (!requester->center) return util::fail("Navigation requester {} disappeared", requester->id);
        return bunker_corner(b.center, *requester->center);
      case BunkerRule::Identity:
        return util::fail("a null requester has no coordinate");
    }
  }
  if (!t.helipad && !t.unit_repair) return b.center;
  return pad_coordinate(b, requester);
}

}  // namespace

// A 1 by 1 foundation gives coord back unchanged; width 3 adds 3 * 128 - 128 = 256, one cell.
DriveCoord foundation_center(const DriveCoord& coord, std::int32_t width, std::int32_t height) {
  return {coord.x + width * 128 - 128, coord.y + height * 128 - 128, coord.z};
}

util::Result<DriveCoord> dock_coordinate(const Building& building, const std::optional<Requester>& requester) {
  return decide(building, requester, BunkerRule::Dock);
}

util::Result<DriveCoord> navigation_coordinate(const Building& building, const std::optional<Requester>& requester) {
  const DockFacts& t = building.type;
  // A refinery or weeder with none of these flags gives its centre here, though dock_coordinate
  // gives it an offset point.
  if (!t.helipad && !t.unit_repair && !t.bunker) return building.center;
  return decide(building, requester, BunkerRule::Navigation);
}

util::Result<DriveCoord> identity_navigation_coordinate(const Building& building) {
  const DockFacts& t = building.type;
  if (!t.helipad && !t.unit_repair && !t.bunker) return building.center;
  return decide(building, std::nullopt, BunkerRule::Identity);
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> dock_cell(const DriveCoord& coord) {
  const auto axis = [](std::int32_t v) -> std::optional<std::uint16_t> {
    // Division truncates toward zero, so -255 to -1 still fall in cell 0, while -256 would be cell
    // -1 and is refused. At the other end 65535 is the last cell.
    if (v < -255) return std::nullopt;
    const std::int32_t cell = v / 256;
    if (cell > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(cell);
  };
  const auto x = axis(coord.x);
  const auto y = axis(coord.y);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

std::optional<DriveCoord> building_dock_coordinate(const entity_store::EntityStore& store, DockHost& host,
                                                   std::uint64_t building, std::optional<std::uint64_t> requester) {
  const game_entity::GameEntity* object = store.get(building);
  if (object == nullptr) return std::nullopt;
  const auto facts = host.building(*object);
  if (!facts) return std::nullopt;
  std::optional<Requester> asking;
  if (requester) {
    asking = Requester{*requester, std::nullopt};
    // A requester gone from the store keeps its id but has no centre. A bunker then fails, while
    // pads still match the id against the radio contacts.
    if (const game_entity::GameEntity* r = store.get(*requester)) asking->center = host.center(*r);
  }
  const auto dock = dock_coordinate(*facts, asking);
  // The error text is dropped: callers see none, just as for a missing building or missing facts.
  if (!dock) return std::nullopt;
  return *dock;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> building_dock_cell(const entity_store::EntityStore& store,
                                                                          DockHost& host, std::uint64_t building,
                                                                          std::optional<std::uint64_t> requester) {
  const auto dock = building_dock_coordinate(store, host, building, requester);
  if (!dock) return std::nullopt;
  return dock_cell(*dock);
}

}  // namespace sim::movement::building_coordinate
