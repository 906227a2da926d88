/*
 * Launches voxel animation pieces and advances each by one visit at a time. A launch takes the
 * ids, builds the piece, stores it and reveals it; a visit then looks it up by id and either moves
 * it one bounce step or, once its duration has run down, plays out its expiry and removes it.
 * Expiry can launch further pieces through the same launch path and place ore. Launches, fragment
 * counts and the debris host draw from the world's scenario generator, so the order of these steps
 * decides later random results. World effects go through the services object, and a visit returns
 * whether it dealt damage.
 */
#include "sim/strikes/voxel_anim_visit.h"

#include <limits>
#include <utility>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/strikes/trigger_camera.h"
#include "sim/world/simulation.h"
#include "util/log.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::voxel_anim_visit {

using rules::voxel_anim_type::VoxelAnimType;
using sim_combat_commit::BounceContact;
using sim_combat_commit::BounceMode;

namespace {

// Only the height changes, and the sum wraps on overflow.
Coord raised(const Coord& at, std::int32_t rise) { return {at[0], at[1], util::wrapping::add(at[2], rise)}; }

// The eight cells around a meteor's cell, clockwise from north.
constexpr std::array<Cell, 8> kMeteorOreRing = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// A coordinate's cell: divided by 256, rounded toward zero.
Cell cell_of(const Coord& at) { return {at[0] / 256, at[1] / 256}; }

bool cell_on_map(const Simulation& world, Cell cell) {
  const auto* terrain = world.resolved_terrain_grid();
  // The range tests must come before the casts: a cell x of 65536 would otherwise narrow to 0 and
  // pass as a cell on the map.
  if (terrain == nullptr || cell.x < 0 || cell.y < 0 || cell.x > std::numeric_limits<std::uint16_t>::max() ||
      cell.y > std::numeric_limits<std::uint16_t>::max()) {
    return false;
  }
  return terrain->canonical_cell_index(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y))
      .has_value();
}

// The damage a bouncing piece deals where it touches the ground.
bool bounce_contact(Simulation& world, const VoxelAnimObject& object, const VoxelAnimType& type,
                    const rules::ruleset::RuleSet& rules, const frame_effects::FrameEffects& effects,
                    VoxelAnimServices& services) {
  // The caller has already stored the new bounce state, so this is the point reached in the
  // current step, not the older location field.
  const Coord at = object.bounce.position_leptons();
  BounceContact contact;
  contact.x = at[0];
  contact.y = at[1];
  contact.radius = type.damage_radius;
  if (rules.onyx_plays) {
    const std::int32_t damage = world.voxel_type_damage.damage_of(object.type_id, type.damage);
    // In this mode the damage is settled here, overrides included. Zero damage, a negative radius
    // or no warhead ends the contact before anything is interned or applied.
    if (damage == 0 || type.damage_radius < 0 || !type.warhead) return false;
    contact.mode = BounceMode::OnyxVoxelAnim;
    contact.damage_or_type = damage;
    contact.warhead = world.interner.intern(*type.warhead);
  } else {
    contact.mode = BounceMode::VoxelAnimType;
    // In this mode the type index travels in place of a damage number, the override map is not
    // consulted here, and a missing warhead does not stop the contact.
    contact.damage_or_type = static_cast<std::int32_t>(object.type_id);
    if (type.warhead) contact.warhead = world.interner.intern(*type.warhead);
  }
  return services.apply_bounce_contact_damage(world, contact, rules, effects);
}

// Flight while more than one frame is left. The location is the one of the
// frame before until finish_flight: the water test of a bounce, its
// animation and its sound use it; the contact damage takes the new
// position.
util::Result<bool> fly(Simulation& world, VoxelAnimObject& object, const VoxelAnimType& type,
                       const rules::ruleset::RuleSet& rules, const frame_effects::FrameEffects& effects,
                       VoxelAnimServices& services) {
  const std::uint64_t id = object.stable_id;
  // A piece that starts with duration 3 flies on two visits, going to 2 and then 1, and expires on
  // the third unless a landing cuts the flight short.
  object.duration -= 1;
  // The step works on a copy, so a failed update leaves the stored bounce state as it was.
  bounce::BounceState next = object.bounce;
  const auto terrain = bounce_terrain::ResolvedBounceTerrain::for_world(world, services.bounce_surfaces());
  auto status = next.update(terrain);
  // The compensation runs only after a good update, and its error replaces the status so that both
  // failures share the removal below.
  if (status && type.is_meteor) {
    if (auto compensated = next.compensate_meteor_gravity(); !compensated) {
      status = std::unexpected(compensated.error());
    }
  }
  if (!status) {
    util::log::warn(kLogTarget, "voxel debris {} left the supported bounce domain: {}", id, status.error().message());
    // Leaving the bounce domain ends this piece but is not an error of the visit: it is logged and
    // removed without any expiry effects. The object is not used after this call.
    TILMARK_TRY_VOID(services.uninit_voxel_anim(world, id));
    return false;
  }
  // Must come before the switch, because the contact damage reads the position from the object's
  // bounce state.
  object.bounce = next;
  bool damaged = false;
  switch (*status) {
    case bounce::BounceStatus::Flying:
      break;
    case bounce::BounceStatus::AtRest:
      // Zero does not remove the piece now; it makes the next visit take the expiry path.
      object.duration = 0;
      break;
    case bounce::BounceStatus::Bounced:
      // A bounce on water skips the bounce animation, sound and contact damage and leaves the
      // splash to the expiry on the next visit.
      if (services.is_water(world, object.location)) {
        object.duration = 0;
        break;
      }
      if (type.bounce_anim) services.spawn_anim(world, *type.bounce_anim, object.location, kBounceAnimFlags, 0);
      if (type.bounce_sound) services.play_sound(world, *type.bounce_sound, object.location);
      damaged = bounce_contact(world, object, type, rules, effects, services);
      break;
  }
  object.finish_flight();
  return damaged;
}

// voxel_anim_expire_anim: the expire animation at the impact point and,
// with a warhead the rules know, its area damage and combat light.
bool expire_anim(Simulation& world, const VoxelAnimObject& object, const VoxelAnimType& type, const Coord& impact,
                 const rules::ruleset::RuleSet& rules, const frame_effects::FrameEffects& effects,
                 VoxelAnimServices& services) {
  // The animation gates the rest: a type without one deals no area damage and shows no light here,
  // even if it has a warhead.
  if (!type.expire_anim) return false;
  services.spawn_anim(world, *type.expire_anim, impact, kExpireAnimFlags, kExpireAnimHeightAdjust);
  if (!type.warhead || rules.warhead(*type.warhead) == nullptr) return false;
  const intern::InternedId warhead = world.interner.intern(*type.warhead);
  // Uses the match's override if there is one. The same number feeds the damage and the light, and
  // the light is queued whatever the damage call returns.
  const std::int32_t damage = world.voxel_type_damage.damage_of(object.type_id, type.damage);
  const bool damaged = services.apply_area_damage(world, rules, impact, damage, warhead, effects);
  services.queue_combat_light(world, warhead, damage, impact);
  return damaged;
}

// A landed meteor's fragments: two draws in [0, SpawnCount] give their
// number. A fragment type the rules do not know throws nothing.
void meteor_children(Simulation& world, const VoxelAnimObject& object, const VoxelAnimType& type, const Coord& impact,
                     const rules::ruleset::RuleSet& rules, VoxelAnimServices& services) {
  // These tests and the type lookup come before the draws, so a piece that cannot have fragments
  // uses no random numbers.
  if (!type.is_meteor || !type.spawns || type.spawn_count < 1) return;
  const auto child = rules.voxel_anim_type_id_by_name(*type.spawns);
  if (!child) return;
  // The sum runs from 0 to twice the spawn count, with middle values the likeliest. With a spawn
  // count of 3, draws of 1 and 3 give four fragments.
  const std::int32_t first = world.scenario_rng.next_range_i32_inclusive(0, type.spawn_count);
  const std::int32_t second = world.scenario_rng.next_range_i32_inclusive(0, type.spawn_count);
  const std::int32_t count = first + second;
  const std::optional<intern::InternedId> owner = object.owner_house;
  for (std::int32_t n = 0; n < count; ++n) {
    // Each launch inserts into the store while the caller still holds a reference to the parent
    // inside it. That holds because inserting into a std::map leaves references to other entries
    // valid; a container that moves its elements would break it.
    if (auto admitted = emit_debris_voxel(world, rules, *child, owner, impact, services); !admitted) {
      util::log::warn(kLogTarget, "meteor child {} left the launch domain: {}", *type.spawns,
                      admitted.error().message());
      // The first failure gives up the remaining fragments. Those already launched stay, and the
      // parent's expiry goes on.
      return;
    }
  }
}

util::Result<void> land_ore(Simulation& world, const VoxelAnimType& type, const Coord& impact,
                            VoxelAnimServices& services) {
  const Cell centre = cell_of(impact);
  if (type.is_meteor) {
    services.dig_meteor_craters(world, impact);
    // Craters are dug for any meteor that gets here, but only a tiberium type goes on to place
    // ore.
    if (!type.is_tiberium) return {};
    std::array<Cell, 8> ring{};
    for (std::size_t i = 0; i < ring.size(); ++i) {
      // The centre cell itself gets no ore. An impact at x 2600, y 1300 lies in cell (10, 5), so
      // the ring starts at (10, 4) and goes on to (11, 4). These cells are not tested against the
      // map here; each must be admitted during placement.
      ring[i] = {util::wrapping::add(centre.x, kMeteorOreRing[i].x),
                 util::wrapping::add(centre.y, kMeteorOreRing[i].y)};
    }
    return voxel_anim_place_tiberium(world, ring, services);
  }
  // A piece that is not a meteor places ore in its own cell only, and only if that cell is on the
  // map.
  if (!type.is_tiberium || !cell_on_map(world, centre)) return {};
  const std::array<Cell, 1> own{centre};
  return voxel_anim_place_tiberium(world, own, services);
}

// Expiry at one frame or less left; the piece is removed in every case.
util::Result<bool> expire(Simulation& world, VoxelAnimObject& object, const VoxelAnimType& type,
                          const rules::ruleset::RuleSet& rules, const frame_effects::FrameEffects& effects,
                          VoxelAnimServices& services) {
  const std::uint64_t id = object.stable_id;
  // Two positions are in use: impact, from the bounce state, places the expire animation, damage,
  // fragments and ore, while location decides water and deck height and places the splashes and
  // the sound.
  const Coord impact = object.bounce.position_leptons();
  const Coord location = object.location;
  const bool water = services.is_water(world, location);
  const std::int32_t deck = services.bounce_landing_deck_z(world, location);
  // The comparison is strict, so a piece exactly at deck height does not count as below it.
  const bool below_deck = location[2] < deck;
  const auto& splashes = rules.combat_damage.splash_list;
  bool damaged = false;
  // Only a piece both over water and below the deck splashes, which replaces the expire animation,
  // damage, fragments and ore. Over water at or above deck height it expires as it would over
  // land.
  if (water && below_deck) {
    if (type.is_meteor) {
      // A meteor takes the last entry of the splash list and other pieces the first, so the list
      // must be checked for being empty before either is read.
      if (!splashes.empty()) {
        services.spawn_anim(world, splashes.back(), raised(location, kMeteorSplashRise), kSplashAnimFlags, 0);
      }
    } else {
      if (const auto wake = services.general_water_anim()) {
        services.spawn_anim(world, *wake, location, kSplashAnimFlags, 0);
      }
      if (!splashes.empty()) {
        services.spawn_anim(world, splashes.front(), raised(location, kDebrisSplashRise), kSplashAnimFlags, 0);
      }
    }
  } else {
    damaged = expire_anim(world, object, type, impact, rules, effects, services);
    // Played whether or not the type has an expire animation.
    if (type.expire_sound) services.play_sound(world, *type.expire_sound, location);
    meteor_children(world, object, type, impact, rules, services);
    // Since the water case was handled above, ore is placed only by a piece that is below the deck
    // and not over water.
    if (below_deck) {
      if (auto placed = land_ore(world, type, impact, services); !placed) {
        // Failed ore placement is only logged, so the removal below still happens.
        util::log::warn(kLogTarget, "voxel debris {} expired without placing its ore: {}", id,
                        placed.error().message());
      }
    }
  }
  // Comes last because the steps above still read the object; only the copied id is needed here.
  TILMARK_TRY_VOID(services.uninit_voxel_anim(world, id));
  return damaged;
}

}  // namespace

util::Result<void> emit_debris_voxel(Simulation& world, const rules::ruleset::RuleSet& rules, VoxelAnimTypeId type,
                                     std::optional<intern::InternedId> owner, const Coord& location,
                                     VoxelAnimServices& services) {
  const VoxelAnimType* record = rules.find_voxel_anim_type(type);
  // An unknown type is refused before any id is requested, so it leaves the id sequences alone.
  if (record == nullptr) return util::fail("voxel animation type {} is not in the rules", type);
  const std::uint64_t id = services.next_voxel_anim_id(world);
  if (!world.native_unique_ids) {
    util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
  }
  // Taken before the launch, which can still fail; this function does not hand the id back in that
  // case.
  const std::int32_t native = world.native_unique_ids->take_next();
  auto piece = voxel_anim::spawn_debris_piece(id, native, type, *record, owner, location, world.scenario_rng);
  if (!piece) return std::unexpected(util::Error(piece.error()));
  // The piece must be in the store before it is revealed, since the reveal is given only its id.
  world.substrate.voxel_anims.insert(std::move(*piece));
  services.reveal_voxel_anim(world, id);
  return {};
}

util::Result<bool> visit_voxel_anim(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                                    const frame_effects::FrameEffects& effects, VoxelAnimServices& services) {
  VoxelAnimObject* object = world.substrate.voxel_anims.get_mut(id);
  // A missing or dead piece is not an error, so a caller may visit an id whose piece has gone
  // since it was listed.
  if (object == nullptr || !object->lifecycle.object_alive) return false;
  // A marked piece is removed without flying or playing its expiry effects.
  if (object->marked_for_deletion) {
    TILMARK_TRY_VOID(services.uninit_voxel_anim(world, id));
    return false;
  }
  // A restored piece may name a type these rules lack.
  const VoxelAnimType* type = rules.find_voxel_anim_type(object->type_id);
  if (type == nullptr) {
    return util::fail("voxel anim {} names voxel animation type {}, which the rules lack", id, object->type_id);
  }
  if (object->duration > 1) return fly(world, *object, *type, rules, effects, services);
  return expire(world, *object, *type, rules, effects, services);
}

util::Result<void> voxel_anim_place_tiberium(Simulation& world, std::span<const Cell> cells,
                                             VoxelAnimServices& services) {
  // Without a terrain grid nothing is placed and nothing is published.
  if (world.resolved_terrain_grid() == nullptr) return {};
  std::vector<Cell> placed;
  for (const Cell cell : cells) {
    // A refused cell is skipped and does not stop the others.
    if (!services.admit_new_tiberium_target(world, cell)) continue;
    TILMARK_TRY(auto ore, services.tiberium_type_for_overlay(world, kOreOverlay));
    if (!ore) continue;
    TILMARK_TRY(auto done, services.place_new_tiberium(world, cell, *ore));
    // Only cells where ore was really placed are collected, and they are published together once
    // the loop is done.
    if (done) placed.push_back(cell);
  }
  services.publish_tiberium_cells(world, placed);
  return {};
}

void trigger_play_voxel_anim_at_waypoint(Simulation& world, const rules::ruleset::RuleSet& rules,
                                         std::int32_t type_index, std::int32_t waypoint,
                                         const ion_blast::WaypointGroundHost& waypoints, VoxelAnimServices& services) {
  // The sign test comes first, because a negative index cast to an unsigned size would become a
  // huge number. An index out of range or a waypoint without a coordinate does nothing.
  if (type_index < 0 || static_cast<std::size_t>(type_index) >= rules.voxel_anim_type_count()) return;
  const auto at = trigger_camera::trigger_waypoint_coord(waypoints, world.resolved_terrain_grid(), waypoint);
  if (!at) return;
  if (auto admitted =
          emit_debris_voxel(world, rules, static_cast<VoxelAnimTypeId>(type_index), std::nullopt, *at, services);
      !admitted) {
    // A failed launch is logged and goes no further, so the trigger's caller does not learn of it.
    util::log::warn(kLogTarget, "trigger voxel anim {} left the supported launch domain: {}", type_index,
                    admitted.error().message());
  }
}

// This is also the generator that launches draw from, so the debris counts and the launch draws of
// the pieces interleave in one sequence.
rng::SimRng& WorldDebrisHost::generator() { return world_.scenario_rng; }

std::expected<void, util::Error> WorldDebrisHost::emit_debris_voxel(VoxelAnimTypeId type, std::int32_t count,
                                                                    const Coord& location) {
  // Each piece is launched separately with its own ids and draws. The first failure ends the
  // batch, and the pieces before it stay in the world.
  for (std::int32_t n = 0; n < count; ++n) {
    TILMARK_TRY_VOID(voxel_anim_visit::emit_debris_voxel(world_, rules_, type, owner_, location, services_));
  }
  return {};
}

std::expected<void, util::Error> WorldDebrisHost::construct_anim(std::uint8_t list, std::int32_t index,
                                                                 const Coord& location) {
  return sprites_.construct_anim(world_, list, index, location);
}

std::int32_t WorldDebrisHost::metallic_debris_count() const {
  const std::size_t count = rules_.general_type_lists.metallic_debris.size();
  // The size is capped before the cast so that a very long list cannot turn into a negative count.
  return count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(count);
}

}  // namespace sim::world::voxel_anim_visit
