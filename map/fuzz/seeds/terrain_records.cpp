// Seeds for the terrain records target: a selector byte, then the record's
// bytes as the system's writers make them (current layout, or the older
// layout without the fixed deck level for selectors 6 to 8).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "map/bridge_facts.h"
#include "map/cell_grid.h"
#include "map/resolved_terrain/bridge_flags.h"
#include "map/resolved_terrain/dynamic_cells.h"
#include "map/resolved_terrain/native_cell.h"
#include "map/resolved_terrain/saved_terrain.h"
#include "test_support/fuzz_seeds.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace save_codec = util::save_codec;
using map::bridge_facts::BridgeAnchorRelation;
using map::bridge_facts::BridgeCellFacts;
using map::bridge_facts::BridgeStampFamily;
using map::bridge_facts::BridgeStampSlot;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;

constexpr std::string_view kDeckLevel[] = {"fixed_deck_level"};
// Names the record type and the field to leave out when writing the older layout. The target holds
// the same list for reading, and the two must agree or the older seeds would not be read as
// written.
constexpr save_codec::FieldList kWithoutDeckLevel[] = {{"BridgeCellFacts", kDeckLevel}};

// The target takes the selector modulo 9, so 0 to 8 pick their case directly. Passing older = true
// only makes sense with selectors 6 to 8, which the target reads under the older layout.
template <class T>
Seed seed(std::string name, std::uint8_t selector, const T& value, bool older = false) {
  auto bytes = older ? save_codec::serialize_older(value, kWithoutDeckLevel) : save_codec::serialize(value);
  std::vector<std::uint8_t> out{selector};
  out.insert(out.end(), bytes->begin(), bytes->end());
  return {std::move(name), std::move(out)};
}

// The parity of x chooses the kind of anchor identity: an even x gives the real cell x, an odd one
// the dummy. Callers pass both kinds, so both forms get written.
BridgeCellFacts bridge_facts(std::uint16_t x) {
  return BridgeCellFacts{
      .raw_flags = 0x1180,
      .family = BridgeStampFamily::Nesw,
      .direction = 2,
      .anchor = BridgeAnchorRelation{{x, 1}, BridgeStampSlot::Forward2, BridgeStampFamily::Nesw, 2},
      .native_anchor = x % 2 == 0 ? NativeCellIdentity::real(x) : NativeCellIdentity::dummy(),
      .fixed_deck_level = 8,
  };
}

// A 3 x 2 map with a bridge across its first row, a tube and an animation.
map::resolved_terrain::saved_terrain::SavedTerrainTemplate terrain() {
  map::resolved_terrain::saved_terrain::SavedTerrainTemplate saved;
  saved.width = 3;
  saved.height = 2;
  // Cells go row by row, index = ry * 3 + rx, so i = 4 is column 1 of row 1. The lists filled
  // after the loop have six entries, one for each cell, and must follow if the size changes; the
  // target skips a template that validate refuses.
  for (std::uint16_t i = 0; i < 6; ++i) {
    ResolvedTerrainCell cell;
    cell.rx = i % 3;
    cell.ry = i / 3;
    cell.final_tile_index = i;
    // Slopes run 0 to 4 and start again at 0 for the sixth cell. The ramp and its flag are derived
    // from the slope, which keeps the three in agreement.
    cell.slope_type = i % 5;
    cell.canonical_ramp = map::resolved_terrain::terrain_cell::ramp_direction_of_slope(cell.slope_type);
    cell.has_ramp = cell.canonical_ramp.has_value();
    if (cell.ry == 0) cell.bridge_facts = bridge_facts(cell.rx);
    // TubeId 0 refers to the single entry of tube_facts set below, so the cell and that list must
    // change together.
    if (i == 4) cell.tube_index = map::tube_facts::TubeId{0};
    saved.cells.push_back(cell);
  }
  // The last cell alone is marked as not allocated, which puts both states in the record.
  saved.native_allocated = std::vector<bool>{true, true, true, true, true, false};
  saved.radar_color_valid.assign(6, true);
  saved.tube_facts = {map::tube_facts::TubeFact::automatic_recalc_shell(1, 1, 2)};
  saved.native_tube_indices.assign(6, {});
  // One native id for the one tube: position 0 here belongs to tube 0, whose native id is 7.
  saved.tube_native_ids = {7};
  map::resolved_terrain::terrain_cell::TerrainTileAnimation anim;
  anim.rx = 2;
  anim.anim_name = "FLAME";
  saved.tile_animations = {anim};
  return saved;
}

map::resolved_terrain::dynamic_cells::DynamicTerrainCells changed_cells() {
  map::resolved_terrain::dynamic_cells::DynamicTerrainCells cells;
  // 256 is the first coordinate that does not fit in one byte. By the parity rule of bridge_facts,
  // 1 gets the dummy anchor and 256 a real one.
  for (std::uint16_t x : {1, 256}) {
    ResolvedTerrainCell cell;
    cell.rx = x;
    cell.bridge_facts = bridge_facts(x);
    cells.record(cell);
  }
  return cells;
}

std::vector<Seed> terrain_record_seeds() {
  map::resolved_terrain::native_cell::SavedSharedCellDummy dummy;
  dummy.native_anchor = NativeCellIdentity::real(4);
  // The leading 2 and 1 go with two flag words; the second has all sixteen bits set.
  map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180 flags{2, 1, {0x1180, 0xFFFF}};
  // The map is ordered by its keys, so the order in which the tags are listed does not affect the
  // written bytes.
  const std::map<NativeCellIdentity, std::uint64_t> tags = {{NativeCellIdentity::dummy(), 3},
                                                            {NativeCellIdentity::real(256), 7}};
  // Selectors 6, 7 and 8 repeat the values of 0, 1 and 4, the records that carry bridge facts, in
  // the layout without the deck level.
  return {
      seed("template", 0, terrain()),
      seed("changed-cells", 1, changed_cells()),
      seed("dummy", 2, dummy),
      seed("bridge-flags", 3, flags),
      seed("bridge-facts", 4, bridge_facts(2)),
      seed("cell-tags", 5, tags),
      seed("template-without-deck-level", 6, terrain(), true),
      seed("changed-cells-without-deck-level", 7, changed_cells(), true),
      seed("bridge-facts-without-deck-level", 8, bridge_facts(2), true),
  };
}

const Register kTerrainRecords("terrain_records_fuzz", terrain_record_seeds);

}  // namespace
