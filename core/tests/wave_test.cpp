/*
 * Pins the saved form of wave records: the layout text, the exact bytes, and what the reader and
 * writer refuse. A filled wave goes through the codec and back, while the crafted cases take the
 * bytes of a plain wave, overwrite them at fixed offsets and expect a given error. Those offsets
 * and the 127-byte size follow from the order and width of the fields, so a change to the record
 * means working them out again.
 */
#include "sim/combat/wave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using sim::wave::RealCell;
using sim::wave::SharedDummyCell;
using sim::wave::Wave;
using sim::wave::WaveRecordedCell;
using sim::wave::WaveStore;
using Bytes = std::vector<std::uint8_t>;

// Fills every optional field and records a cell of each kind, so a round trip passes through the
// branches that a default wave skips.
Wave full_wave(std::uint64_t id) {
  Wave wave;
  wave.id = id;
  wave.wave_type = 3;
  wave.owner_id = 41;
  wave.target_ref = sim::combat::attack_target::CellTarget{5, 6};
  wave.source = {1, -2, 3};
  wave.target = {400, 500, -600};
  wave.edge_geometry = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
  wave.active_geometry = true;
  wave.lifetime = 12;
  wave.type3_cycle_count = 2;
  // Both fades are given as raw bits: a comparison of doubles takes -0.0 for 0.0, and a NaN
  // doesn't even equal itself.
  wave.fade_in = util::native_x87::NativeF64Bits::from_bits(0x8000000000000000);   // -0.0
  wave.fade_out = util::native_x87::NativeF64Bits::from_bits(0x7FF8000000000123);  // a NaN payload
  wave.direction_octant = 7;
  wave.intensity = 160;
  wave.recorded_cells = {{RealCell{{2, 7}}}, {SharedDummyCell{}}};
  wave.onyx_weapon = sim::intern::InternedId{4};
  // The highest slot accepted: the 18 slots run from 0 to 17.
  wave.emitting_weapon_index = 17;
  return wave;
}

TEST(WaveRecords, LayoutAndSizes) {
  const auto layout = sc::layout::describe<WaveStore>();
  ASSERT_TRUE(layout);
  for (const char* line :
       {"WaveStore struct{waves:map<u64,Wave>}\n",
        "Wave struct{id:u64,wave_type:u8,owner_id:option<u64>,target_ref:option<TargetKind>,source:ProjectileCoord,"
        "target:ProjectileCoord,edge_geometry:WaveEdgeGeometry,active_geometry:bool,decaying:bool,lifetime:i32,"
        "type3_cycle_count:i32,fade_in:NativeF64Bits,fade_out:NativeF64Bits,direction_octant:i32,intensity:i32,"
        "recorded_cells:seq<WaveRecordedCell>,onyx_weapon:option<InternedId>,emitting_weapon_index:option<i32>}\n",
        "WaveEdgeGeometry struct{firer_a:ProjectileCoord,firer_b:ProjectileCoord,target_a:ProjectileCoord,"
        "target_b:ProjectileCoord}\n",
        "WaveRecordedCell struct{identity:WaveCellIdentity}\n",
        "WaveCellIdentity enum{Real{cell:(u16,u16)},SharedDummy}\n"}) {
    // Searches for each record's whole line, so the order of the records in the text is left open
    // but a renamed, moved or retyped field fails.
    EXPECT_NE(layout->find(line), std::string::npos) << line << *layout;
  }
  // No owner, target, cells, weapon type or weapon index.
  EXPECT_EQ(sc::serialize(Wave{})->size(), 127u);
  // An empty map is just its 8-byte count.
  EXPECT_EQ(*sc::serialize(WaveStore{}), Bytes(8, 0));
  const std::vector<WaveRecordedCell> cells = {{RealCell{{2, 7}}}, {SharedDummyCell{}}};
  // The count 2 takes 8 bytes, low byte first. The real cell is the 4-byte variant index 0 and two
  // 16-bit numbers, 2 and 7; the dummy is index 1 with nothing after it. That makes 8 + 8 + 4 = 20
  // bytes.
  EXPECT_EQ(*sc::serialize(cells), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 7, 0, 1, 0, 0, 0}));
}

TEST(WaveRecords, StoreRoundTripsInKeyByteOrder) {
  WaveStore store;
  store.waves[1] = full_wave(1);
  store.waves[256] = full_wave(256);
  // This flag isn't saved. It is set here and cleared again before the comparison, because the
  // wave read back has it off.
  store.waves[256].in_logic_vector = true;
  const auto bytes = sc::serialize(store);
  ASSERT_TRUE(bytes);
  // The key 256 (bytes 00 01 ...) is written first.
  EXPECT_EQ((Bytes{(*bytes)[8], (*bytes)[9]}), (Bytes{0, 1}));
  auto read = sc::deserialize<WaveStore>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  store.waves[256].in_logic_vector = false;
  EXPECT_EQ(static_cast<const sim::wave::WaveStoreFields&>(read->value), store);
  EXPECT_EQ(read->value.waves.at(1).fade_out.bits(), 0x7FF8000000000123u);
  // After a load both change records stand as overflowed.
  EXPECT_TRUE(read->value.added.overflowed && read->value.removed.overflowed);
  EXPECT_EQ(*sc::serialize(read->value), *bytes);
  // A key written twice keeps the later wave.
  Bytes twice = {2, 0, 0, 0, 0, 0, 0, 0};
  // A map can't hold one key twice, so the two entries are put together by hand: the count 2, then
  // key 3 with intensity 5 and again with 9.
  for (std::int32_t intensity : {5, 9}) {
    Wave wave;
    wave.id = 3;
    wave.intensity = intensity;
    const Bytes one = *sc::serialize(wave);
    twice.insert(twice.end(), {3, 0, 0, 0, 0, 0, 0, 0});
    twice.insert(twice.end(), one.begin(), one.end());
  }
  auto merged = sc::deserialize<WaveStore>(twice);
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->value.waves.size(), 1u);
  EXPECT_EQ(merged->value.waves.at(3).intensity, 9);
}

TEST(WaveRecords, CraftedStoresAreRefused) {
  Wave base;
  base.id = 3;
  const Bytes wave = *sc::serialize(base);
  // Byte offsets within the wave: owner tag 9, active_geometry 83, the
  // recorded-cell count 117, the weapon index tag 126.
  struct Case {
    std::uint64_t key;
    std::size_t at;
    Bytes patch;
    std::string error;
  };
  // The first case patches nothing: the key 4 simply disagrees with the wave's id 3. The last one
  // announces a huge number of cells, and has to fail for want of input.
  const Case cases[] = {
      {4, 0, {}, "wave 3 is kept under the id 4"},
      {3, 9, {2}, "invalid Option tag 2"},
      {3, 83, {2}, "invalid bool byte 2"},
      {3, 126, {1, 18, 0, 0, 0}, "wave 3 names the weapon slot 18, past the 18 slots"},
      {3, 126, {1, 0xFF, 0xFF, 0xFF, 0xFF}, "wave 3 names the weapon slot -1, past the 18 slots"},
      {3,
       117,
       {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0},
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {3, 117, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}, "unexpected end of input"},
  };
  for (const Case& c : cases) {
    Bytes bytes = {1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(c.key >> (8 * i)));
    Bytes body = wave;
    if (!c.patch.empty()) {
      // Cuts the wave off at the offset, so a patch must also bring whatever the reader still
      // needs before it meets the fault. The cell patch does so with its two closing zero tags.
      body.resize(c.at);
      body.insert(body.end(), c.patch.begin(), c.patch.end());
    }
    bytes.insert(bytes.end(), body.begin(), body.end());
    auto read = sc::deserialize<WaveStore>(bytes);
    ASSERT_FALSE(read) << c.error;
    EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
  }
  // Cuts from 1 to 118 bytes off the 127, leaving 126 down to 9, so the input ends inside
  // different fields.
  for (std::size_t cut = 1; cut < wave.size(); cut += 13) {
    Bytes bytes = {1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), wave.begin(), wave.end() - static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(sc::deserialize<WaveStore>(bytes).error().message(), "unexpected end of input");
  }
  // The writer refuses what the reader would.
  WaveStore bad;
  // Valid apart from the slot set next, so the refusal can only come from the 18.
  bad.waves[2] = full_wave(2);
  bad.waves[2].emitting_weapon_index = 18;
  EXPECT_FALSE(sc::serialize(bad));
}

}  // namespace
