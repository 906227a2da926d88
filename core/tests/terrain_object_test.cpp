/*
 * Tests how terrain object records are saved and loaded through the save codec. Helpers build a
 * small store, which is written to bytes, read back and compared, while fixed bytes and layout
 * texts pin the format itself. Broken stores are built as TerrainObjectStoreFields, which is
 * written without link checks; reading the same bytes as a TerrainObjectStore then runs them.
 * State that is not part of the save must come back in its reset form.
 */
#include "sim/terrain/terrain_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using sim::intern::InternedId;
using sim::terrain_object::CenteredLocation;
using sim::terrain_object::NullLocation;
using sim::terrain_object::TerrainObjectLifecycle;
using sim::terrain_object::TerrainObjectState;
using sim::terrain_object::TerrainObjectStore;
using sim::terrain_object::TerrainObjectStoreFields;
using Bytes = std::vector<std::uint8_t>;

// The native id is offset by 1000 so that it cannot be mixed up with stable_id: object 257 carries
// 1257. The cell is (10, 20) whatever the id, so all objects of a test share one cell.
TerrainObjectState object(std::uint64_t id, std::optional<std::uint64_t> next) {
  TerrainObjectState state;
  state.stable_id = id;
  state.native_unique_id = static_cast<std::int32_t>(id) + 1000;
  state.type_ref = InternedId{1};
  state.location = CenteredLocation{{10, 20}, 0};
  state.next_in_cell = next;
  state.health = 400;
  state.max_health = 800;
  state.occupation_bits = 0x10;
  return state;
}

// Objects 1, 2 and 257 on one cell (1 → 257 → 2), one animation.
TerrainObjectStoreFields store_fields() {
  // The objects use type id 1 and the animation type id 2, the highest one; the check against the
  // number of interned strings depends on that. Id 257 shares its low byte with id 1, which makes
  // byte order differ from numeric order.
  TerrainObjectStoreFields store;
  store.objects.write() = {{1, object(1, 257)}, {2, object(2, std::nullopt)}, {257, object(257, 2)}};
  store.cells.write() = {{{10, 20}, 1}};
  store.tiberium_spawning_cells = {{10, 20}};
  sim::terrain_spawn::TerrainAnimationState anim;
  anim.type_ref = InternedId{2};
  anim.animation_probability = util::native_x87::NativeF32Bits::from_bits(0x3E4CCCCD);
  anim.frame_count = -1;
  anim.timer = {5, 6};
  store.animations[257] = anim;
  return store;
}

TEST(TerrainObjectRecords, LayoutAndBytes) {
  const auto layout = sc::layout::describe<TerrainObjectStore>();
  ASSERT_TRUE(layout);
  for (const char* line :
       {"TerrainObjectStore struct{animations:map<u64,TerrainAnimationState>,objects:map<u64,TerrainObjectState>,"
        "cells:map<(u16,u16),u64>,tiberium_spawning_cells:seq<(u16,u16)>}\n",
        "TerrainObjectState struct{stable_id:u64,native_unique_id:option<i32>,type_ref:InternedId,"
        "location:TerrainLocation,next_in_cell:option<u64>,health:i32,max_health:i32,occupation_bits:i32,"
        "spawns_tiberium:bool,lifecycle:TerrainObjectLifecycle,on_fire:bool}\n",
        "TerrainLocation enum{Null,Centered{cell:(u16,u16),z_leptons:i32}}\n",
        "TerrainObjectLifecycle enum{Live,Limbo,Destroyed}\n",
        "TerrainAnimationState struct{type_ref:InternedId,animation_probability:NativeF32Bits,"
        "animation_rate_ticks:i32,frame_count:i16,current_frame:i32,rate:i32,timer:CdTimer}\n"}) {
    // The description is one text for the store and the types it reaches, so each line is looked
    // up on its own and the order of the types stays open.
    EXPECT_NE(layout->find(line), std::string::npos) << line << *layout;
  }
  // Four empty containers write only their 8-byte counts: 4 * 8 = 32 zero bytes.
  EXPECT_EQ(*sc::serialize(TerrainObjectStore{}), Bytes(32, 0));
  EXPECT_EQ(*sc::serialize(sim::terrain_object::TerrainLocation{NullLocation{}}), (Bytes{0, 0, 0, 0}));
  // An enum is a 4-byte index followed by its payload: index 1, then 10 and 20 in two bytes each,
  // then four bytes for z_leptons.
  EXPECT_EQ(*sc::serialize(sim::terrain_object::TerrainLocation{CenteredLocation{{10, 20}, 0}}),
            (Bytes{1, 0, 0, 0, 10, 0, 20, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*sc::serialize(TerrainObjectLifecycle::Destroyed), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(sc::deserialize<TerrainObjectLifecycle>(Bytes{3, 0, 0, 0}).error().message(),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  // In field order 4 + 4 + 4 + 2 + 4 + 4 + 8 = 30 bytes, with no padding after the 16-bit
  // frame_count.
  EXPECT_EQ(sc::serialize(sim::terrain_spawn::TerrainAnimationState{})->size(), 30u);
  // The cell keys are ordered by their bytes: x low, x high, y low, y high.
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint64_t> cells = {{{0, 1}, 0}, {{1, 0}, 0}, {{256, 0}, 0}};
  // An entry has 4 key bytes and 8 value bytes, so the keys start at 8, 20 and 32. They are
  // written as (0, 1), (256, 0), (1, 0), although the map iterates (0, 1), (1, 0), (256, 0).
  const Bytes written = *sc::serialize(cells);
  EXPECT_EQ((Bytes{written[8], written[10], written[20], written[21], written[32]}), (Bytes{0, 1, 0, 1, 1}));
}

TEST(TerrainObjectRecords, StoreRoundTripsAsChanged) {
  TerrainObjectStore store;
  static_cast<TerrainObjectStoreFields&>(store) = store_fields();
  store.objects.write()[2].in_logic_vector = true;
  const auto bytes = sc::serialize(store);
  ASSERT_TRUE(bytes);
  // Objects are written 1, 257, 2: the objects map follows the animations
  // map (8 + 8 + 30 bytes) and its count.
  EXPECT_EQ((Bytes{(*bytes)[54], (*bytes)[55]}), (Bytes{1, 0}));
  auto read = sc::deserialize<TerrainObjectStore>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  const TerrainObjectStore& back = read->value;
  // in_logic_vector is not in the saved layout and loads as false, so the original is reset before
  // the two are compared.
  store.objects.write()[2].in_logic_vector = false;
  EXPECT_EQ(back.objects.get(), store.objects.get());
  EXPECT_EQ(back.cells.get(), store.cells.get());
  EXPECT_EQ(back.animations, store.animations);
  EXPECT_EQ(back.animations.at(257).frame_count, -1);
  // After a load nothing is known about earlier changes, so both maps report a change and both
  // logs stand at overflowed.
  EXPECT_TRUE(back.objects.changed() && back.cells.changed());
  EXPECT_TRUE(back.cell_grid.empty() && back.changed.overflowed && back.removed.overflowed);
  EXPECT_EQ(*sc::serialize(back), *bytes);
  // Every type must be an interned string of the save.
  EXPECT_TRUE(sim::snapshot::saved_ids::walk(back, 3));
  // Ids count from 0, so two strings cover only 0 and 1 and the animation's type id 2 falls
  // outside.
  EXPECT_FALSE(sim::snapshot::saved_ids::walk(back, 2));
  // A short JSON array takes the default of native_unique_id, then misses type_ref.
  EXPECT_EQ(sc::from_json_text<TerrainObjectState>("[1]").error().message(),
            "invalid length 2, expected struct TerrainObjectState with 11 elements");
  TerrainObjectState burning = object(3, std::nullopt);
  burning.on_fire = true;
  std::string json = *sc::to_json_text(burning);
  const std::size_t fire = json.find(R"(,"on_fire":true)");
  ASSERT_NE(fire, std::string::npos) << json;
  json.erase(fire, std::string_view(R"(,"on_fire":true)").size());
  auto without_fire = sc::from_json_text<TerrainObjectState>(json);
  ASSERT_TRUE(without_fire) << without_fire.error().message();
  burning.on_fire = false;
  EXPECT_EQ(*without_fire, burning);
}

TEST(TerrainObjectRecords, CyclesAndForeignKeysAreRefused) {
  struct Case {
    std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> chain;  // (id, next)
    std::optional<std::string> error;
  };
  // The error names the object where the walk began and the one it met twice. In the fifth row 1 →
  // 2 → 3 → 2 enters a loop without its start, so the two differ. In the last row 8 → 7 → 5 → 6
  // joins a list that is also walked from 5, which is no loop.
  const Case cases[] = {
      {{{1, 2}, {2, 3}, {3, std::nullopt}}, std::nullopt},
      {{{1, 9}}, std::nullopt},  // a next id that names no object ends the list
      {{{1, 1}}, "the cell list of terrain object 1 comes back to object 1"},
      {{{1, 2}, {2, 3}, {3, 1}}, "the cell list of terrain object 1 comes back to object 1"},
      {{{1, 2}, {2, 3}, {3, 2}, {4, 3}}, "the cell list of terrain object 1 comes back to object 2"},
      {{{5, 6}, {6, std::nullopt}, {7, 5}, {8, 7}}, std::nullopt},
  };
  for (const Case& c : cases) {
    TerrainObjectStoreFields fields;
    for (const auto& [id, next] : c.chain) fields.objects.write()[id] = object(id, next);
    // Writing the plain fields succeeds even with a loop, so a refusal can only come from the read
    // below.
    const auto bytes = sc::serialize(fields);
    ASSERT_TRUE(bytes);
    auto read = sc::deserialize<TerrainObjectStore>(*bytes);
    if (!c.error) {
      EXPECT_TRUE(read) << read.error().message();
      continue;
    }
    ASSERT_FALSE(read) << *c.error;
    EXPECT_NE(read.error().message().find(*c.error), std::string::npos) << read.error().message();
  }
  TerrainObjectStoreFields foreign;
  // The map key and the stable_id inside the object must agree; here key 4 holds object 5.
  foreign.objects.write()[4] = object(5, std::nullopt);
  auto read = sc::deserialize<TerrainObjectStore>(*sc::serialize(foreign));
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message().find("terrain object 5 is kept under the id 4"), std::string::npos);
  TerrainObjectStore looped;
  looped.objects.write()[1] = object(1, 1);
  // The full store refuses a loop on writing too, not just on reading.
  EXPECT_FALSE(sc::serialize(looped));
}

TEST(TerrainObjectRecords, LongChainsAreCheckedInBoundedTime) {
  TerrainObjectStoreFields fields;
  constexpr std::uint64_t kObjects = 20000;
  for (std::uint64_t id = 1; id <= kObjects; ++id) {
    // Each object links to the next and the last one back to 1, so the loop closes only after all
    // 20000 have been passed.
    fields.objects.write()[id] = object(id, id == kObjects ? std::optional<std::uint64_t>(1) : id + 1);
  }
  auto read = sc::deserialize<TerrainObjectStore>(*sc::serialize(fields));
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message().find("comes back to object 1"), std::string::npos);
}

}  // namespace
