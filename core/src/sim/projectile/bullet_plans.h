#pragma once

// The bullets phase of the object pass. Most projectiles in flight only
// move in a frame: their record changes and nothing else does. Their
// advance is planned on the worker pool from the world as it stands, one
// BulletPlan per projectile, and written in the order of the pass's
// projectile list; a projectile whose frame could do more (detonate,
// vanish, spawn a trailer, wait on an ended animation, touch the shared
// dummy cell) is refused and takes its serial visit at its place in that
// order. The frame then ends as it would had every projectile been visited
// serially.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "sim/game_entity/combat/projectile.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::projectile {
class ProjectileStore;
}

namespace sim::projectile::bullet_plans {

// Bit 1 of the world's serial_path: every projectile takes its serial
// visit (bit 0 forces the whole serial pass).
inline constexpr std::uint8_t kSerialBulletsBit = 0x02;

// The record after this frame's advance, and the objects whose facts the
// advance read (its target and what its probes looked at).
struct AdvancedCopy {
  Projectile record;
  std::vector<std::uint64_t> objects_read;
};

// Waiting for an animation that still runs: nothing changes this frame.
struct Unchanged {};
struct Advanced {
  std::unique_ptr<AdvancedCopy> copy;
};
struct SerialBullet {};
using BulletPlan = std::variant<Unchanged, Advanced, SerialBullet>;

// Writes a planned copy over the stored record of its id, noting the id in
// the store's touch log only when the source, the target object or the
// awaited animation changed: a projectile that merely moved names nothing
// new. False when no projectile has the id.
bool overwrite_planned(ProjectileStore& store, Projectile record);

// The plan of one projectile from the world as it stands. Reads only: the
// shared dummy cell is written to a detached copy, and a plan whose
// computation changed it is refused.
BulletPlan compute_bullet_one(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);

// One plan per id, computed on the worker pool, in id-list order.
std::vector<BulletPlan> compute_bullet_batch(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                             std::span<const std::uint64_t> ids);

// One bullets phase: the plans of the pass's projectile list, written in
// list order with the serial visits between them. A serial visit may write
// what a later plan read (the target it kills, the projectiles whose target
// it takes away, a new object in a cell); such a plan is refused too, so
// that it is recomputed by its own serial visit after the writes before it.
class BulletPhase {
 public:
  // Plans the list; with `serial` every projectile is refused. Starts a
  // new write epoch of the entity store, against which the plans' objects
  // are checked.
  void plan(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::span<const std::uint64_t> ids,
            bool serial);
  // At most once per index of the planned list, in increasing order:
  // writes the plan of the projectile there and answers true, or answers
  // false when it is to take its serial visit now, before the next index.
  bool apply(world::Simulation& world, std::size_t index);
  // Drops the plans.
  void clear();

 private:
  // What the serial visits could change that the plans read beyond their
  // objects: taken before each serial visit, compared at the next index.
  struct Fence {
    std::size_t entities = 0;
    std::size_t projectiles = 0;
    std::uint32_t log_epoch = 0;
    std::size_t log_noted = 0;
    std::optional<std::uint64_t> log_last;
    // The log lists no projectile's writes.
    bool log_all = false;
    std::uint64_t dummy_word = 0;
    std::uint32_t dummy_flags = 0;
    std::map<InternedId, std::int32_t> spawn_delays;
  };
  static Fence fence_of(const world::Simulation& world);
  void absorb_serial_visit(const world::Simulation& world);
  bool stale(const world::Simulation& world, std::uint64_t id, const BulletPlan& plan) const;

  std::vector<std::uint64_t> ids_;
  std::vector<BulletPlan> plans_;
  Fence fence_;
  // A serial visit ran since the fence was taken.
  bool visit_pending_ = false;
  // Some serial visit ran in this phase: later plans are checked.
  bool visited_ = false;
  // A serial visit wrote what every plan may have read.
  bool all_stale_ = false;
  // Projectiles written by a serial visit other than their own.
  std::set<std::uint64_t> written_;
};

}  // namespace sim::projectile::bullet_plans
