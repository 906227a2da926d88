#pragma once

// Disk lasers: the beam of a flying disk, drawn around a ring of points on
// the firing object before it strikes. Each shot lives a few frames in the
// world's DiskLasers store, keyed by its logic-object id; the disk-laser
// step counts it down and delivers its damage.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/intern/intern.h"
#include "util/save_codec/json_value.h"
#include "util/state_hasher.h"

namespace sim::entity_store {
class EntityStore;
}

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world::disk_laser {

using combat::attack_target::TargetKind;
using intern::InternedId;

// The deferred-deletion kind of a disk laser.
inline constexpr std::uint8_t kDeferredDiskLaser = 4;
inline constexpr std::uint8_t kRingPositions = 16;
inline constexpr std::int32_t kRingSteps = 8;

struct DiskLaser {
  std::optional<std::uint64_t> source;
  std::optional<TargetKind> target;
  std::optional<InternedId> weapon;
  // 0 or 1 while active; -1 when retired.
  std::int32_t countdown = 0;
  // The ring position (0 to 15) at which the beam starts.
  std::uint8_t start = 0;
  // The ring step reached (0 to 8).
  std::int32_t step = 0;
  std::int32_t damage = 0;
  friend bool operator==(const DiskLaser&, const DiskLaser&) = default;

  static constexpr std::string_view kSavedName = "DiskLaser";
  template <class V>
  void fields(V& v) {
    v.field("source", source);
    v.field("target", target);
    v.field("weapon", weapon);
    v.field("countdown", countdown);
    v.field("start", start);
    v.field("step", step);
    v.field("damage", damage);
  }
};

struct DiskLasers {
  // In id order.
  std::map<std::uint64_t, DiskLaser> shots;
  friend bool operator==(const DiskLasers&, const DiskLasers&) = default;

  // Nothing when empty.
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  static constexpr std::string_view kSavedName = "DiskLasers";
  template <class V>
  void fields(V& v) {
    v.field("shots", shots);
  }
};

class DeferredDeletions {
 public:
  virtual ~DeferredDeletions() = default;
  virtual void append(std::uint8_t kind, std::uint64_t id) = 0;
};

// What arming a shot asks of the world.
class DiskTargetHost {
 public:
  virtual ~DiskTargetHost() = default;
  // The target's coordinate (target_get_coords), x and y in leptons.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> target_coords(const TargetKind& target) const = 0;
  // A building's foundation in cells (width, height).
  virtual std::pair<std::int32_t, std::int32_t> foundation(std::uint64_t id) const = 0;
};

// Arms the shot weapon fire inserted; without a target, fire or weapon the
// shot is retired at once and queued for deletion.
void fire_disk_laser(const entity_store::EntityStore& store, DeferredDeletions& deletions, const DiskTargetHost& host,
                     DiskLasers& lasers, std::uint64_t shot_id, bool fire, std::optional<std::uint64_t> source,
                     std::optional<TargetKind> target, bool weapon_flag, std::optional<InternedId> weapon,
                     std::int32_t damage);

// Retires every shot that the object fires or is the target of.
void detach_disk_lasers(DeferredDeletions& deletions, DiskLasers& lasers, std::uint64_t id);

bool has_disk_laser(const DiskLasers& lasers, std::uint64_t id);

// The registries and stores a restored shot is checked against.
class RestoreCheckHost {
 public:
  virtual ~RestoreCheckHost() = default;
  virtual bool registered_in_logic_or_display(std::uint64_t id) const = 0;
  virtual bool terrain_object_exists(std::uint64_t id) const = 0;
};

// The first shot, in id order, that a restored game may not hold, with the
// reason; none when all pass.
std::optional<std::pair<std::uint64_t, std::string>> validate_disk_lasers_after_restore(
    const RestoreCheckHost& registries, const entity_store::EntityStore& store, const intern::StringInterner& interner,
    const DiskLasers& lasers, const rules::ruleset::RuleSet& rules);

// The shots in id order, at most budget of them, for the tactical
// observation.
std::vector<util::save_codec::Json> disk_laser_observations(const DiskLasers& lasers,
                                                            const intern::StringInterner& interner, std::size_t budget);

}  // namespace sim::world::disk_laser
