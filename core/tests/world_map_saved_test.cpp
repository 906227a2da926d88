// The live map's saved form: its bytes, JSON and layout, crafted input, and
// a running match's map parts saved and handed to a second match.

#include "sim/world/world_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "saved_bytes_support.h"
#include "sim/world/map_stores.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"
#include "util/save_codec/layout_describer.h"

namespace {

namespace wm = sim::world::world_map;
namespace sc = util::save_codec;
using saved_bytes::Bytes;

using saved_bytes::bytes_of;

void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }
void append_zeros(Bytes& out, std::size_t count) { out.insert(out.end(), count, 0); }

TEST(WorldMapSaved, AnEmptyMapAndTheSmallRecordsHaveTheirBytes) {
  Bytes empty;
  append(empty, {0});       // no zone grid
  append_zeros(empty, 12);  // bridge flags: width, height, no cells
  append_zeros(empty, 8);   // no changed cells
  append_zeros(empty, 8);   // no cracked ice
  append(empty, {0, 0});    // no dent, no bridge state
  append_zeros(empty, 8);   // no bridge cells waiting
  append(empty, {0});       // no overlay grid
  // A free slot takes 16 bytes: a start frame of -1, two zero 32-bit numbers and two zero 16-bit
  // cell coordinates.
  for (std::size_t i = 0; i < wm::kCrateSlots; ++i) {
    append(empty, {0xFF, 0xFF, 0xFF, 0xFF});
    append_zeros(empty, 12);
  }
  append(empty, {0});  // no smudge grid
  EXPECT_EQ(bytes_of(wm::WorldMap{}), empty);

  // Numbers are written low byte first and an optional value follows a tag byte. Here -1 is FF FF,
  // 3 is 03 00, the tag is 1 and the level 2 is 02 00. Without a level the record ends after the
  // tag 0.
  EXPECT_EQ(bytes_of(wm::PendingBridgeCell{{-1, 3}, 2}), (Bytes{0xFF, 0xFF, 0x03, 0x00, 0x01, 0x02, 0x00}));
  EXPECT_EQ(bytes_of(wm::PendingBridgeCell{{-1, 3}, std::nullopt}), (Bytes{0xFF, 0xFF, 0x03, 0x00, 0x00}));
  // 300 is 0x012C, so the frame is written as 2C 01 00 00.
  EXPECT_EQ(bytes_of(wm::CrackedIce{{-2, 5}, 300}), (Bytes{0xFE, 0xFF, 0x05, 0x00, 0x2C, 0x01, 0x00, 0x00}));
  EXPECT_EQ(bytes_of(wm::PendingTerrainDent{{10, 20}, 0x0F, 1000}),
            (Bytes{0x0A, 0x00, 0x14, 0x00, 0x0F, 0xE8, 0x03, 0x00, 0x00}));

  // Changed cells go by their key bytes: (256, 0) before (1, 0).
  wm::WorldMap cells;
  map::resolved_terrain::dynamic_cells::DynamicTerrainCells::Entries entries;
  // Compared byte by byte, the key (256, 0) starts with 00 01 and (1, 0) with 01 00, so the larger
  // number comes first in the file.
  entries[{1, 0}] = {};
  entries[{256, 0}] = {};
  cells.dynamic_terrain_cells.restore(entries);
  const Bytes written = bytes_of(cells);
  // Offset 13 skips the zone tag and the 12 bytes of bridge flags. The next 12 bytes are the count
  // of 2 and the four key bytes of the first cell.
  EXPECT_EQ(Bytes(written.begin() + 13, written.begin() + 25), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00}));
}

TEST(WorldMapSaved, LayoutDescription) {
  auto text = sc::layout::describe<wm::WorldMap>();
  ASSERT_TRUE(text) << text.error().message();
  std::string slots;
  // The slots are described as a tuple that names its type once per slot, so the expected text has
  // to be built to the length of kCrateSlots.
  for (std::size_t i = 0; i < wm::kCrateSlots; ++i) slots += i == 0 ? "CrateSlot" : ",CrateSlot";
  for (const std::string& line : {
           std::string("WorldMap struct{zone_grid:option<RetainedZoneGrid>,"
                       "real_cell_bridge_flags_0x1180:RealCellBridgeFlags0x1180,"
                       "dynamic_terrain_cells:map<(u16,u16),DynamicTerrainCellState>,ice_cracks:seq<CrackedIce>,"
                       "terrain_dent:option<PendingTerrainDent>,bridge_state:option<BridgeRuntimeState>,"
                       "pending_bridge_collapses:PendingBridgeCells,overlay_grid:option<OverlayGrid>,"
                       "crate_authority:CrateAuthority,smudge_grid:option<SmudgeGrid>}"),
           std::string("PendingBridgeCells struct{cells:seq<PendingBridgeCell>}"),
           std::string("PendingBridgeCell struct{point:(i16,i16),corrected_deck_level:option<i16>}"),
           std::string("CrackedIce struct{cell:(i16,i16),frame:i32}"),
           std::string("PendingTerrainDent struct{cell:(i16,i16),mask:u8,frame:u32}"),
           "CrateAuthority struct{slots:(" + slots + ")}",
           std::string("CrateSlot struct{start_frame:i32,aux:i32,duration:i32,cell_x:i16,cell_y:i16}"),
       }) {
    // The line breaks on both sides make the match cover a whole line, so an added or renamed
    // field fails. The one put before the text lets its first line match as well.
    EXPECT_NE(("\n" + *text).find("\n" + line + "\n"), std::string::npos) << line << "\nin\n" << *text;
  }
}

TEST(WorldMapSaved, CraftedBytesAreRefused) {
  wm::WorldMap record;
  record.terrain_dent = wm::PendingTerrainDent{{1, 1}, 1, 1};
  const Bytes good = bytes_of(record);
  // The dent's tag follows the zone tag, the flags and the two counts.
  constexpr std::size_t kDentTag = 1 + 12 + 8 + 8;
  ASSERT_EQ(good[kDentTag], 1);
  Bytes bad_tag = good;
  bad_tag[kDentTag] = 2;
  Bytes huge_ice = good;
  // The byte before the tag is the highest of the 8-byte ice count, so 0x40 there claims 2 to the
  // power of 62 entries. The reader must run out of input rather than trust the count.
  huge_ice[kDentTag - 1] = 0x40;

  // A zone grid of 2 x 1 cells whose topology holds one cell, and an
  // overlay grid of 2 x 2 cells holding one.
  wm::WorldMap zones;
  Bytes bad_zones = bytes_of(zones);
  sim::pathfinding::zone_map::RetainedZoneGrid retained;
  retained.width = 2;
  retained.height = 1;
  // The three lists agree with each other at one cell each, so the only fault is that 2 by 1 cells
  // need two.
  retained.base_topology.movement_classes = {0};
  retained.base_topology.levels = {0};
  retained.base_topology.zone_ids = {0};
  const Bytes zone_bytes = bytes_of(retained);
  // Setting the option tag to 1 and placing the record right behind it makes a present zone grid
  // out of an absent one, with the rest of the map unchanged.
  bad_zones[0] = 1;
  bad_zones.insert(bad_zones.begin() + 1, zone_bytes.begin(), zone_bytes.end());
  sim::overlay_grid::OverlayGridFields overlays;
  overlays.width = 2;
  overlays.height = 2;
  overlays.cells =
      util::synced::ChunkedVec<sim::overlay_grid::OverlayCell>(std::vector<sim::overlay_grid::OverlayCell>(1));
  // The four counts are right for 2 by 2 cells, which leaves the cell list as the part that is
  // refused.
  overlays.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>(std::vector<std::uint8_t>(4));
  const Bytes overlay_bytes = bytes_of(overlays);
  Bytes bad_overlays = bytes_of(zones);
  // Counted from the end: the last byte is the smudge tag, before it lie 256 slots of 16 bytes,
  // and before those the overlay tag. The empty map has 4137 bytes, which puts the tag at 39.
  const std::size_t overlay_tag = bad_overlays.size() - 1 - wm::kCrateSlots * 16 - 1;
  ASSERT_EQ(bad_overlays[overlay_tag], 0);
  bad_overlays[overlay_tag] = 1;
  bad_overlays.insert(bad_overlays.begin() + static_cast<std::ptrdiff_t>(overlay_tag) + 1, overlay_bytes.begin(),
                      overlay_bytes.end());

  const std::vector<std::pair<Bytes, std::string>> cases{
      {bad_tag, "invalid Option tag 2"},
      {huge_ice, "unexpected end of input"},
      {bad_zones, "saved navigation plane dimensions differ"},
      {bad_overlays, "an overlay grid of 2 by 2 cells holds 1 cells"},
  };
  for (const auto& [bytes, expected] : cases) {
    auto read = sc::deserialize<wm::WorldMap>(bytes);
    ASSERT_FALSE(read) << expected;
    EXPECT_NE(read.error().message().find(expected), std::string::npos) << read.error().message();
  }
  // Every shorter beginning of a good map, from no bytes to all but the last, must fail; none may
  // be read as a smaller map.
  for (std::size_t size = 0; size < good.size(); ++size) {
    ASSERT_FALSE(sc::deserialize<wm::WorldMap>(std::span(good.data(), size))) << size;
  }
}

// A running match's map with every part filled.
wm::WorldMap full_map(frame_match::Match& match) {
  match.add_tank({2, 3}, 3);
  // EXPECT is used because the function returns a value, and ASSERT can only be used where nothing
  // is returned.
  EXPECT_TRUE(match.order({9, 3}, 3));
  for (int f = 0; f < 5; ++f) EXPECT_TRUE(match.frame()) << f;
  wm::WorldMap record = wm::capture(match.world);
  map::resolved_terrain::dynamic_cells::DynamicTerrainCells::Entries entries;
  // These two keys sort differently by number and by their bytes, which the JSON test relies on.
  entries[{1, 0}] = {};
  entries[{256, 7}] = {};
  record.dynamic_terrain_cells.restore(entries);
  record.ice_cracks = {{{-2, 5}, 300}, {{4, 4}, 1}};
  record.terrain_dent = wm::PendingTerrainDent{{10, 20}, 0x0F, 1000};
  record.bridge_state.emplace().bridge_strength = 250;
  record.bridge_state->native_zone_source_size = std::pair{64, 32};
  record.pending_bridge_collapses.cells = {{{-1, 3}, 2}, {{5, 6}, std::nullopt}};
  // The last slot, so a reader that stops short of the full 256 would lose it.
  record.crate_authority.slots[255] = {90, 1, 300, 7, 8};
  // The overlay and smudge grids are used without a check, so the match must have both by the time
  // its map is captured.
  record.overlay_grid->cells.write(3).overlay_id = 6;
  record.smudge_grid->cells.write(7).type_id = 1;
  return record;
}

TEST(WorldMapSaved, TheJsonFormReadsBackToTheSameBytes) {
  frame_match::Match match;
  // The record goes from bytes to a map, to JSON, back to a map and to bytes again. The closing
  // comparisons are made on bytes and on text, so a value lost on either way shows up.
  const Bytes bytes = bytes_of(full_map(match));
  auto read = sc::deserialize<wm::WorldMap>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  auto text = sc::to_json_text(read->value);
  ASSERT_TRUE(text) << text.error().message();
  // Changed cells are [cell, state] pairs.
  EXPECT_NE(text->find(R"("dynamic_terrain_cells":[[[1,0],{)"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"(,[[256,7],{)"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"("terrain_dent":{"cell":[10,20],"mask":15,"frame":1000})"), std::string::npos);
  auto back = sc::from_json_text<wm::WorldMap>(*text);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(bytes_of(*back), bytes);
  EXPECT_EQ(sc::to_json_text(*back), text);
}

TEST(WorldMapSaved, CraftedJsonIsRefused) {
  frame_match::Match match;
  auto good = sc::to_json(full_map(match));
  ASSERT_TRUE(good) << good.error().message();
  // The unchanged document has to be accepted, otherwise the cases below could fail for a reason
  // other than their change.
  ASSERT_TRUE(sc::from_json<wm::WorldMap>(*good));
  using Json = sc::Json;
  // Each change breaks one thing, and the text is the part of the error that has to name it.
  // Leaving out smudge_grid is the exception: an optional part may be absent and reads as "ok",
  // while crate_authority is required.
  const std::vector<std::pair<std::function<void(Json&)>, std::string>> cases{
      {[](Json& j) { j["ice_cracks"] = Json::object(); }, "invalid type: map, expected a sequence"},
      {[](Json& j) { j["terrain_dent"]["mask"] = 256; }, "invalid value: integer `256`, expected u8"},
      {[](Json& j) { j["terrain_dent"]["cell"] = Json::array({1}); }, "invalid length 1, expected a tuple of size 2"},
      {[](Json& j) { j["crate_authority"]["slots"].erase(255); },
       "invalid length 255, expected an array of length 256"},
      {[](Json& j) { j["dynamic_terrain_cells"] = Json::object(); },
       "invalid type: map, expected a sequence of key and value pairs"},
      {[](Json& j) {
         // Adding the first pair again gives the key [1,0] twice, which must be refused rather
         // than let one state replace the other.
         const Json first = j["dynamic_terrain_cells"][0];
         j["dynamic_terrain_cells"].push_back(first);
       },
       "duplicate map key `[1,0]`"},
      {[](Json& j) {
         j["dynamic_terrain_cells"][0][0] = Json::array({1, -1});
       },
       "invalid value: integer `-1`, expected u16"},
      {[](Json& j) { j["overlay_grid"]["cells"].erase(0); }, "overlay grid of"},
      {[](Json& j) { j["zone_grid"]["width"] = 1; }, "saved navigation plane dimensions differ"},
      {[](Json& j) { j.erase("smudge_grid"); }, "ok"},
      {[](Json& j) { j.erase("crate_authority"); }, "missing field `crate_authority`"},
      {[](Json& j) { j["crates"] = 1; }, "unknown field `crates`"},
  };
  for (const auto& [change, expected] : cases) {
    // Each case changes its own copy, so the changes do not add up.
    Json crafted = *good;
    change(crafted);
    auto read = sc::from_json<wm::WorldMap>(crafted);
    // An accepted document becomes the text "ok", which lets accepted and refused cases share one
    // table.
    const std::string got = read ? std::string("ok") : read.error().text;
    EXPECT_NE(got.find(expected), std::string::npos) << got;
  }
}

TEST(WorldMapSaved, EveryPartIsKeptAndFoldedIntoTheHash) {
  // One change for each of five parts that the running matches in the other tests may leave empty.
  // Each must survive a restore and also alter the state hash.
  const std::vector<std::pair<std::string, std::function<void(wm::WorldMap&)>>> cases{
      {"cracked ice",
       [](wm::WorldMap& m) {
         m.ice_cracks.push_back({{3, 4}, 9});
       }},
      {"a pending terrain dent",
       [](wm::WorldMap& m) {
         m.terrain_dent = wm::PendingTerrainDent{{2, 2}, 5, 40};
       }},
      {"bridge state", [](wm::WorldMap& m) { m.bridge_state.emplace(); }},
      {"bridge cells waiting to collapse", [](wm::WorldMap& m) { m.pending_bridge_collapses.cells.push_back({}); }},
      {"crate slots", [](wm::WorldMap& m) { m.crate_authority.slots[255].cell_x = 3; }},
  };
  for (const auto& [part, change] : cases) {
    // A new match per part, so that the difference in hash can only come from the change at hand.
    frame_match::Match match;
    const std::uint64_t before = match.world.state_hash();
    wm::WorldMap record = wm::capture(match.world);
    change(record);
    // Written out before the restore, because the record is moved into it and cannot be compared
    // afterwards.
    const auto kept = util::save_codec::serialize(record);
    ASSERT_TRUE(kept) << part;
    ASSERT_TRUE(wm::restore(match.world, std::move(record))) << part;
    // Capturing again must give the same bytes, which shows that the restore put the part into the
    // world and the capture took it out again.
    EXPECT_EQ(util::save_codec::serialize(wm::capture(match.world)), kept) << part;
    EXPECT_NE(match.world.state_hash(), before) << part;
  }
}

TEST(WorldMapSaved, AMatchsMapReadBackHashesAndRunsAsTheOriginal) {
  frame_match::Match original;
  frame_match::Match restored;
  // Both matches get the same tanks, orders and frames, so they are in step until the original's
  // map is edited below.
  for (frame_match::Match* m : {&original, &restored}) {
    m->add_tank({2, 3}, 3);
    m->add_tank({9, 9}, 4);
    ASSERT_TRUE(m->order({9, 3}, 3) && m->order({1, 10}, 4));
  }
  for (int f = 0; f < 10; ++f) ASSERT_TRUE(original.frame() && restored.frame()) << f;
  // Ore on a cell, a wall's neighbour count and a smudge: only the
  // original has them.
  auto& stores = *original.world.map_stores;
  stores.overlay_grid->cells.write(40).overlay_id = 3;
  stores.overlay_grid->cells.write(40).overlay_data = 0x0B;
  stores.overlay_grid->retained_neighbor_counts.write(41) = 2;
  stores.smudge_grid->cells.write(7).type_id = 1;
  // The hashes must differ here, or their equality after the restore would prove nothing.
  ASSERT_NE(original.world.state_hash(), restored.world.state_hash());

  const Bytes bytes = bytes_of(wm::capture(original.world));
  auto read = sc::deserialize<wm::WorldMap>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  // No bytes may be left over, so the reader used up exactly what the writer produced.
  EXPECT_TRUE(read->rest.empty());
  // Checked before the restore, which moves the value away.
  EXPECT_EQ(bytes_of(read->value), bytes);
  auto handed = wm::restore(restored.world, std::move(read->value));
  ASSERT_TRUE(handed) << handed.error().message();
  // The zone grid read from bytes may still wait for the terrain. It has to be finished before the
  // hashes are compared and the match runs on.
  if (restored.world.zone_grid && restored.world.zone_grid->native_load_pending()) {
    // What the load's navigation step does with a read zone grid.
    ASSERT_TRUE(restored.world.zone_grid->finish_native_load(*restored.world.resolved_terrain_grid(), {},
                                                             restored.world.playfield_bounds));
  }
  ASSERT_EQ(restored.world.state_hash(), original.world.state_hash());
  // Comparing after every frame catches a part that hashes the same at first but makes the matches
  // drift apart later, and it names the frame where that starts.
  for (int f = 0; f < 100; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    ASSERT_EQ(restored.world.state_hash(), original.world.state_hash()) << f;
  }
}

}  // namespace
