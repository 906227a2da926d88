#pragma once

// The world's store of live projectiles and its operations. Every walk goes
// in ascending id order. Each operation that looks a projectile up for
// change notes its id in the touch log first, whether or not it then
// changes anything; an id no projectile has changes nothing.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/entity_store/touch_log.h"
#include "sim/game_entity/combat/projectile.h"

namespace rules::projectile_type {
struct ProjectileType;
}
namespace sim::intern {
class StringInterner;
}

namespace sim::projectile {

// What weapon fire and object admission hand to spawn_at.
struct ProjectileSpawn {
  ProjectilePayload payload;
  ProjectileTrajectory trajectory = StraightTrajectory{};
  ProjectileTarget target = NoTarget{};
  ProjectileCollisionPolicy collision;
  std::optional<ProjectileGuidance> guidance;
  std::uint64_t source_id = 0;
  ProjectileVelocity velocity;
  std::optional<std::uint16_t> fuse_frames_remaining;
  std::uint32_t native_unique_id = 0;
  ProjectileCoord launch_origin;
  ProjectileCoord launch_target;
  std::int32_t arm_frames = 0;
  std::uint16_t speed_leptons_per_frame = 0;
  bool ranged_fuse = false;
  bool tracks_target = false;
  TargetExpiryPolicy target_expiry = TargetExpiryPolicy::DetonateAtLastKnown;
  ProjectileVisualState visual;
};

// What begin_ai_visit answers.
struct VisitWaiting {
  std::uint64_t id = 0;
  friend constexpr bool operator==(const VisitWaiting&, const VisitWaiting&) = default;
};
struct VisitReleased {
  std::uint64_t id = 0;
  friend constexpr bool operator==(const VisitReleased&, const VisitReleased&) = default;
};
struct VisitAdvance {
  // The position before this frame's move.
  ProjectileCoord position;
  std::uint64_t id = 0;
  friend constexpr bool operator==(const VisitAdvance&, const VisitAdvance&) = default;
};
using ProjectileVisitHead = std::variant<VisitWaiting, VisitReleased, VisitAdvance>;
std::uint64_t head_id(const ProjectileVisitHead& head);

struct TrailerAnswer {
  std::string name;
  ProjectileCoord at;
  friend bool operator==(const TrailerAnswer&, const TrailerAnswer&) = default;
};

enum class ExpiryOutcome : std::uint8_t { Unchanged, Changed };

struct PointerExpiry {
  // Absent when no projectile has the id.
  std::optional<ExpiryOutcome> outcome;
  bool still_listed = false;
};

struct ProjectileDetonation;

class ProjectileStore {
 public:
  using Map = std::map<std::uint64_t, Projectile>;

  // Builds the record with the new-record defaults; a stored id is a broken
  // invariant ("duplicate Bullet identity <id>").
  std::uint64_t construct(std::uint64_t id, std::uint32_t native_unique_id, std::int32_t arm_start_frame,
                          std::uint64_t source_id, const ProjectileTarget& target, const ProjectilePayload& payload);
  std::uint64_t spawn_at(std::uint64_t id, std::int32_t frame, const ProjectileSpawn& spawn,
                         const ProjectileCoord& position);
  // Lists a projectile of a Scalable type and recomputes the type's trailer
  // delay. Does not note.
  void init_scalable(std::uint64_t id, const rules::projectile_type::ProjectileType* type);
  std::optional<ProjectileVisitHead> begin_ai_visit(std::uint64_t id);
  // The trailer due this frame, if any (only for an Advance head).
  std::optional<TrailerAnswer> trailer(const ProjectileVisitHead& head,
                                       const rules::projectile_type::ProjectileType* type, std::int32_t frame) const;
  void await_anim(std::uint64_t id, std::optional<std::uint64_t> anim);
  void follow_awaited_anim(std::uint64_t id, const ProjectileCoord& coord, const ProjectileTarget& target);
  void fire_inviso(std::uint64_t id, const ProjectileCoord& coord, bool on_bridge);
  PointerExpiry pointer_expired(std::uint64_t id, std::uint64_t expired, const ProjectileTarget& replacement,
                                bool remove_scalable);
  void lose_targets(std::uint64_t expired, const ProjectileTarget& replacement);
  void neuter(std::uint64_t id);
  void set_onyx_nuke_sw(std::uint64_t id, std::optional<InternedId> superweapon);
  // The detonation with payload, target, id and source taken from the live
  // projectile when it still exists. Does not note.
  ProjectileDetonation current_detonation(const ProjectileDetonation& detonation) const;
  // The first failed check's text, or nothing.
  std::optional<std::string> validate_scalable_runtime(const intern::StringInterner& interner) const;
  // Every arm timer to (frame, 0); does not note.
  void restart_arm_timers_after_load(std::int32_t frame);

  const Projectile* get(std::uint64_t id) const;
  // Notes the id first.
  Projectile* get_mut(std::uint64_t id);
  const Map& iter() const { return projectiles_; }
  bool contains(std::uint64_t id) const { return projectiles_.contains(id); }
  bool is_empty() const { return projectiles_.empty() && scalable_members_.empty() && scaled_spawn_delays_.empty(); }
  std::size_t len() const { return projectiles_.size(); }
  // Removes a retired projectile; false when not stored.
  bool remove(std::uint64_t id);
  // Stores a whole record under its id (restore and tests); a stored id is
  // a broken invariant.
  std::uint64_t insert(Projectile record);

  const std::vector<std::uint64_t>& scalable_members() const { return scalable_members_; }
  const std::map<InternedId, std::int32_t>& scaled_spawn_delays() const { return scaled_spawn_delays_; }
  touch_log::TouchLog& touch_log() { return touch_log_; }
  const touch_log::TouchLog& touch_log() const { return touch_log_; }

  // The state-hash form. A store that holds nothing folds nothing, so
  // worlds without projectiles keep their hashes; otherwise the scalable
  // runtime (under its tag, when not empty), the count and each record by
  // key. The interner gives the nuke superweapon's name.
  void hash_state(util::state_hasher::StateHasher& hasher, const intern::StringInterner& interner) const;

  // Equal in every saved part; the touch log is not compared.
  friend bool operator==(const ProjectileStore& a, const ProjectileStore& b) {
    return a.projectiles_ == b.projectiles_ && a.scalable_members_ == b.scalable_members_ &&
           a.scaled_spawn_delays_ == b.scaled_spawn_delays_;
  }

  static constexpr std::string_view kSavedName = "ProjectileStore";
  template <class V>
  void fields(V& v) {
    v.field("projectiles", projectiles_);
    v.field("scalable_members", scalable_members_);
    v.field("scaled_spawn_delays", scaled_spawn_delays_);
  }

 private:
  void note(std::uint64_t id) { touch_log_.note(id, true, projectiles_.size()); }
  Projectile* get_mut_unnoted(std::uint64_t id);

  Map projectiles_;
  // May hold an id more than once.
  std::vector<std::uint64_t> scalable_members_;
  std::map<InternedId, std::int32_t> scaled_spawn_delays_;
  touch_log::TouchLog touch_log_;
};

}  // namespace sim::projectile
