/*
 * Arms, retires, checks, hashes and lists the shots held in DiskLasers. Arming fills in an entry
 * that must already be in the map under its id, or retires it when it cannot fire. Retiring does
 * not erase the entry: it sets the countdown to -1 and queues the id for deletion, so the readers
 * here can meet retired shots among active ones. Shots refer to objects by id, which is why an
 * object that goes away has to be passed to detach_disk_lasers.
 */
#include "sim/strikes/disk_laser.h"

#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/world_hash.h"
#include "util/direction_tables/native_angle.h"
#include "util/panic.h"
#include "util/save_codec/json.h"

namespace sim::world::disk_laser {

namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;

// The id must already be in the map; a missing one is an invariant failure, not a new entry.
DiskLaser& constructed(DiskLasers& lasers, std::uint64_t shot_id) {
  const auto at = lasers.shots.find(shot_id);
  if (at == lasers.shots.end()) util::invariant_failed("constructed DiskLaser");
  return at->second;
}

void retire(DeferredDeletions& deletions, DiskLaser& shot, std::uint64_t shot_id) {
  shot.countdown = -1;
  deletions.append(kDeferredDiskLaser, shot_id);
}

}  // namespace

void fire_disk_laser(const entity_store::EntityStore& store, DeferredDeletions& deletions, const DiskTargetHost& host,
                     DiskLasers& lasers, std::uint64_t shot_id, bool fire, std::optional<std::uint64_t> source,
                     std::optional<TargetKind> target, bool weapon_flag, std::optional<InternedId> weapon,
                     std::int32_t damage) {
  DiskLaser& shot = constructed(lasers, shot_id);
  // Tested before the lookups below, because past this point a target without a coordinate or a
  // missing source is an invariant failure.
  if (!target || !fire || !weapon_flag) {
    retire(deletions, shot, shot_id);
    return;
  }
  const auto to = host.target_coords(*target);
  if (!to) util::invariant_failed("retained Disk target");
  const auto* firing = source ? store.get(*source) : nullptr;
  if (!firing) util::invariant_failed("retained Disk source");
  auto from = movement::ground_pose::position_world_xy(firing->position);
  if (firing->category == entity_store::EntityCategory::Structure) {
    // Moves to the foundation's centre, 128 leptons being half a cell: a 3 by 2 building shifts by
    // 256 and 128, a 1 by 1 not at all.
    const auto [width, height] = host.foundation(*source);
    from.x += width * 128 - 128;
    from.y += height * 128 - 128;
  }
  // The angle's top five bits are then rounded to 16 positions: 0x4000 gives 8, then 4, and start
  // 12; 0xF800 gives 31, then 16, which the mask wraps to 0, and start 8.
  const auto facing = static_cast<std::uint16_t>(
      util::direction_tables::native_angle::facing16_between({from.x, from.y}, {to->first, to->second}));
  // The nearest of 16 directions, turned half a circle.
  const auto start = static_cast<std::uint8_t>(((((facing >> 11) + 1) >> 1) & 15) ^ 8);
  // Replaces the whole entry, in field order. Countdown 0 lets the shot act on its next turn
  // without a wait.
  shot = DiskLaser{source, target, weapon, 0, start, 0, damage};
}

// An empty source equals no id, and a cell target is passed over. The walk needs append to leave
// the map's entries in place.
void detach_disk_lasers(DeferredDeletions& deletions, DiskLasers& lasers, std::uint64_t id) {
  for (auto& [shot_id, shot] : lasers.shots) {
    const auto* target = shot.target ? std::get_if<EntityTarget>(&*shot.target) : nullptr;
    if (shot.source == id || (target && target->id == id)) retire(deletions, shot, shot_id);
  }
}

// A retired shot still counts while its entry is in the map.
bool has_disk_laser(const DiskLasers& lasers, std::uint64_t id) { return lasers.shots.contains(id); }

std::optional<std::pair<std::uint64_t, std::string>> validate_disk_lasers_after_restore(
    const RestoreCheckHost& registries, const entity_store::EntityStore& store, const intern::StringInterner& interner,
    const DiskLasers& lasers, const rules::ruleset::RuleSet& rules) {
  for (const auto& [id, shot] : lasers.shots) {
    auto refuse = [id](std::string message) { return std::pair(id, std::move(message)); };
    if (registries.registered_in_logic_or_display(id)) return refuse("DiskLaser registered in Logic or Display");
    if (shot.start >= kRingPositions || shot.step > kRingSteps || shot.countdown > 1) {
      return refuse("invalid ring cursor or countdown");
    }
    if (shot.weapon) {
      // Asked first so that name is given only issued ids. Retired shots that name a weapon are
      // checked too.
      if (!interner.issued(*shot.weapon)) return refuse("missing weapon identity");
      if (!rules.weapon_handle(interner.name(*shot.weapon))) return refuse("missing retained weapon");
    }
    // A retired shot may name a source or target that is already gone, since detaching leaves both
    // fields set.
    if (shot.countdown < 0) continue;
    if (!shot.source || !store.contains(*shot.source)) return refuse("missing active source");
    const bool target_exists =
        shot.target && std::visit(
                           [&](const auto& t) {
                             if constexpr (std::is_same_v<std::decay_t<decltype(t)>, EntityTarget>) {
                               return store.contains(t.id) || registries.terrain_object_exists(t.id);
                             } else {
                               return true;
                             }
                           },
                           *shot.target);
    if (!target_exists) return refuse("missing active target");
    if (!shot.weapon) return refuse("missing active weapon");
  }
  return std::nullopt;
}

void DiskLasers::hash_state(util::state_hasher::StateHasher& hasher) const {
  if (shots.empty()) return;
  world_hash::write_tag(hasher, "DiskLaserClass4A7340");
  hasher.write_usize(shots.size());
  for (const auto& [id, shot] : shots) {
    hasher.write_usize(id);
    // A flag precedes each optional value so that absent and present differ: no source writes 0,
    // source 7 writes 1 and 7.
    hasher.write_isize(shot.source ? 1 : 0);
    if (shot.source) hasher.write_usize(*shot.source);
    hasher.write_isize(shot.target ? 1 : 0);
    if (shot.target) {
      if (const auto* cell = std::get_if<CellTarget>(&*shot.target)) {
        hasher.write_isize(1);
        hasher.write_u16(cell->x);
        hasher.write_u16(cell->y);
      } else {
        hasher.write_isize(0);
        hasher.write_usize(std::get<EntityTarget>(*shot.target).id);
      }
    }
    hasher.write_isize(shot.weapon ? 1 : 0);
    if (shot.weapon) hasher.write_u32(shot.weapon->value);
    hasher.write_i32(shot.countdown);
    hasher.write_u8(shot.start);
    hasher.write_i32(shot.step);
    hasher.write_i32(shot.damage);
  }
}

std::vector<util::save_codec::Json> disk_laser_observations(const DiskLasers& lasers,
                                                            const intern::StringInterner& interner,
                                                            std::size_t budget) {
  using util::save_codec::Json;
  std::vector<Json> out;
  for (const auto& [id, shot] : lasers.shots) {
    if (out.size() >= budget) break;
    Json row = Json::object();
    row["id"] = id;
    row["source"] = shot.source ? Json(*shot.source) : Json(nullptr);
    Json target = nullptr;
    if (shot.target) {
      // A target that cannot be written leaves null in the row, and the row is kept.
      if (auto written = util::save_codec::to_json(*shot.target)) target = std::move(*written);
    }
    row["target"] = std::move(target);
    row["weapon"] =
        shot.weapon && interner.issued(*shot.weapon) ? Json(std::string(interner.name(*shot.weapon))) : Json(nullptr);
    row["countdown"] = shot.countdown;
    row["start"] = shot.start;
    row["step"] = shot.step;
    row["damage"] = shot.damage;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace sim::world::disk_laser
