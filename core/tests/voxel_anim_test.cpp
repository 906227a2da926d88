/*
 * Checks how a debris piece is made from its type's rules and random draws, and how the store
 * keeps, hashes, clones and saves such pieces. The spawn tests copy the generator, repeat the
 * expected draws on the copy and compare the finished bounce state. They then require both
 * generators to be in the same state, so an extra, missing or reordered draw is noticed. The store
 * tests use pieces made by the same spawn code and also look at them through a whole simulation.
 */
#include "sim/strikes/voxel_anim.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <limits>

#include "sim/rng/sim_rng.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash.h"
#include "util/save_codec/entry_points.h"

namespace {

using rules::voxel_anim_type::VoxelAnimType;
using sim::bounce::BounceState;
using sim::rng::SimRng;
using sim::voxel_anim::Coord;
using sim::voxel_anim::spawn_debris_piece;
using sim::voxel_anim::VoxelAnimObject;
using sim::voxel_anim::VoxelAnimStore;
using sim::world::Simulation;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }
NativeF32Bits f32(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }

// Sets just the rules that shape the throw. Elasticity 0.5 and duration 30 are fixed, and the
// expected values in the tests repeat them.
VoxelAnimType thrown_type(double max_xy, double min_z, double max_z, double min_spin, double max_spin) {
  auto type = VoxelAnimType::with_defaults("Shard");
  type.max_xy_vel = f64(max_xy);
  type.min_z_vel = f64(min_z);
  type.max_z_vel = f64(max_z);
  type.angular_velocities = {f64(min_spin), f64(max_spin)};
  type.elasticity = f64(0.5);
  type.duration = 30;
  return type;
}

std::int32_t draw(SimRng& rng) { return static_cast<std::int32_t>(rng.next_u32()); }
// The absolute value is taken in 64 bits, so it exists for each 32-bit draw. The width must not be
// zero.
std::int32_t remainder(std::int32_t d, std::int32_t w) { return static_cast<std::int32_t>(std::llabs(d) % w); }

// Rule values with exact binary fractions, so that every velocity and the
// spin are exact: the expected values follow from the draws by integer
// arithmetic, W1 = trunc(2 max_xy) and W2 = trunc(max_z - min_z + 1).
TEST(SpawnDebrisPiece, ThrowsFromFourDrawsThenLetsTheBounceStateDrawItsAxis) {
  struct Case {
    double max_xy, min_z, max_z;
    std::int32_t w1, w2;
    double min_spin, max_spin;
    std::int32_t spin_width;
  };
  // The second case shows the truncation: 2 * 2.75 = 5.5 gives width 5, 3.5 - 1.25 + 1 = 3.25
  // gives 3, and the spin's 2.0 - 0.5 + 1 = 2.5 gives 2.
  for (const Case& c : {Case{3.0, 2.0, 5.0, 6, 4, 0.0, 9.0, 10}, Case{2.75, 1.25, 3.5, 5, 3, 0.5, 2.0, 2}}) {
    const auto type = thrown_type(c.max_xy, c.min_z, c.max_z, c.min_spin, c.max_spin);
    SimRng rng(77);
    SimRng reference = rng;
    // The order of the draws is part of the result: the first sets the spin, the second the
    // vertical speed, the third y and the fourth x. The bounce state then goes on drawing from the
    // same generator.
    const std::int32_t d1 = draw(reference), d2 = draw(reference), d3 = draw(reference), d4 = draw(reference);
    const Coord location{1000, 2000, 300};
    const auto piece = spawn_debris_piece(9, 41, 3, type, sim::intern::InternedId{7}, location, rng);
    ASSERT_TRUE(piece) << piece.error().message();

    // Taking max_xy off the remainder spreads the speed around zero. With max_xy 3.0 and width 6
    // the remainder 0..5 becomes -3..2.
    const sim::bounce::Vector3 velocity{f32(static_cast<float>(remainder(d4, c.w1) - c.max_xy)),
                                        f32(static_cast<float>(remainder(d3, c.w1) - c.max_xy)),
                                        f32(static_cast<float>(remainder(d2, c.w2) + c.min_z))};
    const double spin = c.min_spin + remainder(d1, c.spin_width);
    // The bounce starts at height 310, ten above the given location, while the piece's own
    // location stays at 300.
    const auto bounce = BounceState::init({1000, 2000, 310}, f64(0.5), NativeF64Bits::from_bits(0x3FF6666660000000ull),
                                          NativeF64Bits{}, velocity, f64(spin), reference);
    ASSERT_TRUE(bounce);
    EXPECT_EQ(piece->bounce, *bounce) << c.max_xy;
    EXPECT_TRUE(rng.same_state_as(reference));

    EXPECT_EQ(piece->stable_id, 9u);
    EXPECT_EQ(piece->native_unique_id, 41);
    EXPECT_EQ(piece->type_id, 3u);
    EXPECT_EQ(piece->owner_house, sim::intern::InternedId{7});
    EXPECT_EQ(piece->duration, 30);
    EXPECT_EQ(piece->location, location);
    EXPECT_FALSE(piece->marked_for_deletion);
    EXPECT_EQ(piece->lifecycle, (sim::world::lifecycle::ObjectLifecycle{true, true, false}));
    EXPECT_FALSE(piece->attached_system);
  }
}

// A horizontal speed of 0 makes the width 0, and the velocity is then plain zero bits. The draws
// are still taken, so both generators end in the same state and whatever draws next is not
// shifted.
TEST(SpawnDebrisPiece, ZeroHorizontalSpeedStillTakesEveryDrawAndBadRulesFail) {
  SimRng still(5);
  SimRng moving(5);
  const auto a = spawn_debris_piece(1, 1, 0, thrown_type(0.0, 2.0, 5.0, 0.0, 9.0), std::nullopt, {0, 0, 0}, still);
  const auto b = spawn_debris_piece(1, 1, 0, thrown_type(3.0, 2.0, 5.0, 0.0, 9.0), std::nullopt, {0, 0, 0}, moving);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->bounce.velocity[0].bits(), 0u);
  EXPECT_EQ(a->bounce.velocity[1].bits(), 0u);
  EXPECT_TRUE(still.same_state_as(moving));

  SimRng rng(5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(spawn_debris_piece(1, 1, 0, thrown_type(nan, 2.0, 5.0, 0.0, 9.0), std::nullopt, {0, 0, 0}, rng));
  EXPECT_FALSE(spawn_debris_piece(1, 1, 0, thrown_type(3.0, 2.0, 5.0, 0.0, nan), std::nullopt, {0, 0, 0}, rng));
  // A speed beyond the single range cannot be stored.
  EXPECT_FALSE(spawn_debris_piece(1, 1, 0, thrown_type(3.0, 1e300, 1e300, 0.0, 9.0), std::nullopt, {0, 0, 0}, rng));
}

TEST(SpawnDebrisPiece, AMeteorStartsWhereItsLaunchSaysAndFallsForItsFrames) {
  auto type = thrown_type(4.0, -6.0, -6.0, 0.0, 9.0);
  type.is_meteor = true;
  type.duration = 70;
  SimRng rng(11);
  SimRng reference = rng;
  const Coord target{5000, 6000, 0};
  // A meteor's launch takes its own draws before the spin draw, and the bounce state draws last.
  // The copy must follow the same order to match.
  const auto launch = sim::bounce::meteor_launch(target, 70, type.min_z_vel, type.max_xy_vel, reference);
  ASSERT_TRUE(launch);
  const std::int32_t d = draw(reference);
  const auto piece = spawn_debris_piece(2, 2, 0, type, std::nullopt, target, rng);
  ASSERT_TRUE(piece);
  const auto bounce = BounceState::init(launch->start, f64(0.5), NativeF64Bits::from_bits(0x3FF6666660000000ull),
                                        NativeF64Bits{}, launch->velocity, f64(remainder(d, 10)), reference);
  // Start, velocity and frame count all come from the launch. The piece's location is therefore
  // the launch's start and not the target it was given, and no height is added to it.
  ASSERT_TRUE(bounce);
  EXPECT_EQ(piece->bounce, *bounce);
  EXPECT_EQ(piece->location, launch->start);
  EXPECT_EQ(piece->duration, launch->frames);
  EXPECT_TRUE(rng.same_state_as(reference));
}

// The id also seeds the generator, so asking twice for the same id gives equal pieces.
VoxelAnimObject piece(std::uint64_t id) {
  SimRng rng(static_cast<std::uint32_t>(id));
  auto made = spawn_debris_piece(id, static_cast<std::int32_t>(id), 0, thrown_type(3.0, 2.0, 5.0, 0.0, 9.0),
                                 std::nullopt, {256, 512, 0}, rng);
  // The function returns a value, so an ASSERT, which returns nothing, cannot be used here.
  if (!made) ADD_FAILURE() << made.error().message();
  return *made;
}

TEST(VoxelAnimStore, KeepsPiecesByIdInAscendingOrder) {
  VoxelAnimStore store;
  EXPECT_TRUE(store.is_empty());
  store.insert(piece(30));
  store.insert(piece(4));
  // Inserting under an id already in the store replaces that piece, so the length stays 2 and the
  // duration reads 2.
  auto replaced = piece(30);
  replaced.duration = 2;
  store.insert(replaced);
  ASSERT_EQ(store.len(), 2u);
  EXPECT_TRUE(store.contains_key(4));
  EXPECT_FALSE(store.contains_key(5));
  EXPECT_EQ(store.get(30)->duration, 2);
  EXPECT_EQ(store.get(5), nullptr);
  store.get_mut(4)->marked_for_deletion = true;
  EXPECT_TRUE(store.get(4)->marked_for_deletion);
  // Id 4 was inserted after 30 but comes first, since iteration follows the ids and not the order
  // of insertion.
  EXPECT_EQ(store.iter().begin()->first, 4u);
  EXPECT_TRUE(store.remove(4));
  EXPECT_FALSE(store.remove(4));
}

TEST(VoxelAnimStore, FoldsNothingWhenEmptyAndEachPieceInItsLayout) {
  util::state_hasher::StateHasher none;
  VoxelAnimStore{}.hash_state(none);
  EXPECT_EQ(none.finish(), util::state_hasher::StateHasher().finish());

  VoxelAnimObject one = piece(8);
  one.owner_house = sim::intern::InternedId{3};
  one.attached_system = 99;
  VoxelAnimStore store;
  store.insert(one);
  util::state_hasher::StateHasher expected;
  sim::world::world_hash::write_tag(expected, "voxel-anim-debris-v1");
  // The number of pieces comes first, then each piece. The owner is folded as a 1 for being
  // present followed by its id 3, and the attached system comes last, after the bounce state.
  // Moving or adding a field changes the hash of every world that holds a piece.
  expected.write_u64(1);
  expected.write_u64(8);
  expected.write_i32(8);
  expected.write_u32(0);
  util::state_hasher::hash_value(expected, one.location);
  for (std::uint8_t flag : {1, 1, 0}) expected.write_u8(flag);
  expected.write_i32(one.duration);
  expected.write_u8(0);
  expected.write_u64(1);
  expected.write_u32(3);
  one.bounce.hash_bits(expected);
  expected.write_u64(99);
  util::state_hasher::StateHasher got;
  store.hash_state(got);
  EXPECT_EQ(got.finish(), expected.finish());
}

TEST(VoxelAnimStore, TheWorldHashesClonesAndCopiesItsPieces) {
  Simulation world = Simulation::construct({.seed = 4});
  const std::uint64_t empty = world.state_hash();
  const auto empty_owners = world.state_hash_owners();
  world.substrate.voxel_anims.insert(piece(12));
  EXPECT_NE(world.state_hash(), empty);
  const auto owners = world.state_hash_owners();
  for (std::size_t i = 0; i < owners.size(); ++i) {
    // Works in both directions: the digest named "effects" has to change and no other may. The two
    // lists are matched by position.
    EXPECT_EQ(owners[i].digest != empty_owners[i].digest, owners[i].name == "effects") << owners[i].name;
  }

  const std::uint64_t with_piece = world.state_hash();
  world.substrate.voxel_anims.get_mut(12)->duration += 1;
  EXPECT_NE(world.state_hash(), with_piece);

  const Simulation copy = world.clone();
  EXPECT_EQ(copy.voxel_anims(), world.voxel_anims());
  EXPECT_EQ(copy.state_hash(), world.state_hash());
  // Removing the piece from the original must not reach the clone, which shows that the clone
  // holds its own pieces.
  world.substrate.voxel_anims.remove(12);
  EXPECT_TRUE(copy.voxel_anims().contains_key(12));

  world.substrate.voxel_anims.insert(piece(13));
  const Simulation shown = world.presentation_copy(std::nullopt, std::nullopt);
  EXPECT_EQ(shown.voxel_anims(), world.voxel_anims());
  EXPECT_TRUE(world.voxel_anims().contains_key(13));
}

TEST(VoxelAnimStore, SavedFormRoundTripsWithoutTheLogicMark) {
  VoxelAnimStore store;
  VoxelAnimObject one = piece(256);
  one.in_logic_vector = true;
  one.owner_house = sim::intern::InternedId{2};
  store.insert(one);
  store.insert(piece(1));
  const auto bytes = util::save_codec::serialize(store);
  ASSERT_TRUE(bytes);
  const auto back = util::save_codec::deserialize<VoxelAnimStore>(*bytes);
  ASSERT_TRUE(back);
  // The logic mark is not part of the saved form and reads back as false. The expected store is
  // therefore given the same piece with the mark cleared before the two are compared.
  one.in_logic_vector = false;
  store.insert(one);
  EXPECT_EQ(back->value, store);
}

}  // namespace
