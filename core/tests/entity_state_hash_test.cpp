/*
 * Fixes the exact sequence of values that several entity sections feed into the state hash. Each
 * check runs the real section in one hasher and a hand-written list of writes in another, then
 * compares the two results, so order, width and presence markers all count. Sections that hold
 * only defaults are compared with an untouched hasher. The last two tests cover deep copying of an
 * entity and equality of its parts, where floats are compared by their bits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "sim/game_entity/game_entity.h"

namespace {

using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::game_entity::OnyxPart;
using sim::intern::InternedId;
using util::native_x87::NativeF64Bits;
using util::state_hasher::StateHasher;
namespace attack_target = sim::combat::attack_target;

// The constructor arguments are fixed, so entities made here differ only by category until a test
// changes them.
GameEntity make(EntityCategory category) {
  return GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, InternedId{3}, 300, InternedId{9},
                                                        category, 0, 6, false, 500, 0xBEEF);
}

// The length goes in before the characters, so neighbouring strings cannot run together: "ab" then
// "c" hashes differently from "a" then "bc".
void tag(StateHasher& h, std::string_view t) {
  h.write_u64(t.size());
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()));
}

// Every call starts a new hasher, so the result depends on nothing but what the given section
// writes.
template <class F>
std::uint64_t hash_of(F&& section) {
  StateHasher h;
  section(h);
  return h.finish();
}

// The result of a hasher that received nothing. A section that matches it wrote no bytes at all,
// not even a zero marker.
constexpr std::uint64_t kEmpty = StateHasher().finish();

TEST(EntityStateHash, BuildingBodySection) {
  GameEntity structure = make(EntityCategory::Structure);
  ASSERT_TRUE(structure.building->building_body);
  structure.bind_building_construction_control({5, 0x01020304, -1});
  const auto& body = *structure.building->building_body;
  // The shared start of both expectations: a presence marker, the two body states, the count 3,
  // then the control values as twelve little-endian bytes. For example 0x01020304 becomes 04 03 02
  // 01, and -1 becomes four FF bytes.
  const auto plain = [&](StateHasher& h) {
    h.write_i64(1);
    h.write_i32(body.state);
    h.write_i32(body.queued);
    h.write_u64(3);
    const std::uint8_t bytes[12] = {5, 0, 0, 0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    h.write(bytes);
  };
  // With no sell rate bound, nothing is written for it; the closing zero says only that there is
  // no sale.
  EXPECT_EQ(hash_of([&](StateHasher& h) { structure.hash_building_body(h); }), hash_of([&](StateHasher& h) {
              plain(h);
              h.write_i64(0);
            }));

  // Binding a rate adds a tagged block between the body and the sale marker. The sale then writes
  // 1, its undeploy flag and, because a delegated owner is set, a second tag with that owner.
  structure.bind_building_sell_rate(17);
  auto& sale = structure.building.write().building_sale.emplace();
  sale.undeploy_order = true;
  sale.delegated_owner = InternedId{4};
  EXPECT_EQ(hash_of([&](StateHasher& h) { structure.hash_building_body(h); }), hash_of([&](StateHasher& h) {
              plain(h);
              tag(h, "onyx-building-sell-rate-v1");
              h.write_i32(17);
              h.write_i64(1);
              h.write_u8(1);
              tag(h, "delegated-redeploy");
              h.write_u32(4);
            }));

  // A unit has no building part, yet it still writes two zeros, one for the missing body and one
  // for the missing sale.
  const GameEntity unit = make(EntityCategory::Unit);
  EXPECT_FALSE(unit.building.is_present());
  EXPECT_EQ(hash_of([&](StateHasher& h) { unit.hash_building_body(h); }), hash_of([](StateHasher& h) {
              h.write_i64(0);
              h.write_i64(0);
            }));
}

TEST(EntityStateHash, DistributedFireSection) {
  GameEntity absent = make(EntityCategory::Unit);
  GameEntity empty = make(EntityCategory::Unit);
  // Calling write() creates the part with default contents. That must hash like an absent part, or
  // merely asking for write access would change the state hash.
  empty.seldom->distributed_fire.write();
  EXPECT_EQ(hash_of([&](StateHasher& h) { absent.hash_distributed_fire(h); }), kEmpty);
  EXPECT_EQ(hash_of([&](StateHasher& h) { empty.hash_distributed_fire(h); }), kEmpty);

  GameEntity e = make(EntityCategory::Unit);
  auto& state = e.seldom->distributed_fire.write();
  state.candidates = {{attack_target::TargetKind{attack_target::EntityTarget{77}}, 5}, {std::nullopt, -2}};
  state.history = {attack_target::TargetKind{attack_target::CellTarget{3, 9}}};
  // Each list starts with its count. The first candidate is written as present (1), entity kind
  // (0), id 77 and value 5; the second has no target, so a single 0 comes before its -2. The
  // history entry is present (1), cell kind (1), then 3 and 9 in 16 bits each.
  EXPECT_EQ(hash_of([&](StateHasher& h) { e.hash_distributed_fire(h); }), hash_of([](StateHasher& h) {
              h.write_u32(7378256);
              h.write_u64(2);
              h.write_i64(1);
              h.write_i64(0);
              h.write_u64(77);
              h.write_i32(5);
              h.write_i64(0);
              h.write_i32(-2);
              h.write_u64(1);
              h.write_i64(1);
              h.write_i64(1);
              h.write_u16(3);
              h.write_u16(9);
            }));
}

TEST(EntityStateHash, EmpSection) {
  GameEntity e = make(EntityCategory::Unit);
  EXPECT_EQ(hash_of([&](StateHasher& h) { e.hash_emp_state(h); }), kEmpty);
  e.emp.write();
  EXPECT_EQ(hash_of([&](StateHasher& h) { e.hash_emp_state(h); }), kEmpty);
  // One value that differs from its default is enough to bring in the whole section, including the
  // fields still at their defaults: remaining as 0 and the sparkle as absent.
  e.emp.write().last_mission = 5;
  EXPECT_EQ(hash_of([&](StateHasher& h) { e.hash_emp_state(h); }), hash_of([](StateHasher& h) {
              tag(h, "techno-emp-v1");
              h.write_i32(0);
              h.write_i64(0);
              h.write_i32(5);
            }));
  e.emp.write().sparkle = 12;
  e.emp.write().remaining = 30;
  // The order of the writes is fixed by the section, not by the assignments above: remaining, then
  // the sparkle marker and id, then the last mission.
  EXPECT_EQ(hash_of([&](StateHasher& h) { e.hash_emp_state(h); }), hash_of([](StateHasher& h) {
              tag(h, "techno-emp-v1");
              h.write_i32(30);
              h.write_i64(1);
              h.write_u64(12);
              h.write_i32(5);
            }));
}

TEST(EntityStateHash, CaptureInfantryTypeSection) {
  GameEntity e = make(EntityCategory::Unit);
  e.seldom->capture_infantry_type_index = 6;
  EXPECT_EQ(hash_of([&](StateHasher& h) { e.hash_capture_infantry_type(h); }),
            hash_of([](StateHasher& h) { h.write_i32(6); }));
  // The driver block is added once the driver differs from its default. Before that, only the
  // index was hashed.
  e.seldom->onyx.write().vehicle_driver.killed = true;
  EXPECT_EQ(hash_of([&](StateHasher& h) { e.hash_capture_infantry_type(h); }), hash_of([](StateHasher& h) {
              h.write_i32(6);
              tag(h, "onyx-vehicle-driver-v1");
              h.write_i64(0);
              h.write_i32(-1);
              h.write_u32(0);
              h.write_u8(1);
              h.write_u8(0);
              h.write_u8(0);
            }));
  auto& captured = e.seldom->onyx.write().vehicle_driver.captured;
  captured.owner = 2;
  // Experience is hashed as raw bits, so 1.0 goes in as 0x3F800000 and no float conversion can
  // alter it. The owner now writes a marker of 1 and its id where a lone 0 stood before.
  captured.experience = util::native_x87::NativeF32Bits::from_bits(0x3F800000);
  EXPECT_EQ(hash_of([&](StateHasher& h) { e.hash_capture_infantry_type(h); }), hash_of([](StateHasher& h) {
              h.write_i32(6);
              tag(h, "onyx-vehicle-driver-v1");
              h.write_i64(1);
              h.write_u32(2);
              h.write_i32(-1);
              h.write_u32(0x3F800000);
              h.write_u8(1);
              h.write_u8(0);
              h.write_u8(0);
            }));
}

TEST(EntityClone, CopiesDeeplyAndMarksNamesUnread) {
  GameEntity source = make(EntityCategory::Structure);
  source.seldom->onyx.write().onyx_chronoshifting = true;
  source.seldom->shield.emplace();
  source.voxel_recoil.emplace();
  // Cleared on the source so that a true flag on the copy can only have been set by clone() and
  // not carried over.
  source.names_unread = false;

  GameEntity copy = source.clone();
  EXPECT_TRUE(copy.names_unread);
  EXPECT_FALSE(source.names_unread);
  // Different addresses show that each part has its own storage. Parts absent from the source,
  // such as emp and foot_air, must stay absent in the copy.
  EXPECT_NE(copy.seldom.get(), source.seldom.get());
  EXPECT_NE(copy.seldom->shield.get(), source.seldom->shield.get());
  EXPECT_NE(copy.voxel_recoil.get(), source.voxel_recoil.get());
  EXPECT_NE(&*copy.building, &*source.building);
  EXPECT_FALSE(copy.emp.is_present());
  EXPECT_FALSE(copy.foot_air);

  // Changing the copy and then reading the source catches any storage that is still shared between
  // them.
  copy.seldom->onyx.write().onyx_chronoshifting = false;
  copy.building.write().repairing = true;
  copy.seldom->object_group = 4;
  EXPECT_TRUE(source.seldom->onyx->onyx_chronoshifting);
  EXPECT_FALSE(source.building->repairing);
  EXPECT_EQ(source.seldom->object_group, -1);
}

TEST(EntityPartEquality, FieldByFieldWithFloatsByBits) {
  EXPECT_EQ(OnyxPart{}, OnyxPart{});
  // Negative and positive zero compare equal as floats but differ in the sign bit, so this pair
  // tells comparison by bits from comparison by value.
  OnyxPart negative_zero;
  negative_zero.attached_speed = NativeF64Bits::from_bits(0x8000000000000000);
  OnyxPart zero;
  zero.attached_speed = NativeF64Bits::from_bits(0);
  EXPECT_NE(negative_zero, zero);
  // A part equal to its default is not stored, so absent and default are one state. The next check
  // shows that a speed with all bits zero is not the default speed and has to be kept.
  EXPECT_FALSE(sim::game_entity::Sparse<OnyxPart>::from_value(OnyxPart{}).is_present());
  EXPECT_TRUE(sim::game_entity::Sparse<OnyxPart>::from_value(zero).is_present());

  OnyxPart timers;
  timers.cash_upgrade_timers[2] = sim::timer::CdTimer::started(1, 2);
  EXPECT_NE(timers, OnyxPart{});
  OnyxPart houses;
  houses.display_production_to = {InternedId{1}};
  EXPECT_NE(houses, OnyxPart{});

  using sim::game_entity::BuildingPart;
  EXPECT_EQ(BuildingPart{}, BuildingPart{});
  BuildingPart body = BuildingPart::for_structure();
  EXPECT_NE(body, BuildingPart{});
  BuildingPart other = body;
  // The change to the copied body must not reach the first one. If the copy shared its body, the
  // two parts would still be equal and the check below would fail.
  other.building_body->construction_control[2] = 1;
  EXPECT_NE(other, body);
}

}  // namespace
