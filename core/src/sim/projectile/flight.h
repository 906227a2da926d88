#pragma once

// One frame of a projectile's flight: it moves, decides whether it
// detonates, disappears or flies on, and hands every effect back in a
// ProjectileAdvanceResult. The step never removes the projectile: the
// caller retires it after committing the result. The local form works on a
// private copy and reads the world only, so it may run on the worker pool;
// both forms give identical results for identical inputs.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/game_entity/combat/projectile.h"
#include "sim/projectile/geometry.h"
#include "sim/projectile/store.h"

namespace sim::projectile {

// Detonation kinds: 0 guided air burst near the target, 1 fuse or
// proximity without a collision, 2 impact, 3 lost target detonating at its
// last known point, 6 the awaited animation is gone.
struct ProjectileDetonation {
  ProjectilePayload payload;
  ProjectileTarget target = NoTarget{};
  std::uint64_t id = 0;
  std::uint64_t source_id = 0;
  ProjectileCoord coord;
  std::uint8_t kind = 0;
  friend bool operator==(const ProjectileDetonation&, const ProjectileDetonation&) = default;
};

struct NukeAnswer {
  // 2 for the retail nuke.
  std::int32_t kind = 0;
  // The hook's data, passed on unread.
  std::array<std::uint8_t, 12> data{};
  bool is_nuke = false;
  bool await_ball = false;
  friend bool operator==(const NukeAnswer&, const NukeAnswer&) = default;
};

struct ProjectileNukeImpact {
  std::uint64_t projectile_id = 0;
  NukeAnswer answer;
  bool awaits_anim = false;
  friend bool operator==(const ProjectileNukeImpact&, const ProjectileNukeImpact&) = default;
};

struct ProjectileAdvanceResult {
  // At most one entry in each list per step.
  std::vector<ProjectileDetonation> detonations;
  std::vector<std::uint64_t> removals;
  std::vector<ProjectileNukeImpact> nuke_impacts;
  // The settle probe took the projectile.
  bool consumed = false;
  friend bool operator==(const ProjectileAdvanceResult&, const ProjectileAdvanceResult&) = default;
};

struct ProjectileCollisionMotion {
  ProjectileVelocity velocity_before;
  CandidatePoint candidate;
  ProjectileVelocity velocity_after;
};

// The motion probe's Adjusted answer.
struct MotionAdjustment {
  ProjectileVelocity velocity;
  ProjectileCoord position;
  bool detonate = false;
  bool snap = false;
  bool remove = false;
};

enum class CellProbeKind : std::uint8_t { Clear, None, CellImpact, Other };
struct CellProbeAnswer {
  CellProbeKind kind = CellProbeKind::None;
  ProjectileCoord at;
};

// The object found at a detonation point.
struct ImpactProbeAnswer {
  // Snapped to within 31 leptons.
  ProjectileCoord anchor;
  // A close hit on an object without a target offset.
  ProjectileCoord body;
  // The object's target point.
  ProjectileCoord aim;
  std::int32_t distance = 0;
  bool high_flying = false;
  bool in_air = false;
  bool offset_aim = false;
  bool keep_point = false;
};

// The collision world's probes and the target's coordinates. Const: the
// local form calls it from worker threads.
class ProjectileCollisionWorld {
 public:
  virtual ~ProjectileCollisionWorld() = default;
  // Mode 0 ground, 1 target point, 2 target point with the type's offset;
  // none for None and for a target that is gone.
  virtual std::optional<ProjectileCoord> target_coordinate(const ProjectileTarget& target, int mode) const = 0;
  virtual std::optional<MotionAdjustment> motion_probe(const Projectile& projectile, const ProjectileCoord& at,
                                                       const ProjectileCollisionMotion& motion) const = 0;
  virtual CellProbeAnswer cell_probe(const Projectile& projectile, const ProjectileCoord& at) const = 0;
  virtual std::optional<ImpactProbeAnswer> impact_probe(const Projectile& projectile,
                                                        const ProjectileCoord& at) const = 0;
  // True when the settle probe takes the projectile.
  virtual bool settle_probe(const Projectile& projectile, const ProjectileCoord& at) const = 0;
};

// What a nuke impact asks of the world.
class NukeHost {
 public:
  virtual ~NukeHost() = default;
  virtual std::string_view warhead_name(InternedId warhead) const = 0;
  // The extension's nuke query, when one is installed.
  virtual std::optional<NukeAnswer> extension_nuke(InternedId warhead,
                                                   std::optional<InternedId> nuke_superweapon) const = 0;
  virtual bool has_extension_nuke_query() const = 0;
  // Whether the animation type "NUKEBALL" exists.
  virtual bool nuke_ball_exists() const = 0;
};

// The extension modules' override of one projectile for one frame.
struct ProjectileMotionOverride {
  std::optional<ProjectileVelocity> velocity;
  std::optional<ProjectileCoord> position;
  bool detonate = false;
};

struct FlightInputs {
  std::int32_t frame = 0;
  const ProjectileCollisionWorld* world = nullptr;
  const ProjectileTerrain* terrain = nullptr;
  std::int32_t gravity = 0;
  bool passing_counts_as_hit = false;
  // The target is a building.
  bool homing_direct = false;
  std::int32_t homing_height_limit = 0;
  // The projectile type's Degenerates.
  bool degenerates = false;
  const NukeHost* nuke = nullptr;
  std::optional<ProjectileMotionOverride> motion_override;
};

struct ImpactInput {
  ProjectileCoord point;
  ProjectileCoord reference;
  bool collided = false;
  bool inaccurate = false;
  bool airburst = false;
  bool arcing = false;
  bool tracks_target = false;
};

ProjectileCoord resolve_impact_coord(const ImpactInput& input, const std::optional<ImpactProbeAnswer>& answer);
bool projectile_final_snap_admitted(const ProjectileCoord& n, const ProjectileCoord& aim,
                                    const ProjectileVelocity& velocity, std::int32_t verdict, bool snap);
std::optional<ProjectileNukeImpact> nuke_impact(Projectile& projectile, const NukeHost& host,
                                                const ProjectileTerrain& terrain, const ProjectileCoord& flight_point);

// The step on a private copy.
ProjectileAdvanceResult advance_after_head_local(Projectile& projectile, const ProjectileVisitHead& head,
                                                 const FlightInputs& inputs);
// The step on the stored projectile the head names (noted first); none
// when no projectile has that id.
std::optional<ProjectileAdvanceResult> advance_after_head(ProjectileStore& store, const ProjectileVisitHead& head,
                                                          const FlightInputs& inputs);

}  // namespace sim::projectile
