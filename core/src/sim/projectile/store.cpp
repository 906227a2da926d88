/*
 * Holds live projectiles in a map ordered by id, beside a list of scalable members and a table of
 * trailer delays per type. Spawning goes through construct, which sets the defaults, and spawn_at,
 * which then writes the flight state. In a frame, begin_ai_visit answers whether a projectile
 * waits, is released or advances, and trailer takes that answer to decide on a trailer. Mutators
 * report ids to the touch log through note, while the scalable list and delay table change without
 * it.
 */
#include "sim/projectile/store.h"

#include <algorithm>
#include <limits>
#include <span>

#include "rules/projectile_type.h"
#include "sim/intern/intern.h"
#include "sim/projectile/flight.h"
#include "sim/projectile/visual_frame.h"
#include "util/log.h"
#include "util/panic.h"
#include "util/state_hasher.h"

namespace sim::projectile {

namespace {
constexpr std::string_view kLogTarget = "sim::projectile";
}

// A range of 0 to 0 means no animation. With low 2, high 4 and rate 3, the frame moves at every
// third call and runs 2, 3, 4, 2.
void step_visual_frame(ProjectileVisualState& v) {
  if (v.anim_low == 0 && v.anim_high == 0) return;
  --v.runtime_countdown;
  if (v.runtime_countdown != 0) return;
  v.runtime_countdown = v.anim_rate;
  const auto next = static_cast<std::uint8_t>(v.runtime_frame + 1);
  v.runtime_frame = v.anim_high < next ? v.anim_low : next;
}

// Each alternative carries an id, so one generic visitor serves all three.
std::uint64_t head_id(const ProjectileVisitHead& head) {
  return std::visit([](const auto& h) { return h.id; }, head);
}

std::uint64_t ProjectileStore::construct(std::uint64_t id, std::uint32_t native_unique_id, std::int32_t arm_start_frame,
                                         std::uint64_t source_id, const ProjectileTarget& target,
                                         const ProjectilePayload& payload) {
  // emplace would silently keep the old record under a taken id, so a duplicate has to stop here,
  // before anything is noted.
  if (projectiles_.contains(id)) util::invariant_failed(fmt::format("duplicate Bullet identity {}", id));
  note(id);
  Projectile record;
  record.id = id;
  record.native_unique_id = native_unique_id;
  record.source_id = source_id;
  record.target = target;
  record.payload = payload;
  // A zero-length timer is the default; spawn_at replaces it with one that lasts arm_frames.
  record.arm_timer = timer::CdTimer::started(arm_start_frame, 0);
  projectiles_.emplace(id, std::move(record));
  return id;
}

std::uint64_t ProjectileStore::spawn_at(std::uint64_t id, std::int32_t frame, const ProjectileSpawn& spawn,
                                        const ProjectileCoord& position) {
  construct(id, spawn.native_unique_id, frame, spawn.source_id, spawn.target, spawn.payload);
  // construct noted the id before inserting, so this second note passes the log a store size that
  // counts the new record.
  note(id);
  const auto found = projectiles_.find(id);
  if (found == projectiles_.end()) util::invariant_failed("constructed Bullet");
  Projectile& p = found->second;
  p.position = position;
  p.launch_origin = spawn.launch_origin;
  p.launch_target = spawn.launch_target;
  // Taken from the launch origin, not from position, which the caller may choose differently.
  p.previous_cell = CellPair::of(spawn.launch_origin);
  p.last_target_position = spawn.launch_target;
  p.speed_leptons_per_frame = spawn.speed_leptons_per_frame;
  p.velocity = spawn.velocity;
  p.trajectory = spawn.trajectory;
  p.guidance = spawn.guidance;
  p.visual = spawn.visual;
  p.arm_timer = timer::CdTimer::started(frame, spawn.arm_frames);
  p.fuse_frames_remaining = spawn.fuse_frames_remaining;
  p.ranged_fuse = spawn.ranged_fuse;
  // The proximity reference and the first distance both use the launch target, so later fuse
  // checks start from a matching pair.
  p.proximity_reference = spawn.launch_target;
  // The full distance, not its half.
  p.last_distance_half = proximity_initial_distance(position, spawn.launch_target);
  p.tracks_target = spawn.tracks_target;
  p.target_expiry = spawn.target_expiry;
  p.collision = spawn.collision;
  return id;
}

void ProjectileStore::init_scalable(std::uint64_t id, const rules::projectile_type::ProjectileType* type) {
  const Projectile* p = get(id);
  if (p == nullptr || !p->payload.projectile_type || type == nullptr || !type->scalable) return;
  // Keeps the member count within a signed 32-bit value, even after the push below.
  if (scalable_members_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    util::invariant_failed("native scalable vector count");
  }
  // Nothing looks for an earlier entry, so a second call for the same id lists it twice and raises
  // the count again.
  scalable_members_.push_back(id);
  const auto n = static_cast<std::int64_t>(scalable_members_.size());
  // The count spans the members of all types, not just this one. Up to seven members add nothing;
  // the eighth adds (8 - 5) / 3 = 1, so a spawn_delay of 3 becomes 4, and the eleventh makes it 5.
  const std::int64_t delay = std::int64_t{type->spawn_delay} + std::max<std::int64_t>(n - 5, 0) / 3;
  const auto stored = static_cast<std::int32_t>(static_cast<std::uint32_t>(delay));
  // A zero is not stored: a spawn_delay of -1 with eight members gives 0 and erases the entry.
  // trailer then falls back to the type's own delay, and validate_scalable_runtime can treat a
  // stored zero as an error.
  if (stored != 0) {
    scaled_spawn_delays_[*p->payload.projectile_type] = stored;
  } else {
    scaled_spawn_delays_.erase(*p->payload.projectile_type);
  }
}

std::optional<ProjectileVisitHead> ProjectileStore::begin_ai_visit(std::uint64_t id) {
  note(id);
  const auto found = projectiles_.find(id);
  if (found == projectiles_.end()) return std::nullopt;
  Projectile& p = found->second;
  // While the awaited animation is set, the projectile neither moves its visual frame nor
  // advances. Once the animation is cleared, one visit answers VisitReleased and drops the flag,
  // and the next visit advances normally.
  if (p.awaiting_anim) {
    if (p.awaited_anim) return VisitWaiting{id};
    p.awaiting_anim = false;
    return VisitReleased{id};
  }
  step_visual_frame(p.visual);
  return VisitAdvance{p.position, id};
}

std::optional<TrailerAnswer> ProjectileStore::trailer(const ProjectileVisitHead& head,
                                                      const rules::projectile_type::ProjectileType* type,
                                                      std::int32_t frame) const {
  const auto* advance = std::get_if<VisitAdvance>(&head);
  // Only an advancing head carries a position, so waiting and just released projectiles leave no
  // trailer.
  if (advance == nullptr || type == nullptr || !type->trailer) return std::nullopt;
  std::int32_t delay = type->spawn_delay;
  // The scaled delay for the type wins over the type's own value when there is one.
  if (const Projectile* p = get(advance->id); p != nullptr && p->payload.projectile_type) {
    if (const auto found = scaled_spawn_delays_.find(*p->payload.projectile_type);
        found != scaled_spawn_delays_.end()) {
      delay = found->second;
    }
  }
  // Both cases are undefined for the remainder below: division by zero, and the lowest 32-bit
  // integer divided by -1, which overflows.
  if (delay == 0 || (frame == std::numeric_limits<std::int32_t>::min() && delay == -1)) {
    util::log::warn(kLogTarget, "Bullet Trailer [{}] not spawned: SpawnDelay={} cannot divide", *type->trailer, delay);
    return std::nullopt;
  }
  // With a delay of 4, frame 12 leaves a trailer and frame 13 does not. A negative delay works
  // alike, since only a zero remainder counts.
  if (frame % delay != 0) return std::nullopt;
  return TrailerAnswer{*type->trailer, advance->position};
}

void ProjectileStore::await_anim(std::uint64_t id, std::optional<std::uint64_t> anim) {
  note(id);
  // Leaves awaiting_anim alone. With that flag set, an empty anim makes the next begin_ai_visit
  // release the projectile.
  if (Projectile* p = get_mut_unnoted(id)) p->awaited_anim = anim;
}

void ProjectileStore::follow_awaited_anim(std::uint64_t id, const ProjectileCoord& coord,
                                          const ProjectileTarget& target) {
  note(id);
  Projectile* p = get_mut_unnoted(id);
  // Only a projectile still held by its animation follows it; after release its own flight owns
  // the position.
  if (p == nullptr || !p->awaiting_anim || !p->awaited_anim) return;
  p->position = coord;
  p->target = target;
}

void ProjectileStore::fire_inviso(std::uint64_t id, const ProjectileCoord& coord, bool on_bridge) {
  note(id);
  Projectile* p = get_mut_unnoted(id);
  if (p == nullptr) return;
  p->position = coord;
  p->speed_leptons_per_frame = 0;
  // A guided projectile keeps a velocity of 1 along x instead of a zero vector, while its speed
  // and max_speed are both 0.
  p->velocity = ProjectileVelocity::from_ints(p->guidance ? 1 : 0, 0, 0);
  if (p->guidance) p->guidance->max_speed = 0;
  // The reference is the new position itself, so the distance is measured from a point to itself.
  p->proximity_reference = coord;
  p->last_distance_half = proximity_initial_distance(coord, coord);
  p->on_bridge = on_bridge;
}

PointerExpiry ProjectileStore::pointer_expired(std::uint64_t id, std::uint64_t expired,
                                               const ProjectileTarget& replacement, bool remove_scalable) {
  Projectile* p = get_mut_unnoted(id);
  // An unknown id returns before the scalable step, so the list is not touched even when
  // remove_scalable is set.
  if (p == nullptr) return {};
  note(id);
  bool changed = false;
  if (p->source_id == expired) {
    p->source_id = 0;
    // A source of 0 means no source, so an expired id of 0 matches it without counting as a
    // change.
    changed = expired != 0;
  }
  if (object_target_id(p->target) == expired) {
    p->target = replacement;
    changed = true;
  }
  if (p->awaited_anim == expired) {
    p->awaited_anim.reset();
    changed = true;
  }
  PointerExpiry answer{changed ? ExpiryOutcome::Changed : ExpiryOutcome::Unchanged, false};
  if (remove_scalable) {
    // Drops one entry of the expired object, not of the visited projectile. From [7, 9, 7] with 7
    // expired, [9, 7] remains and still_listed is true. The trailer delays are not recomputed.
    const auto first = std::find(scalable_members_.begin(), scalable_members_.end(), expired);
    if (first != scalable_members_.end()) scalable_members_.erase(first);
    answer.still_listed =
        std::find(scalable_members_.begin(), scalable_members_.end(), expired) != scalable_members_.end();
  }
  return answer;
}

void ProjectileStore::lose_targets(std::uint64_t expired, const ProjectileTarget& replacement) {
  for (auto& [id, p] : projectiles_) {
    if (object_target_id(p.target) != expired) continue;
    p.target = replacement;
    // Only projectiles that really lost their target are noted, unlike in the operations that take
    // one id.
    note(id);
  }
}

void ProjectileStore::neuter(std::uint64_t id) {
  note(id);
  // The projectile stays stored and keeps its base damage; only the multiplier drops to 0.
  if (Projectile* p = get_mut_unnoted(id)) p->payload.damage_multiplier = 0;
}

void ProjectileStore::set_onyx_nuke_sw(std::uint64_t id, std::optional<InternedId> superweapon) {
  note(id);
  if (Projectile* p = get_mut_unnoted(id)) p->onyx_nuke_sw = superweapon;
}

ProjectileDetonation ProjectileStore::current_detonation(const ProjectileDetonation& detonation) const {
  const Projectile* p = get(detonation.id);
  if (p == nullptr) return detonation;
  ProjectileDetonation current = detonation;
  // Reading the live payload lets a later change count, such as a neuter made after the detonation
  // was recorded.
  current.payload = p->payload;
  current.target = p->target;
  current.id = p->id;
  current.source_id = p->source_id;
  return current;
}

std::optional<std::string> ProjectileStore::validate_scalable_runtime(const intern::StringInterner& interner) const {
  for (const std::uint64_t id : scalable_members_) {
    const Projectile* p = get(id);
    if (p == nullptr || !p->payload.projectile_type) return "scalable member must reference a stored typed Bullet";
    if (!interner.issued(*p->payload.projectile_type)) return "scalable member type must resolve in the interner";
  }
  for (const auto& [type, delay] : scaled_spawn_delays_) {
    if (!interner.issued(type)) return "scaled delay type must resolve in the interner";
    // init_scalable erases an entry instead of storing 0, so a zero can only come from outside it.
    if (delay == 0) return "zero scaled delay must use the constructor default";
  }
  return std::nullopt;
}

void ProjectileStore::restart_arm_timers_after_load(std::int32_t frame) {
  // Gives each projectile the zero-length timer that construct uses, not the arm_frames of its
  // spawn.
  for (auto& [id, p] : projectiles_) p.arm_timer = timer::CdTimer::started(frame, 0);
}

const Projectile* ProjectileStore::get(std::uint64_t id) const {
  const auto found = projectiles_.find(id);
  return found == projectiles_.end() ? nullptr : &found->second;
}

Projectile* ProjectileStore::get_mut(std::uint64_t id) {
  note(id);
  return get_mut_unnoted(id);
}

// For callers that do their own noting. The pointer stays valid while other projectiles come and
// go, as a map does not move its elements, and ends with the removal of this one.
Projectile* ProjectileStore::get_mut_unnoted(std::uint64_t id) {
  const auto found = projectiles_.find(id);
  return found == projectiles_.end() ? nullptr : &found->second;
}

std::uint64_t ProjectileStore::insert(Projectile record) {
  // The id is copied first because the record is moved away below.
  const std::uint64_t id = record.id;
  if (projectiles_.contains(id)) util::invariant_failed(fmt::format("duplicate Bullet identity {}", id));
  note(id);
  projectiles_.emplace(id, std::move(record));
  return id;
}

// The scalable list keeps its entry, and validate_scalable_runtime reports a member without a
// record, so the listing must be dropped through pointer_expired as well.
bool ProjectileStore::remove(std::uint64_t id) { return projectiles_.erase(id) != 0; }

void ProjectileStore::hash_state(util::state_hasher::StateHasher& hasher,
                                 const intern::StringInterner& interner) const {
  // An empty store folds the count 0 alone.
  if (!scalable_members_.empty() || !scaled_spawn_delays_.empty()) {
    util::state_hasher::write_tag(hasher, "bullet-scalable-runtime-v1");
    // The members are plain words: their count, then their bytes in one
    // write.
    hasher.write_u64(scalable_members_.size());
    hasher.write(std::span(reinterpret_cast<const std::uint8_t*>(scalable_members_.data()),
                           scalable_members_.size() * sizeof(std::uint64_t)));
    hasher.write_u64(scaled_spawn_delays_.size());
    // The map orders types by id, so the same contents are folded in the same order whatever the
    // order of insertion.
    for (const auto& [type, delay] : scaled_spawn_delays_) {
      hasher.write_u32(type.value);
      hasher.write_i32(delay);
    }
  }
  hasher.write_u64(projectiles_.size());
  for (const auto& [key, p] : projectiles_) {
    hasher.write_u64(key);
    // The record folds the superweapon's name rather than its id. An unset id and one the interner
    // never issued fold alike.
    const std::string_view sw =
        p.onyx_nuke_sw && interner.issued(*p.onyx_nuke_sw) ? interner.name(*p.onyx_nuke_sw) : std::string_view{};
    p.fold(hasher, sw);
  }
}

}  // namespace sim::projectile
