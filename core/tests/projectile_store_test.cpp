/*
 * Drives the projectile container through its own calls and checks what they leave behind. Tests
 * either construct bare projectiles or spawn one with full launch data, adjust fields in place
 * through get_mut, then compare fields, saved bytes or the state hash. The save test combines all
 * of it: busy_store fills the container, init_scalable adds group state, and the reloaded copy
 * must match in value, bytes and hash. The payloads carry raw interned ids that no interner here
 * has issued, which the scalable test relies on for its refusal.
 */
#include "sim/projectile/store.h"

#include <gtest/gtest.h>

#include <bit>

#include "rules/projectile_type.h"
#include "sim/intern/intern.h"
#include "sim/projectile/flight.h"
#include "util/save_codec/entry_points.h"
#include "util/state_hasher.h"

namespace {

using namespace sim::projectile;
using sim::intern::InternedId;
using util::native_x87::NativeF64Bits;
using util::state_hasher::StateHasher;

// Goes through the bit pattern, so a negative zero keeps its sign and stays distinct from 0.0.
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

// Starts from a fresh interner and hasher on each call, so two results can differ only through the
// contents of the stores.
std::uint64_t hash_of(const ProjectileStore& store) {
  sim::intern::StringInterner interner;
  StateHasher h;
  store.hash_state(h, interner);
  return h.finish();
}

// Shared by all tests here. Type id 4 is also the key under which the scalable test looks up its
// spawn delay, so changing it here breaks that lookup.
ProjectilePayload payload() {
  ProjectilePayload p;
  p.base_damage = 50;
  p.warhead = InternedId{3};
  p.projectile_type = InternedId{4};
  return p;
}

// A store with one projectile of every kind of part.
ProjectileStore busy_store() {
  // Projectile 10 carries the optional launch parts (guidance, velocity and fuse) with a vertical
  // path and a cell target. Projectiles 11 and 12 add the dummy-cell and terrain targets, and 12
  // also the ballistic path and the wait for an animation.
  ProjectileStore store;
  ProjectileSpawn spawn;
  spawn.payload = payload();
  spawn.payload.source_house = InternedId{1};
  spawn.payload.onyx_range = 900;
  spawn.trajectory = VerticalTrajectory{2000, 3, 40};
  spawn.target = CellTarget{12, -3};
  spawn.guidance = ProjectileGuidance{5, f64(0.25), 3, 1, true, false, 40, 2, 7, f64(-12.5)};
  // The negative zero has no bit set but the sign, so it shows whether saving keeps raw bits.
  spawn.velocity = ProjectileVelocity{f64(1.5), f64(-0.0), f64(7.0)};
  spawn.fuse_frames_remaining = 9;
  spawn.launch_origin = {512, 768, 0};
  spawn.launch_target = {1024, 768, 10};
  spawn.arm_frames = 6;
  spawn.speed_leptons_per_frame = 40;
  spawn.collision.explodes_airburst = true;
  spawn.collision.subject_to_solid = true;
  spawn.visual = {1, 4, 2, 1, 2};
  store.spawn_at(10, 100, spawn, {512, 768, 50});
  store.construct(11, 77, 100, 5, DummyCellTarget{}, payload());
  store.construct(12, 78, 100, 5, TerrainTarget{99}, payload());
  Projectile* p = store.get_mut(12);
  p->firer_house = InternedId{2};
  p->awaiting_anim = true;
  p->awaited_anim = 4000;
  p->trajectory = BallisticTrajectory{};
  return store;
}

// The count is folded even when it is 0, so an empty store still contributes to the hash.
TEST(ProjectileStore, EmptyStoreFoldsTheCountZero) {
  StateHasher zero;
  zero.write_u64(0);
  EXPECT_EQ(hash_of(ProjectileStore{}), zero.finish());
}

TEST(ProjectileStore, OptionalPartsFoldOnlyWhenTheyDifferFromTheirDefault) {
  ProjectileStore plain;
  plain.construct(1, 0, 0, 0, EntityTarget{7}, payload());
  ProjectileStore same = plain;
  same.get_mut(1)->collision.explodes_airburst = false;  // equal to airburst
  same.get_mut(1)->payload.onyx_range = 12;              // not folded
  EXPECT_EQ(hash_of(same), hash_of(plain));
  // Two different optional parts are changed, one per copy. Both must move the hash away from the
  // plain store, and the last check also tells them apart from each other.
  ProjectileStore doubled = plain;
  doubled.get_mut(1)->payload.damage_multiplier = 512;
  ProjectileStore bursting = plain;
  bursting.get_mut(1)->collision.explodes_airburst = true;
  EXPECT_NE(hash_of(doubled), hash_of(plain));
  EXPECT_NE(hash_of(bursting), hash_of(plain));
  EXPECT_NE(hash_of(bursting), hash_of(doubled));
}

TEST(ProjectileStore, SaveAndLoadRoundTripKeepsBytesAndHash) {
  ProjectileStore store = busy_store();
  // Puts the scalable group state into the store before saving, so the round trip covers more than
  // the three projectiles.
  rules::projectile_type::ProjectileType scalable;
  scalable.scalable = true;
  scalable.spawn_delay = 3;
  store.init_scalable(10, &scalable);
  auto bytes = util::save_codec::serialize(store);
  ASSERT_TRUE(bytes.has_value());
  auto back = util::save_codec::deserialize<ProjectileStore>(*bytes);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(back->value, store);
  EXPECT_EQ(*util::save_codec::serialize(back->value), *bytes);
  EXPECT_EQ(hash_of(back->value), hash_of(store));
  // Guards against a hash that folds nothing, which would make the equality above hold for any two
  // stores.
  EXPECT_NE(hash_of(store), StateHasher().finish());
}

TEST(ProjectileStore, SavedVariantsAndRefusedIndex) {
  // A Cell target is variant 1 with two 16-bit values; DummyCell is 3 alone.
  auto cell = *util::save_codec::serialize(ProjectileTarget{CellTarget{1, 2}});
  // Without coordinates this encoding is the variant index alone, so the difference in size is the
  // two coordinates: 2 x 2 bytes = 4.
  auto dummy = *util::save_codec::serialize(ProjectileTarget{DummyCellTarget{}});
  EXPECT_EQ(cell.size(), dummy.size() + 4);
  auto vertical = *util::save_codec::serialize(ProjectileTrajectory{VerticalTrajectory{}});
  ASSERT_FALSE(vertical.empty());
  // The loop below patches by value and not by position, so it needs a variant saved with index 1.
  // An encoding without a 1 would pass through unchanged and still load.
  auto index = *util::save_codec::serialize(ProjectileTrajectory{BallisticTrajectory{}});
  // Variant index 3 of a three-variant enumeration does not load.
  for (auto& byte : index) byte = byte == 1 ? 3 : byte;
  EXPECT_FALSE(util::save_codec::deserialize<ProjectileTrajectory>(index).has_value());
}

TEST(ProjectileStore, SpawnAtSetsLaunchStateAndFullInitialDistance) {
  ProjectileStore store;
  ProjectileSpawn spawn;
  spawn.payload = payload();
  spawn.launch_origin = {-300, 700, 0};
  spawn.launch_target = {0, 704, 0};
  spawn.arm_frames = 4;
  store.spawn_at(1, 50, spawn, {0, 700, 0});
  const Projectile& p = *store.get(1);
  // The cell comes from the launch origin and truncates toward zero: -300 / 256 gives -1 where
  // flooring would give -2, and 700 / 256 gives 2.
  EXPECT_EQ(p.previous_cell, (CellPair{-1, 2}));
  EXPECT_EQ(p.last_target_position, spawn.launch_target);
  EXPECT_EQ(p.proximity_reference, spawn.launch_target);
  // Measured from the spawn position (0, 700), not from the launch origin, to the target (0, 704).
  // The result is the full distance 4, not halved despite the field's name.
  EXPECT_EQ(p.last_distance_half, 4);
  EXPECT_EQ(p.arm_timer, sim::timer::CdTimer::started(50, 4));
  EXPECT_EQ(p.collision.elasticity_bits, 0x3FE8000000000000ull);
  EXPECT_EQ(p.target_expiry, TargetExpiryPolicy::DetonateAtLastKnown);
}

TEST(ProjectileStore, VisitHeadsAndVisualFrames) {
  ProjectileStore store;
  store.construct(1, 0, 0, 0, NoTarget{}, payload());
  // In order: low frame 2, high frame 3, countdown reload 4, current frame 3 and countdown 0.
  store.get_mut(1)->visual = {2, 3, 4, 3, 0};
  // A countdown of 0 wraps to 255 and is not reloaded.
  EXPECT_EQ(store.begin_ai_visit(1), (std::optional<ProjectileVisitHead>{VisitAdvance{{}, 1}}));
  EXPECT_EQ(store.get(1)->visual.runtime_countdown, 255);
  // From 1 the countdown reaches 0 on this visit, so the frame steps from 3 to 4, beyond the high
  // frame.
  store.get_mut(1)->visual.runtime_countdown = 1;
  store.begin_ai_visit(1);
  // Past anim_high the frame goes back to anim_low; the countdown reloads.
  EXPECT_EQ(store.get(1)->visual.runtime_frame, 2);
  EXPECT_EQ(store.get(1)->visual.runtime_countdown, 4);
  // The flag and the id work together. While both are set the visit waits; once the id is gone but
  // the flag remains, one visit reports the release and clears the flag.
  store.get_mut(1)->awaiting_anim = true;
  store.get_mut(1)->awaited_anim = 9;
  EXPECT_EQ(store.begin_ai_visit(1), (std::optional<ProjectileVisitHead>{VisitWaiting{1}}));
  store.get_mut(1)->awaited_anim.reset();
  EXPECT_EQ(store.begin_ai_visit(1), (std::optional<ProjectileVisitHead>{VisitReleased{1}}));
  EXPECT_FALSE(store.get(1)->awaiting_anim);
  EXPECT_FALSE(store.begin_ai_visit(2).has_value());
}

TEST(ProjectileStore, PointerExpiryReplacesOnlyObjectTargets) {
  ProjectileStore store;
  store.construct(1, 0, 0, 0, CellTarget{1, 1}, payload());
  // The fourth argument is the source id, so object 8 is both source and target here and a single
  // expiry has to clear both.
  store.construct(2, 0, 0, 8, EntityTarget{8}, payload());
  // An expired 0 on a projectile without a source rewrites it unchanged.
  EXPECT_EQ(store.pointer_expired(1, 0, NoTarget{}, false).outcome, ExpiryOutcome::Unchanged);
  EXPECT_EQ(store.pointer_expired(1, 8, NoTarget{}, false).outcome, ExpiryOutcome::Unchanged);
  EXPECT_EQ(store.get(1)->target, (ProjectileTarget{CellTarget{1, 1}}));
  EXPECT_EQ(store.pointer_expired(2, 8, NoTarget{}, false).outcome, ExpiryOutcome::Changed);
  EXPECT_EQ(store.get(2)->source_id, 0u);
  EXPECT_EQ(store.get(2)->target, (ProjectileTarget{NoTarget{}}));
  // An unknown projectile gives no outcome at all, which is distinct from Unchanged.
  EXPECT_FALSE(store.pointer_expired(3, 8, NoTarget{}, false).outcome.has_value());
}

TEST(ProjectileStore, ScalableDelaysAndTrailers) {
  rules::projectile_type::ProjectileType type;
  type.scalable = true;
  type.spawn_delay = 2;
  type.trailer = "SMOKEY";
  ProjectileStore store;
  for (std::uint64_t id = 1; id <= 8; ++id) {
    store.construct(id, 0, 0, 0, NoTarget{}, payload());
    store.init_scalable(id, &type);
  }
  // Eight members add one frame.
  EXPECT_EQ(store.scaled_spawn_delays().at(InternedId{4}), 3);
  const ProjectileVisitHead head = VisitAdvance{{5, 6, 7}, 1};
  EXPECT_EQ(store.trailer(head, &type, 0), (std::optional<TrailerAnswer>{TrailerAnswer{"SMOKEY", {5, 6, 7}}}));
  // The delay in force is the scaled 3, not the type's 2: 0 and 6 are multiples of 3 and 4 is not,
  // though 2 would divide it.
  EXPECT_FALSE(store.trailer(head, &type, 4).has_value());
  EXPECT_TRUE(store.trailer(head, &type, 6).has_value());
  sim::intern::StringInterner interner;
  EXPECT_EQ(store.validate_scalable_runtime(interner),
            std::optional<std::string>("scalable member type must resolve in the interner"));
}

TEST(ProjectileStore, InvisoAndNeuter) {
  ProjectileStore store;
  store.construct(1, 0, 0, 0, NoTarget{}, payload());
  // Guidance is optional and has to exist before its max_speed can be set.
  store.get_mut(1)->guidance = ProjectileGuidance{};
  store.get_mut(1)->guidance->max_speed = 30;
  store.fire_inviso(1, {10, 20, 30}, true);
  const Projectile& p = *store.get(1);
  EXPECT_EQ(p.velocity, ProjectileVelocity::from_ints(1, 0, 0));
  EXPECT_EQ(p.guidance->max_speed, 0);
  EXPECT_EQ(p.last_distance_half, 0);
  EXPECT_TRUE(p.on_bridge);
  store.neuter(1);
  EXPECT_EQ(store.get(1)->payload.damage_multiplier, 0);
}

}  // namespace
