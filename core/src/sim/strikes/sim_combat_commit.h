#pragma once

// The combat commits: an object's fire visit, a turn without fire, and the
// receiver commits through which every other road of damage reaches the
// world. Each opens one receiver run, lets weapon fire or the damage kernel
// apply all hits inside it, finishes it, and commits everything that
// followed at once; nothing a hit does is finished before that commit.
//
// Weapon fire, the damage kernel and the consequence commit are reached
// through WeaponFireHost, DamageKernelHost and ConsequenceHost; the world
// facts bounce contact damage walks through BounceWorldHost.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/combat/receiver_run.h"
#include "sim/intern/intern.h"
#include "sim/object_pass/announcements.h"
#include "sim/object_pass/object_turn.h"
#include "sim/world/frame_effects.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::overlay_types {
class OverlayTypeRegistry;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::sim_combat_commit {

using combat::receiver_run::CellRef;
using combat::receiver_run::DamageReceiver;
using combat::receiver_run::DeathEffects;
using combat::receiver_run::ProjectileDetonation;
using combat::receiver_run::ReceiverRun;
using combat::receiver_run::TerrainReceiver;
using frame_effects::FrameEffects;
using intern::InternedId;
using object_turn::CommitFlags;
using rules::overlay_types::OverlayTypeRegistry;
using rules::ruleset::RuleSet;
using UnderAttackList = std::vector<announcements::UnderAttackRecord>;

// The frame-profile area of the combat commit.
inline constexpr std::size_t kCombatCommitArea = 14;

// Fire request kinds.
inline constexpr std::uint8_t kObjectFire = 0;

// What fires: a kind weapon fire interprets (an ordinary object's fire
// carries the object's entity id) and its arguments. The commit passes it on
// unchanged and reads nothing of it.
struct FireRequest {
  std::uint8_t kind = kObjectFire;
  std::uint64_t id = 0;
  std::uint64_t data = 0;
  friend bool operator==(const FireRequest&, const FireRequest&) = default;
};

// A fire visit's own accumulator: the same kinds of lists as the
// consequences, and a smudge list. Data is weapon fire's own.
struct VisitEffects {
  std::uint64_t data = 0;
  friend bool operator==(const VisitEffects&, const VisitEffects&) = default;
};

// Everything that followed from one commit, committed together: removals
// first, announcements last.
struct DamageConsequences {
  DeathEffects death;
  // Present (possibly empty) after a fire visit and a turn without fire,
  // absent after a receiver commit. Its smudge list being present makes the
  // commit flush the dirty smudges.
  std::optional<VisitEffects> visit;
  UnderAttackList under_attack;
  std::vector<CellRef> terrain_changed;
};

class WeaponFireHost {
 public:
  virtual ~WeaponFireHost() = default;
  // True when the visit ends without a target: the weapon does not fire.
  virtual bool visit_without_target(const Simulation& world, const FireRequest& request) const = 0;
  // Applies every hit of the visit to its receivers inside the run and
  // collects the visit's effects and under-attack records.
  virtual void visit_fire(Simulation& world, ReceiverRun& run, FireRequest request, const RuleSet& rules,
                          const OverlayTypeRegistry& overlays, VisitEffects& effects,
                          UnderAttackList& under_attack) = 0;
};

// The damage kernel's commit operations: each applies the damage inside the
// run, appends the under-attack records and returns the death effects.
class DamageKernelHost {
 public:
  virtual ~DamageKernelHost() = default;
  virtual DeathEffects commit_entities(Simulation& world, ReceiverRun& run, std::span<const DamageReceiver> receivers,
                                       std::size_t count, bool isolation, const RuleSet& rules,
                                       const OverlayTypeRegistry& overlays, UnderAttackList& under_attack) = 0;
  virtual DeathEffects commit_area_with_dispatch(Simulation& world, ReceiverRun& run,
                                                 std::span<const DamageReceiver> receivers, std::size_t count,
                                                 const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                                 UnderAttackList& under_attack) = 0;
  virtual DeathEffects commit_terrain(Simulation& world, ReceiverRun& run, const TerrainReceiver& receiver,
                                      std::int32_t count, const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                      UnderAttackList& under_attack) = 0;
  virtual DeathEffects commit_projectiles(Simulation& world, ReceiverRun& run,
                                          std::span<const ProjectileDetonation> detonations, std::size_t count,
                                          const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                          UnderAttackList& under_attack) = 0;
};

class ConsequenceHost {
 public:
  virtual ~ConsequenceHost() = default;
  // The overlay grid exists and lists cells changed since the last commit.
  virtual bool overlay_changes_pending(const Simulation& world) const = 0;
  // Death-debris admissions exist with a count above 0.
  virtual bool debris_admissions_pending(const Simulation& world) const = 0;
  // Commits the consequences in their fixed order, draining the pending
  // overlay changes and debris admissions.
  virtual CommitFlags commit(DamageConsequences consequences, Simulation& world, const RuleSet& rules,
                             FrameEffects effects) = 0;
};

struct CombatHosts {
  WeaponFireHost& fire;
  DamageKernelHost& kernel;
  ConsequenceHost& consequences;
};

// A turn in which the object does not fire: commits only what earlier steps
// left pending; nothing pending commits nothing.
CommitFlags commit_no_fire(Simulation& world, const RuleSet& rules, const FrameEffects& effects, CombatHosts hosts);

// Commits one fire visit; a visit without a target is a turn without fire.
CommitFlags commit_fire_visit(Simulation& world, const FireRequest& request, const RuleSet& rules,
                              const OverlayTypeRegistry& overlays, const FrameEffects& effects, CombatHosts hosts);

// The receiver commits. Their consequences carry no smudge list.
CommitFlags commit_direct_damage_receiver(Simulation& world, const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                          const DamageReceiver& receiver, const FrameEffects& effects,
                                          CombatHosts hosts);
CommitFlags commit_noncombat_aoe_receivers(Simulation& world, const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                           const DamageReceiver& receiver, const FrameEffects& effects,
                                           CombatHosts hosts);
CommitFlags commit_direct_terrain_damage_receiver(Simulation& world, const RuleSet& rules,
                                                  const OverlayTypeRegistry& overlays, const TerrainReceiver& receiver,
                                                  std::int32_t count, const FrameEffects& effects, CombatHosts hosts);
// Only the bridge flag; an empty list is false and commits nothing.
bool commit_logic_projectile_detonations(Simulation& world, const RuleSet& rules, const OverlayTypeRegistry& overlays,
                                         std::span<const ProjectileDetonation> detonations, const FrameEffects& effects,
                                         CombatHosts hosts);

// Bounce contact modes.
enum class BounceMode : std::uint8_t {
  // An ordinary animation: damage given, buildings measured from the centre
  // of their foundation.
  Animation = 0,
  // A voxel animation whose type gives the damage.
  VoxelAnimType = 1,
  // A voxel animation under the Onyx damage rules: damage given, the next
  // object fetched before the current one is damaged.
  OnyxVoxelAnim = 2,
};

struct BounceContact {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t radius = 0;
  BounceMode mode = BounceMode::Animation;
  // The damage (modes 0 and 2) or the voxel animation type (mode 1).
  std::int32_t damage_or_type = 0;
  std::optional<InternedId> warhead;
};

// The world facts a bounce contact walks.
class BounceWorldHost {
 public:
  virtual ~BounceWorldHost() = default;
  // The cell of a lepton position; none off the map.
  virtual std::optional<CellRef> map_coord_cell(const Simulation& world, std::int32_t x, std::int32_t y) const = 0;
  // The terrain objects of the cell, in the store's order.
  virtual std::vector<std::uint64_t> terrain_objects_at(const Simulation& world, CellRef cell) const = 0;
  // The cell's contents: the first object, and the object after one.
  virtual std::optional<std::uint64_t> first_cell_object(const Simulation& world, CellRef cell) const = 0;
  virtual std::optional<std::uint64_t> next_cell_object(const Simulation& world, std::uint64_t after) const = 0;
  // A building's foundation in cells (width, height).
  virtual std::pair<std::int32_t, std::int32_t> foundation(const Simulation& world, std::uint64_t id) const = 0;
  // The world's damage override for a voxel animation type.
  virtual std::optional<std::int32_t> voxel_anim_damage_override(const Simulation& world, std::uint32_t type) const = 0;
};

// Damage from a bouncing animation or debris piece that touches the ground;
// true when a commit reported the bridge flag. A position off the map hits
// nothing.
bool apply_bounce_contact_damage(Simulation& world, const BounceContact& contact, const RuleSet& rules,
                                 const FrameEffects& effects, CombatHosts hosts, const BounceWorldHost& bounce);

// The follow-up kind of a damage call.
inline constexpr std::uint8_t kDamageCallFollowUp = 9;

// A damage call that the world's follow-ups carry out with the area damage
// operation after the current step.
struct DamageCall {
  std::uint64_t entity = 0;
  std::optional<std::uint64_t> source;
  std::int32_t damage = 0;
  InternedId warhead;
  // The call's two closing flags.
  std::array<bool, 2> closing{true, true};
  friend bool operator==(const DamageCall&, const DamageCall&) = default;
};

class FollowUpQueue {
 public:
  virtual ~FollowUpQueue() = default;
  virtual void append(std::uint8_t kind, const DamageCall& call) = 0;
};

// Queues the follow-up that destroys an object with its own health as C4
// damage; a missing object queues nothing.
void receive_own_health_c4(const entity_store::EntityStore& store, FollowUpQueue& follow_ups,
                           intern::StringInterner& interner, std::uint64_t id, const RuleSet& rules);

}  // namespace sim::world::sim_combat_commit
