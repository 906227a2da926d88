/*
 * Flies projectiles frame by frame through a store and checks when, where and with which kind they
 * detonate. Each test spawns one projectile, then calls Flight::frame with rising frame numbers,
 * and each call runs the head of the visit before the step. The world reports only where the
 * target is, so the bursts seen here come from fuses, proximity to the target or its loss, and not
 * from walls or ground reported by a probe. Detonations and removals are only returned: a
 * projectile that has burst stays in the store, and some tests go on using it.
 */
#include "sim/projectile/flight.h"

#include <gtest/gtest.h>

#include <bit>

#include "sim/projectile/terrain_view.h"

namespace {

using namespace sim::projectile;
using sim::intern::InternedId;
using util::native_x87::NativeF64Bits;

NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

// The frame on which the homing case hits, pinned from its first run.
constexpr int kHomingHitFrame = 64;

// One target object that the test moves; no probe answers anything.
class OneTargetWorld final : public ProjectileCollisionWorld {
 public:
  // Empty means the target is lost. Tests change this between frames to move the target or take it
  // away.
  std::optional<ProjectileCoord> target_at;
  // Any entity target gets the same point, whatever its id, and the integer argument has no
  // effect.
  std::optional<ProjectileCoord> target_coordinate(const ProjectileTarget& target, int) const override {
    if (std::holds_alternative<EntityTarget>(target)) return target_at;
    return std::nullopt;
  }
  std::optional<MotionAdjustment> motion_probe(const Projectile&, const ProjectileCoord&,
                                               const ProjectileCollisionMotion&) const override {
    return std::nullopt;
  }
  CellProbeAnswer cell_probe(const Projectile&, const ProjectileCoord&) const override { return {}; }
  std::optional<ImpactProbeAnswer> impact_probe(const Projectile&, const ProjectileCoord&) const override {
    return std::nullopt;
  }
  bool settle_probe(const Projectile&, const ProjectileCoord&) const override { return false; }
};

struct Flight {
  OneTargetWorld world;
  TerrainView terrain{nullptr};
  ProjectileStore store;

  // The result points into this Flight, so it must not outlive it; frame uses it at once.
  FlightInputs inputs(std::int32_t frame) const {
    FlightInputs in;
    in.frame = frame;
    in.world = &world;
    in.terrain = &terrain;
    in.gravity = 6;
    in.homing_height_limit = 2000;
    return in;
  }

  // One frame as the object pass gives it: the head, then the step.
  ProjectileAdvanceResult frame(std::uint64_t id, std::int32_t at) {
    // The head is dereferenced without a check, so the id must belong to a projectile in the
    // store.
    const auto head = store.begin_ai_visit(id);
    return *advance_after_head(store, *head, inputs(at));
  }
};

// The launch points only describe the shot; the place where the projectile starts is passed to
// spawn_at separately. Tests with another kind of flight turn the ranged fuse off.
ProjectileSpawn straight_shot(const ProjectileCoord& from, const ProjectileCoord& to, std::uint16_t speed) {
  ProjectileSpawn spawn;
  spawn.payload.base_damage = 40;
  spawn.payload.warhead = InternedId{1};
  spawn.target = EntityTarget{77};
  spawn.launch_origin = from;
  spawn.launch_target = to;
  spawn.speed_leptons_per_frame = speed;
  spawn.ranged_fuse = true;
  spawn.source_id = 5;
  return spawn;
}

TEST(ProjectileFlight, StraightShotHitsOnceOnItsFrame) {
  Flight f;
  f.world.target_at = ProjectileCoord{1000, 0, 0};
  f.store.spawn_at(9, 0, straight_shot({0, 0, 0}, {1000, 0, 0}, 100), {0, 0, 0});
  int detonations = 0;
  int frame = 0;
  // The counter is raised once more after the visit that hits, so it ends as the number of visits:
  // a hit on frame 9 leaves 10.
  for (; frame < 30 && detonations == 0; ++frame) {
    const ProjectileAdvanceResult r = f.frame(9, frame);
    ASSERT_TRUE(r.removals.empty());
    detonations += static_cast<int>(r.detonations.size());
    if (!r.detonations.empty()) {
      const ProjectileDetonation& d = r.detonations.front();
      EXPECT_EQ(d.coord, (ProjectileCoord{1000, 0, 0}));
      EXPECT_EQ(d.kind, 1);
      EXPECT_EQ(d.id, 9u);
      EXPECT_EQ(d.source_id, 5u);
      EXPECT_EQ(d.payload.base_damage, 40);
    }
  }
  EXPECT_EQ(detonations, 1);
  // Ten steps of 100 leptons: the tenth visit lands on the target.
  EXPECT_EQ(frame, 10);
  EXPECT_EQ(f.store.get(9)->velocity, ProjectileVelocity::from_ints(100, 0, 0));
}

TEST(ProjectileFlight, UntrackedTargetKeepsTheLaunchPointAndLostTargetsFollowThePolicy) {
  Flight f;
  f.world.target_at = ProjectileCoord{1000, 0, 0};
  f.store.spawn_at(1, 0, straight_shot({0, 0, 0}, {1000, 0, 0}, 100), {0, 0, 0});
  // The target moves aside by 900 before the first step, yet the shot keeps flying along x,
  // because tracks_target was not set.
  f.world.target_at = ProjectileCoord{1000, 900, 0};
  f.frame(1, 0);
  EXPECT_EQ(f.store.get(1)->position, (ProjectileCoord{100, 0, 0}));
  f.world.target_at.reset();
  const ProjectileAdvanceResult lost = f.frame(1, 1);
  ASSERT_EQ(lost.detonations.size(), 1u);
  EXPECT_EQ(lost.detonations[0].kind, 3);
  // The burst is placed at the launch target and not at the last place the target was seen, (1000,
  // 900, 0).
  EXPECT_EQ(lost.detonations[0].coord, (ProjectileCoord{1000, 0, 0}));
  // With this policy the same lost target leads to a removal instead of a detonation.
  f.store.get_mut(1)->target_expiry = TargetExpiryPolicy::Expire;
  EXPECT_EQ(f.frame(1, 2).removals, std::vector<std::uint64_t>{1});
}

TEST(ProjectileFlight, FuseAndReleasedHeadsDetonateBeforeMoving) {
  Flight f;
  f.world.target_at = ProjectileCoord{1000, 0, 0};
  ProjectileSpawn spawn = straight_shot({0, 0, 0}, {1000, 0, 0}, 100);
  spawn.fuse_frames_remaining = 0;
  // The start differs from the launch origin, so a burst at (10, 20, 30) proves that the
  // projectile had not moved and that its own position was used.
  f.store.spawn_at(1, 0, spawn, {10, 20, 30});
  const ProjectileAdvanceResult fused = f.frame(1, 0);
  ASSERT_EQ(fused.detonations.size(), 1u);
  EXPECT_EQ(fused.detonations[0].kind, 1);
  EXPECT_EQ(fused.detonations[0].coord, (ProjectileCoord{10, 20, 30}));
  // Kind 6 below separates this release from the fuse burst of kind 1.
  f.store.get_mut(1)->awaiting_anim = true;
  const ProjectileAdvanceResult released = f.frame(1, 1);
  ASSERT_EQ(released.detonations.size(), 1u);
  EXPECT_EQ(released.detonations[0].kind, 6);
}

TEST(ProjectileFlight, DroppingProjectilesIgnoreTheProximityVerdict) {
  Flight f;
  f.world.target_at = ProjectileCoord{300, 0, 0};
  ProjectileSpawn spawn = straight_shot({0, 0, 0}, {300, 0, 0}, 100);
  spawn.collision.dropping = true;
  f.store.spawn_at(1, 0, spawn, {0, 0, 0});
  // Three steps of 100 cover the 300 leptons to the target; the other three frames show that
  // nothing bursts after passing it either.
  for (int frame = 0; frame < 6; ++frame) EXPECT_TRUE(f.frame(1, frame).detonations.empty());
}

TEST(ProjectileFlight, BallisticShellFallsUnderGravity) {
  Flight f;
  ProjectileSpawn spawn = straight_shot({0, 0, 0}, {2000, 0, 0}, 0);
  spawn.trajectory = BallisticTrajectory{};
  spawn.velocity = ProjectileVelocity{f64(20.0), f64(0.0), f64(30.0)};
  spawn.ranged_fuse = false;
  f.world.target_at = ProjectileCoord{2000, 0, 0};
  f.store.spawn_at(1, 0, spawn, {0, 0, 0});
  f.frame(1, 0);
  // Gravity is applied before the move: 30 - 6 = 24 is both the new vertical speed and the height
  // after one frame. Moving first would give a height of 30.
  EXPECT_EQ(f.store.get(1)->position, (ProjectileCoord{20, 0, 24}));
  EXPECT_EQ(f.store.get(1)->velocity.z, f64(24.0));
}

// A homing missile chasing a target that drives across its path.
TEST(ProjectileFlight, HomingMissileFollowsAMovingTargetAndHitsIt) {
  Flight f;
  ProjectileCoord target{3000, 1500, 0};
  f.world.target_at = target;
  ProjectileSpawn spawn = straight_shot({0, 0, 100}, target, 1);
  spawn.tracks_target = true;
  // Without the ranged fuse the hit has to come from closing in on the target.
  spawn.ranged_fuse = false;
  spawn.velocity = ProjectileVelocity{f64(1.0), f64(0.0), f64(0.0)};
  spawn.guidance = ProjectileGuidance{6, f64(0.0), 0, 0, false, false, 60, 4, 0, f64(0.0)};
  f.store.spawn_at(1, 0, spawn, {0, 0, 100});
  std::optional<ProjectileDetonation> hit;
  int frame = 0;
  for (; frame < 400 && !hit; ++frame) {
    // The target moves before the projectile's visit, so the missile steers by the position of the
    // current frame. After 64 visits its y is 1500 - 64 * 6 = 1116.
    target.y = target.y - 6;
    f.world.target_at = target;
    const ProjectileAdvanceResult r = f.frame(1, frame);
    ASSERT_TRUE(r.removals.empty());
    if (!r.detonations.empty()) hit = r.detonations.front();
  }
  ASSERT_TRUE(hit.has_value());
  EXPECT_LT(frame, 400);
  // It closes on the moving target and bursts at it, never flies away.
  EXPECT_EQ(hit->kind, 0);
  const ProjectileCoord at = hit->coord;
  // The loop ends before the target moves again, so this is the distance to where it stood on the
  // frame of the hit.
  EXPECT_LE(proximity_check_distance(at, target), 64);
  // This is the number of visits, so the hit itself falls on frame 63. A change to the guidance
  // arithmetic can shift it even while the missile still hits.
  EXPECT_EQ(frame, kHomingHitFrame);
}

}  // namespace
