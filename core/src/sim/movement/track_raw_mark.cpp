/*
 * Works out which cell and which layer, ground or deck, a mover's coordinate falls in, and sets or
 * clears the track bit there. Setting asks both the height and the map's structural bridge, while
 * clearing asks only the height unless an Onyx mover holds a remembered layer. That memory sits in
 * the mover: a mark writes it and the next clear consumes it, so the pair depends on passing the
 * same entity and form both times.
 */
#include "sim/movement/track_raw_mark.h"

#include "map/resolved_terrain/grid.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"

namespace sim::movement::track_raw_mark {
namespace {

using occupancy::kTrackBit;
using occupancy::RawCellOccupation;
using occupancy::RawCellOccupationGrid;

// The division cuts toward zero before the narrowing: 700 gives cell 2, -100 gives cell 0, and
// -256 gives -1, which wraps to 65535.
std::uint16_t cell_of(std::int32_t leptons) { return static_cast<std::uint16_t>(leptons / 256); }

}  // namespace

bool below_deck(const MarkPlace& place, const DriveCoord& at) {
  const auto deck = ground_pose::ground_surface_z_at({at.x, at.y}, true, place.map, place.bridges);
  return !deck || at.z < *deck;
}

bool structural_bridge(const map::resolved_terrain::grid::ResolvedTerrainGrid* map, const DriveCoord& at) {
  if (map == nullptr) return false;
  const auto index = ground_pose::pose_cell_index(*map, {at.x, at.y});
  return index && map->cells[*index].bridge_facts.has_structural_bridge();
}

const RawCellOccupation& set_bit(RawCellOccupationGrid& raw, const DriveCoord& at, bool deck, std::uint8_t bit) {
  raw.note_write();
  RawCellOccupation& record =
      raw.cells().get_or_insert_with(cell_of(at.x), cell_of(at.y), [] { return RawCellOccupation{}; });
  (deck ? record.deck : record.ground) |= bit;
  return record;
}

void clear_bit(RawCellOccupationGrid& raw, const DriveCoord& at, bool deck, std::uint8_t bit) {
  if (deck) {
    raw.clear_deck(cell_of(at.x), cell_of(at.y), bit);
  } else {
    raw.clear_ground_at(cell_of(at.x), cell_of(at.y), bit);
  }
}

std::optional<RawCellOccupation> raw_mark_at(RawCellOccupationGrid& raw, game_entity::GameEntity* e,
                                             const MarkPlace& place, const DriveCoord& at, bool mark) {
  const bool below = below_deck(place, at);
  if (mark) {
    const bool deck = !below && structural_bridge(place.map, at);
    if (place.onyx_form && e != nullptr) e->seldom->onyx.write().onyx_alt_occupation = deck;
    // The returned reference points into the grid; the optional takes a copy, so the caller's
    // record does not follow later writes.
    return set_bit(raw, at, deck, kTrackBit);
  }
  const std::optional<bool> remembered = place.onyx_form && e != nullptr ? e->onyx_alt_occupation() : std::nullopt;
  if (!remembered) {
    // Without the memory the height alone decides, so a mark made on the
    // ground above a deck without a structural bridge is cleared from the
    // deck byte.
    clear_bit(raw, at, !below, kTrackBit);
    return std::nullopt;
  }
  e->seldom->onyx.write().onyx_alt_occupation.reset();
  // Memory and height agree on the deck, so the ground byte is left alone. When they disagree, as
  // with a remembered deck but a coordinate now below it, both bytes lose the bit.
  if (*remembered && !below) {
    clear_bit(raw, at, true, kTrackBit);
  } else if (*remembered || !below) {
    clear_bit(raw, at, true, kTrackBit);
    clear_bit(raw, at, false, kTrackBit);
  } else {
    clear_bit(raw, at, false, kTrackBit);
  }
  return std::nullopt;
}

}  // namespace sim::movement::track_raw_mark
