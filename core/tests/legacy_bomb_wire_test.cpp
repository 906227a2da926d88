/*
 * Round-trips game entities through the save codec to show that a bomb travels inside an entity
 * record only under the historical layout. Writing takes the bomb offered for the entity's id, and
 * reading sets the decoded bomb aside under the id of the record being read. The offered map, the
 * decoded map and the current id outlive a single call, so each test has to start from cleared
 * state. The last test calls the set-aside step directly, without any bytes.
 */
#include "sim/game_entity/legacy_bomb_wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/game_entity/saved_codec.h"
#include "sim/game_entity/wire.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"

namespace {

namespace legacy = sim::game_entity::legacy_bomb_wire;
namespace save_codec = util::save_codec;
using sim::bomb::Bomb;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::game_entity::wire::GameEntityWire;
using sim::game_entity::wire::GameEntityWireRef;
using sim::intern::InternedId;
using Bytes = std::vector<std::uint8_t>;

GameEntity make(std::uint64_t id) {
  return GameEntity::new_at_frame_from_constructor_word(id, 7, 10, 20, 1, 64, InternedId{3}, 300, InternedId{9},
                                                        EntityCategory::Infantry, 0, 6, false, 500, 0xBEEF);
}

// The start frame tells bombs apart: bomb(100) ends at 550 and bomb(200) at 650. death_bomb keeps
// its default, which the JSON check expects to be false.
Bomb bomb(std::int32_t start) {
  Bomb b;
  b.planter = 77;
  b.planter_house = InternedId{2};
  b.start_frame = start;
  b.end_frame = start + 450;
  b.ticking_sound = "TickLoop";
  b.seen_by = 0b101;
  b.weapon = InternedId{4};
  return b;
}

class LegacyBombWire : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // The current id must be reset too, because a leftover one would file a later bomb under an
  // entity from an earlier test.
  static void reset() {
    legacy::offered().clear();
    legacy::clear_decoded();
    legacy::current() = legacy::kNoEntity;
  }

  // The guard has to live until serialize returns, since the layout is chosen by scope and not by
  // an argument. A failed write is reported and yields empty bytes.
  static Bytes write(const GameEntity& e, bool historical) {
    auto guard = save_codec::HistoricalLayoutGuard::enter(historical);
    auto bytes = save_codec::serialize(GameEntityWireRef::from_parts(e, {}, 0));
    EXPECT_TRUE(bytes) << bytes.error().message();
    return bytes ? *bytes : Bytes{};
  }
  static std::expected<save_codec::Decoded<GameEntityWire>, save_codec::Error> read_historical(const Bytes& bytes) {
    auto guard = save_codec::HistoricalLayoutGuard::enter(true);
    return save_codec::deserialize<GameEntityWire>(bytes);
  }
};

TEST_F(LegacyBombWire, CurrentLayoutCarriesNoBombAndHistoricalWritesTheOfferedOne) {
  const GameEntity e = make(42);
  const Bytes plain = write(e, false);
  const Bytes none = write(e, true);
  legacy::offered().emplace(42, bomb(100));
  EXPECT_EQ(write(e, false), plain);
  const Bytes with = write(e, true);
  ASSERT_GT(with.size(), none.size());
  // The id of the last record written stays current after the write has ended.
  EXPECT_EQ(legacy::current(), 42u);

  auto json = [&] {
    auto guard = save_codec::HistoricalLayoutGuard::enter(true);
    return save_codec::to_json(GameEntityWireRef::from_parts(e, {}, 0));
  }();
  ASSERT_TRUE(json);
  EXPECT_EQ((*json)["bomb"].dump(),
            R"({"planter":77,"planter_house":2,"start_frame":100,"end_frame":550,"ticking_sound":"TickLoop",)"
            R"("seen_by":5,"weapon":4,"death_bomb":false})");
  legacy::offered().clear();
  json = [&] {
    auto guard = save_codec::HistoricalLayoutGuard::enter(true);
    return save_codec::to_json(GameEntityWireRef::from_parts(e, {}, 0));
  }();
  ASSERT_TRUE(json);
  EXPECT_TRUE((*json)["bomb"].is_null());
}

TEST_F(LegacyBombWire, ReadingOlderRecordsSetsTheirBombsAsideByStableId) {
  legacy::offered().emplace(42, bomb(100));
  legacy::offered().emplace(43, bomb(200));
  const Bytes first = write(make(42), true);
  const Bytes second = write(make(43), true);
  const Bytes bare = write(make(44), true);
  // With the offers gone, the bombs found below can only have come from the bytes.
  legacy::offered().clear();

  for (const Bytes* bytes : {&first, &second, &bare}) {
    auto back = read_historical(*bytes);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_TRUE(back->rest.empty());
  }
  const legacy::BombMap taken = legacy::take_decoded();
  // Three records were read, but entity 44 carried no bomb and so leaves no entry.
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken.at(42), bomb(100));
  EXPECT_EQ(taken.at(43), bomb(200));
  EXPECT_TRUE(legacy::decoded().empty());
}

TEST_F(LegacyBombWire, BombTagOtherThanZeroOrOneFailsTheRead) {
  const GameEntity e = make(42);
  Bytes none = write(e, true);
  legacy::offered().emplace(42, bomb(100));
  const Bytes with = write(e, true);
  // Both records hold the same entity, so the first byte that differs is the bomb's presence tag.
  std::size_t tag = 0;
  while (tag < none.size() && none[tag] == with[tag]) ++tag;
  ASSERT_LT(tag, none.size());
  ASSERT_EQ(none[tag], 0);
  ASSERT_EQ(with[tag], 1);

  none[tag] = 2;
  const auto bad = read_historical(none);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message().find('2'), std::string::npos) << bad.error().message();
  EXPECT_TRUE(legacy::decoded().empty());
}

// This test runs without the fixture, so it clears the shared state itself and resets the current
// id at the end.
TEST(LegacyBombSetAside, DropsABombWithoutACurrentRecordAndReplacesARepeat) {
  legacy::clear_decoded();
  legacy::current() = legacy::kNoEntity;
  legacy::set_aside(std::make_unique<Bomb>(bomb(1)));
  EXPECT_TRUE(legacy::decoded().empty());
  legacy::current() = 9;
  legacy::set_aside(std::make_unique<Bomb>(bomb(1)));
  legacy::set_aside(std::make_unique<Bomb>(bomb(2)));
  // A null bomb leaves the entry alone, so bomb(2) is still there for id 9.
  legacy::set_aside(nullptr);
  EXPECT_EQ(legacy::take_decoded(), (legacy::BombMap{{9, bomb(2)}}));
  legacy::current() = legacy::kNoEntity;
}

}  // namespace
