/*
 * Gives each disk laser its turn, in id order. A shot acts on every second turn: it checks range
 * again, then draws two beam segments that run from its start position in opposite directions
 * round the ring. After eight such steps the arms meet, and strike fires the final beam and
 * applies the damage. The services get the whole world and may change the shot map, so code that
 * runs after them finds the shot again by id. WorldDiskTargets answers the coordinate and
 * foundation questions asked when a shot is armed.
 */
#include "sim/strikes/disk_laser_step.h"

#include <algorithm>
#include <optional>
#include <string>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/foundation.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/frame_events.h"
#include "sim/roles/houses.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/roles/superweapons.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/disk_laser.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/log.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::disk_laser_step {

// Offsets in x and y from the fire coordinate, indexed by ring position. The order matters,
// because advance_shot joins each position to its neighbour, with 15 next to 0. Position 0 lies
// 240 toward negative y, position 4 lies 240 toward positive x.
const std::array<std::array<std::int32_t, 2>, 16> kRingOffsets{{
    {0, -240},
    {89, -222},
    {169, -169},
    {220, -93},
    {240, 0},
    {222, 89},
    {169, 169},
    {93, 220},
    {0, 240},
    {-89, 222},
    {-169, 169},
    {-220, 93},
    {-240, 0},
    {-222, -89},
    {-137, -196},
    {-54, -233},
}};

namespace {

using combat::attack_target::EntityTarget;
using disk_laser::DiskLaser;
using entity_store::EntityCategory;
using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using strike_services::Coord;
using strike_services::LaserBeam;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::disk_laser";

std::pair<std::int32_t, std::int32_t> foundation_of(const Simulation& world, const FrameInputs& inputs,
                                                    const GameEntity& e) {
  // An unresolved type counts as 1 by 1, for which the centring shift in source_point comes to
  // zero.
  const auto* type = world_reads::object_type_of(world, inputs.rules, e);
  if (type == nullptr) return {1, 1};
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  return {width, height};
}

// The object's position, a building's at the centre of its foundation, at
// its height.
Coord source_point(const Simulation& world, const FrameInputs& inputs, const GameEntity& e) {
  auto xy = movement::ground_pose::position_world_xy(e.position);
  // The same shift as in fire_disk_laser, so the range is measured from the point the shot was
  // aimed from: width 3 adds 256 to x.
  if (e.category == EntityCategory::Structure) {
    const auto [width, height] = foundation_of(world, inputs, e);
    xy.x += width * 128 - 128;
    xy.y += height * 128 - 128;
  }
  const std::int32_t z = movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(e),
                                                                       world.resolved_terrain_grid());
  return {xy.x, xy.y, z};
}

bool high_flying(const Simulation& world, const FrameInputs& inputs, const GameEntity& e) {
  // Held in this scope because the call below takes a pointer to it; without terrain that pointer
  // is null.
  std::optional<NativeCellQuery> query;
  if (const auto* terrain = world.resolved_terrain_grid()) query = NativeCellQuery::canonical(*terrain);
  return locomotion::air_movement::is_high_flying(e, query ? &*query : nullptr, &inputs.rules, world.interner);
}

// The approximate distance from the source to the target; the height is
// left out for a source flying high, and a building target's half
// foundation is taken off.
std::int32_t shot_distance(const Simulation& world, const FrameInputs& inputs, const GameEntity& source,
                           const Coord& from, const Coord& to, const combat::attack_target::TargetKind& target) {
  const std::int32_t dz = high_flying(world, inputs, source) ? 0 : util::wrapping::sub(to[2], from[2]);
  std::int32_t distance = util::native_x87::sqrt_approx_length(
      std::array<std::int32_t, 3>{util::wrapping::sub(to[0], from[0]), util::wrapping::sub(to[1], from[1]), dz});
  if (const auto* object = std::get_if<EntityTarget>(&target)) {
    const GameEntity* hit = world.substrate.store.get(object->id);
    if (hit != nullptr && hit->category == EntityCategory::Structure) {
      const auto [width, height] = foundation_of(world, inputs, *hit);
      // Takes off half the mean of the two sides: a 4 by 2 building gives 6 * 64 = 384 leptons, so
      // 1000 becomes 616, and 300 stops at 0 instead of going negative.
      distance = std::max(0, distance - (width + height) * 64);
    }
  }
  return distance;
}

// The index must be 0 to 15, as nothing is checked here; callers mask with 15. The ring is flat,
// at the fire coordinate's height.
Coord ring_point(const Coord& fire, std::int32_t index) {
  const auto& offset = kRingOffsets[static_cast<std::size_t>(index)];
  return {util::wrapping::add(fire[0], offset[0]), util::wrapping::add(fire[1], offset[1]), fire[2]};
}

// Splits leptons into a cell and an offset within it: 1000 gives cell 3 and offset 232. The shift
// and mask agree below zero too, so -1 gives cell -1 and offset 255.
frame_effects::SimSoundEvent sound_at(rules::sound_ini::SoundReference sound, const Coord& at) {
  frame_effects::SimSoundEvent event;
  event.sound = std::move(sound);
  event.cell_x = static_cast<std::int16_t>(at[0] >> 8);
  event.cell_y = static_cast<std::int16_t>(at[1] >> 8);
  event.offset_x = at[0] & 255;
  event.offset_y = at[1] & 255;
  event.height = at[2];
  return event;
}

// The id is queued even when its entry is already gone; an entry that exists stays in the map,
// marked -1.
void retire(Simulation& world, const roles::FrameRoles& services, std::uint64_t id) {
  if (auto at = world.disk_lasers.shots.find(id); at != world.disk_lasers.shots.end()) at->second.countdown = -1;
  services.lifecycle->queue_deletion(world, disk_laser::kDeferredDiskLaser, id);
}

// The final beam and the strike of a shot whose arms have met; true when a
// bridge changed.
bool strike(Simulation& world, FrameInputs& inputs, const roles::FrameRoles& services, std::uint64_t id,
            const DiskLaser& shot, const rules::weapon_type::WeaponType& weapon, const LaserBeam& colours,
            const Coord& ring_a, const Coord& target_point) {
  // The beam ends at this effect coordinate, while damage, sound and animation use target_point,
  // the coordinate the range was measured to.
  const auto effect = services.weapons->effect_target_coordinate(world, inputs, *shot.target);
  if (!effect) util::invariant_failed("effect target of an armed Disk");
  LaserBeam beam = colours;
  beam.from = ring_a;
  beam.to = *effect;
  beam.duration = weapon.laser_duration;
  beam.factor = util::native_x87::NativeF64Bits::from_bits(kStrikeFactorBits);
  services.animations->construct_laser(world, inputs, beam);

  // A weapon that reaches its strike must name a warhead the rules hold; having none at all is an
  // invariant failure too.
  const auto handle = weapon.warhead ? inputs.rules.warhead_handle(*weapon.warhead) : std::nullopt;
  if (!handle || handle->index >= inputs.rules.warheads.size()) util::invariant_failed("Disk damage warhead");
  const intern::InternedId warhead = world.interner.intern(inputs.rules.warheads[handle->index].name);
  const bool bridge = services.weapons->apply_area_damage(world, inputs, target_point, shot.damage, warhead,
                                                          std::optional(*shot.source));
  // Looked up again because the area damage has just run and may have removed the source.
  if (world.substrate.store.contains(*shot.source)) {
    if (auto report = services.weapons->per_shot_report(world, inputs, *shot.source)) {
      world.sound_events.emit(sound_at(std::move(*report), target_point));
    }
  }
  if (inputs.rules.onyx_globals.general.disk_laser_anim_enabled) {
    if (auto spawned = services.animations->spawn_detonation_anim(world, inputs, warhead, shot.damage, target_point);
        !spawned) {
      // A failed animation is only logged, since the damage is already done and the strike must
      // still be recorded below.
      util::log::debug(kLogTarget, "disk laser anim did not construct: {}", spawned.error().message());
    }
  }
  services.events->append_strike(world, {shot.damage, warhead, target_point});
  // Only marks the shot. Its next turn finds the negative countdown in advance_shot and queues the
  // deletion.
  if (auto at = world.disk_lasers.shots.find(id); at != world.disk_lasers.shots.end()) at->second.countdown = -1;
  return bridge;
}

// One shot's turn; true when its strike changed a bridge.
bool advance_shot(Simulation& world, FrameInputs& inputs, const roles::FrameRoles& services, std::uint64_t id) {
  DiskLaser& stored = world.disk_lasers.shots.at(id);
  // Takes in shots retired by an earlier strike or by detaching, and queues them for deletion.
  if (stored.countdown < 0) {
    retire(world, services, id);
    return false;
  }
  // The idle turn between two steps: 1 becomes 0 and nothing is drawn. Step n thus acts on turn 2n
  // + 1, and the strike at step 8 falls on turn 17.
  if (stored.countdown > 0) {
    --stored.countdown;
    return false;
  }
  // A copy: the services may add shots while this one acts.
  const DiskLaser shot = stored;
  if (!shot.source) util::invariant_failed("armed Disk source");
  if (!shot.target) util::invariant_failed("armed Disk target");
  if (!shot.weapon) util::invariant_failed("armed Disk weapon");
  const GameEntity* source = world.substrate.store.get(*shot.source);
  // Objects must be detached from their shots before they leave the store, so an active shot
  // without its source is an invariant failure.
  if (source == nullptr) util::invariant_failed("live Disk source before Detach");
  const auto weapon_handle = world.interner.issued(*shot.weapon)
                                 ? inputs.rules.weapon_handle(world.interner.name(*shot.weapon))
                                 : std::nullopt;
  if (!weapon_handle || weapon_handle->index >= inputs.rules.weapons.size()) {
    util::invariant_failed("armed Disk weapon in the rules");
  }
  const auto& weapon = inputs.rules.weapons[weapon_handle->index];

  const Coord from = source_point(world, inputs, *source);
  const auto to = services.weapons->target_coords(world, inputs, *shot.target);
  if (!to) util::invariant_failed("live Disk target before Detach");
  // Checked on each acting turn, the strike's included, so a target that gets out of range or a
  // source that crashes ends the shot without damage. A distance equal to the range still passes.
  if (shot_distance(world, inputs, *source, from, *to, *shot.target) > weapon.range_leptons || source->crash.crashing) {
    retire(world, services, id);
    return false;
  }

  LaserBeam colours;
  if (weapon.is_house_color) {
    // The house's colour is the beam's one colour: the outer stays black.
    colours.inner = services.houses->house_colour(world, inputs, source->owner);
  } else {
    colours.inner = weapon.laser_inner_color;
    colours.outer = weapon.laser_outer_color;
  }
  colours.outer_spread = weapon.laser_outer_spread;

  // Read anew on each acting turn, so the ring follows a source that moves.
  const Coord fire = services.weapons->fire_coordinate(world, inputs, *shot.source);
  // The mask wraps both arms round the ring, below zero as well: start 2 and step 5 give 7 and,
  // from -3, 13.
  const std::int32_t a = (shot.start + shot.step) & 15;
  const std::int32_t b = (shot.start - shot.step) & 15;
  // The arms coincide at steps 0 and 8 only, and step 0 is the beginning. From start 12, step 8
  // gives 20 and 4, both position 4, opposite the start.
  if (a == b && shot.step != 0) {
    return strike(world, inputs, services, id, shot, weapon, colours, ring_point(fire, a), *to);
  }
  if (shot.step == 0) {
    if (const auto& charge = inputs.rules.general.disk_laser_charge_up) {
      world.sound_events.emit(sound_at(rules::sound_ini::SoundReference::by_name(*charge), ring_point(fire, a)));
    }
  }
  LaserBeam segment = colours;
  // Falls from 8 at step 0 to 1 at step 7, so earlier segments are given longer durations.
  segment.duration = disk_laser::kRingSteps - shot.step;
  segment.factor = util::native_x87::NativeF64Bits::from_bits(kRingFactorBits);
  segment.from = ring_point(fire, a);
  // One arm goes up and the other down: from start 12, step 0 draws 12 to 13 and 12 to 11, and
  // step 7 draws 3 to 4 and 5 to 4, closing the ring.
  segment.to = ring_point(fire, (a + 1) & 15);
  services.animations->construct_laser(world, inputs, segment);
  segment.from = ring_point(fire, b);
  segment.to = ring_point(fire, (b - 1) & 15);
  services.animations->construct_laser(world, inputs, segment);
  // Found again by id, as the services called above may have removed the entry that `stored`
  // refers to.
  if (auto at = world.disk_lasers.shots.find(id); at != world.disk_lasers.shots.end()) {
    // The ring advances every second frame.
    at->second.countdown = 1;
    ++at->second.step;
  }
  return false;
}

}  // namespace

void advance_disk_lasers(Simulation& world, FrameInputs& inputs, frame_completion::FrameCompletion& completion,
                         const roles::FrameRoles& services) {
  bool bridge = false;
  auto& shots = world.disk_lasers.shots;
  for (auto next = shots.begin(); next != shots.end();) {
    const std::uint64_t id = next->first;
    if (advance_shot(world, inputs, services, id)) bridge = true;
    // Searching by id instead of advancing the iterator holds up when the turn erased this entry.
    // A shot added during the pass with a higher id still gets its turn in it.
    next = shots.upper_bound(id);
  }
  // Only ever set, so a change already noted in the completion is kept.
  if (bridge) completion.bridge_state_changed = true;
  // Appended on every call, even when there are no shots.
  services.events->append_event(world, strike_services::kDiskLasersDoneEvent, world.session.binary_frame);
}

std::optional<std::pair<std::int32_t, std::int32_t>> WorldDiskTargets::target_coords(
    const combat::attack_target::TargetKind& target) const {
  const auto at = weapons_.target_coords(world_, inputs_, target);
  if (!at) return std::nullopt;
  // Drops the height, since arming needs only the direction in the plane.
  return std::pair((*at)[0], (*at)[1]);
}

std::pair<std::int32_t, std::int32_t> WorldDiskTargets::foundation(std::uint64_t id) const {
  const GameEntity* e = world_.substrate.store.get(id);
  // An id that is not stored counts as 1 by 1, like an unresolved type.
  return e != nullptr ? foundation_of(world_, inputs_, *e) : std::pair{1, 1};
}

}  // namespace sim::world::disk_laser_step
