// Chrono warp placement and the landing cell's occupant walk.

#include "sim/locomotion/teleport_chrono.h"

#include "map/bridge_facts.h"
#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/pathfinding/native_zone.h"
#include "util/ascii.h"

namespace sim::locomotion::teleport_chrono {
namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::locomotor::LocomotorState;
using rules::locomotor_type::MovementZone;
using teleport_movement::TeleportRuntime;

// Warp states the walk writes.
constexpr std::uint8_t kWarpBlocked = 3;
constexpr std::uint8_t kWarpLanded = 4;

// A cell is 256 leptons wide, so lepton 1000 lies in cell 3. The division truncates toward zero,
// so -1 to -255 also give cell 0, not -1.
std::int32_t cell_of(std::int32_t lepton) { return lepton / 256; }

// Looks only at the locomotor in front. A teleport runtime further down the piggyback chain is not
// found here; warp_teleport_mut is the one that searches the chain.
TeleportRuntime* active_teleport(GameEntity& object) {
  return object.locomotor ? object.locomotor->runtime_payload.get_if<TeleportRuntime>() : nullptr;
}

// Down the piggyback chain, the first teleport runtime with a chrono record.
TeleportRuntime* warp_teleport_mut(GameEntity& object) {
  // A teleport runtime without a chrono record does not end the search, so the result, when not
  // null, can have its `chrono` dereferenced without another check.
  for (LocomotorState* state = object.locomotor ? &*object.locomotor : nullptr; state != nullptr;
       state = state->piggyback.get()) {
    auto* runtime = state->runtime_payload.get_if<TeleportRuntime>();
    if (runtime != nullptr && runtime->chrono) return runtime;
  }
  return nullptr;
}

// The height is worked out from the pose and the terrain, so it is comparable with the z of a
// landing point.
DriveCoord lepton_point(const GameEntity& object, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  const auto xy = movement::ground_pose::position_world_xy(object.position);
  return {xy.x, xy.y,
          movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(object), terrain)};
}

// The mark point of a warped object: its resolved point, else where it is.
DriveCoord mark_point(GameEntity& object, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  // The resolved point wins because chrono_place writes it when it sets the marks; clearing at the
  // object's position instead could miss the cell that holds them.
  const TeleportRuntime* runtime = active_teleport(object);
  return runtime != nullptr && runtime->resolved ? *runtime->resolved : lepton_point(object, terrain);
}

// Without terrain the flags read as 0, which the callers take as a cell with no bridge.
std::uint32_t landing_flags(const ChronoWorld& world, std::int32_t cx, std::int32_t cy) {
  if (world.terrain == nullptr) return 0;
  return world.terrain->native_cell_flags(
      world.terrain->native_cell_identity(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy)));
}

// Blocked only raises a flag and lets the walk go on; the two kills go through chrono_c4_kill,
// which can suspend the walk.
enum class Verdict : std::uint8_t { Pass, Blocked, KillActor, KillOccupant };

// An infantry landing on an infantry kills it only on the very spot.
Verdict same_spot(const ChronoWorld& world, const GameEntity& occupant, const DriveCoord& point) {
  // All three coordinates must match exactly. Two infantry one lepton apart, in height too, both
  // stay.
  return lepton_point(occupant, world.terrain) == point ? Verdict::KillOccupant : Verdict::Pass;
}

// The order of the tests decides the outcome. Invulnerability comes first, so an invulnerable
// structure kills the warped object instead of blocking it, and infantry pairs are settled before
// the general kill at the end.
Verdict judge_retail(ChronoWorld& world, const ChronoOccupantWalk& walk, const GameEntity& occupant) {
  if (world.host.invulnerable(occupant.stable_id)) return Verdict::KillActor;
  if (occupant.category == EntityCategory::Infantry && walk.infantry) return same_spot(world, occupant, walk.point);
  if (occupant.category == EntityCategory::Structure) return Verdict::Blocked;
  return Verdict::KillOccupant;
}

Verdict judge_extension(ChronoWorld& world, const ChronoOccupantWalk& walk, const GameEntity& occupant) {
  // A type that does not resolve counts as crushable, so only invulnerability can protect such an
  // occupant.
  const bool protect = !world.host.chronoshift_crushable(occupant.stable_id).value_or(true) ||
                       world.host.invulnerable(occupant.stable_id);
  const bool infantry = occupant.category == EntityCategory::Infantry;
  const bool structure = occupant.category == EntityCategory::Structure;
  // With infantry crush on, this is the order of judge_retail, with the wider `protect` in the
  // place of invulnerability.
  if (world.chrono_infantry_crush) {
    if (protect) return Verdict::KillActor;
    if (infantry && walk.infantry) return same_spot(world, occupant, walk.point);
    return structure ? Verdict::Blocked : Verdict::KillOccupant;
  }
  // With infantry crush off, a landing infantry dies on whatever it meets, except unprotected
  // infantry, where the same-spot rule decides. The two lines below therefore serve only objects
  // that are not infantry, and give them the same verdicts as with crush on.
  if (walk.infantry) return !protect && infantry ? same_spot(world, occupant, walk.point) : Verdict::KillActor;
  if (!protect && structure) return Verdict::Blocked;
  return protect ? Verdict::KillActor : Verdict::KillOccupant;
}

// Turns one item of the cell's list into an effect on the walk. An item whose id is no longer in
// the store keeps the verdict Pass, so an occupant that vanished while the walk was suspended does
// no harm.
void judge(ChronoWorld& world, ChronoOccupantWalk& walk, const CellItem& item) {
  Verdict verdict = Verdict::Pass;
  if (item.kind == kCellTerrainObject) {
    verdict = world.onyx && walk.infantry && !world.chrono_infantry_crush ? Verdict::KillActor : Verdict::Blocked;
  } else if (item.id != walk.actor) {
    // The warped object itself is passed over.
    if (const GameEntity* occupant = world.store.get(item.id)) {
      verdict = world.onyx ? judge_extension(world, walk, *occupant) : judge_retail(world, walk, *occupant);
    }
  }
  switch (verdict) {
    case Verdict::Pass:
      break;
    case Verdict::Blocked:
      walk.blocked = true;
      break;
    case Verdict::KillActor:
      // `blocked` stays as it was, so a walk that kills its own actor still runs to its end, and
      // stops there only if the actor has left the store.
      chrono_c4_kill(world, walk.actor);
      break;
    case Verdict::KillOccupant:
      chrono_c4_kill(world, item.id);
      break;
  }
}

// Used only to search for a substitute cell. The three zones named here are narrowed to their
// plain ground or amphibious counterpart, and the others search as themselves.
MovementZone landing_zone(MovementZone zone) {
  switch (zone) {
    case MovementZone::Destroyer:
    case MovementZone::Fly:
      return MovementZone::Normal;
    case MovementZone::AmphibiousDestroyer:
      return MovementZone::Amphibious;
    default:
      return zone;
  }
}

// The subtraction runs in unsigned arithmetic, so an extreme pair of coordinates wraps around
// instead of being a signed overflow, which is undefined.
DriveCoord difference(const DriveCoord& a, const DriveCoord& b) {
  const auto sub = [](std::int32_t p, std::int32_t q) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) - static_cast<std::uint32_t>(q));
  };
  return {sub(a.x, b.x), sub(a.y, b.y), sub(a.z, b.z)};
}

}  // namespace

// The old marks are cleared first, while the resolved point still names the place they were set.
// Only then are the new height and bridge standing worked out and the resolved point replaced.
void chrono_place(ChronoWorld& world, std::uint64_t id, std::int32_t x, std::int32_t y) {
  GameEntity* object = world.store.get_mut(id);
  if (object == nullptr) return;
  world.host.object_raw_receiver_at(id, mark_point(*object, world.terrain), false);

  // These defaults stand when there is no terrain: the object lands at height 0 and off any
  // bridge.
  std::int32_t ground = 0;
  bool bridge_cell = false;
  std::int32_t deck = 0;
  if (world.terrain != nullptr) {
    const auto query = NativeCellQuery::canonical(*world.terrain);
    ground = movement::ground_pose::query_ground_height(query, {x, y}).value_or(0);
    const std::int32_t cx = cell_of(x);
    const std::int32_t cy = cell_of(y);
    if ((landing_flags(world, cx, cy) & map::bridge_facts::kStructuralBridgeFlag) != 0) {
      bridge_cell = true;
      const auto level =
          world.terrain->corrected_high_bridge_deck_level(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
      // The corrected deck level is preferred; without one the deck is taken as a fixed rise above
      // the ground height found above.
      deck = level ? std::int32_t{*level} * movement::ground_pose::kLevelLeptons
                   : ground + movement::ground_pose::kDeckRiseLeptons;
    }
  }
  // The object is looked up again after the host call instead of relying on the earlier pointer.
  // If it is gone, the placement ends with the clearing call already made.
  object = world.store.get_mut(id);
  if (object == nullptr) return;
  // An object that stood on a bridge comes down off it.
  const bool on_bridge = bridge_cell && !object->on_bridge.value;
  // The height, the layer and the resolved point below all follow from this flag, so it has to be
  // settled before them.
  object->on_bridge.value = on_bridge;
  const DriveCoord landing{x, y, on_bridge ? deck : ground};
  if (object->locomotor) {
    object->locomotor->layer =
        on_bridge ? movement::locomotor::MovementLayer::Bridge : movement::locomotor::MovementLayer::Ground;
  }
  // Stored so that chrono_settle and later mark calls work from the landing point. An object whose
  // front locomotor is not a teleport keeps no such record.
  if (auto* runtime = active_teleport(*object)) runtime->resolved = landing;
  world.host.object_raw_receiver_at(id, landing, true);
  world.host.object_raw_receiver_at(id, landing, true);
}

DriveCoord chrono_settle(ChronoWorld& world, std::uint64_t id) {
  GameEntity* object = world.store.get_mut(id);
  if (object == nullptr) return {};
  const TeleportRuntime* runtime =
      object->locomotor && object->locomotor->kind == rules::locomotor_type::LocomotorKind::Teleport
          ? active_teleport(*object)
          : nullptr;
  // Without a resolved point the object is sent to (0, 0), and that point is also the answer to
  // the caller.
  const DriveCoord point = runtime != nullptr && runtime->resolved ? *runtime->resolved : DriveCoord{};
  world.host.foot_set_location_marked(id, point.x, point.y);
  // The location call above takes only x and y, so the height is set separately, with offset 0 to
  // stand on the surface. The z of the returned point is not used here.
  world.host.set_object_height(id, 0);
  object = world.store.get_mut(id);
  if (object != nullptr && !object->lifecycle.in_limbo && !object->lifecycle.cell_marked) {
    // Raised before the two host calls, so they see the object as marked, and a second settle
    // skips this block.
    object->lifecycle.cell_marked = true;
    world.host.techno_mark_after_object(id);
    world.host.foot_place_down(id);
  }
  return point;
}

void chrono_update_position(ChronoWorld& world, std::uint64_t id, const DriveCoord& point, bool with_delay) {
  const GameEntity* object = world.store.get(id);
  if (object == nullptr) return;
  const std::int32_t cx = cell_of(point.x);
  const std::int32_t cy = cell_of(point.y);
  // A default item is the end of a list. With no terrain or a cell off the map it stays so, and
  // the walk judges nothing and goes straight to its closing steps.
  CellItem first;
  if (world.terrain != nullptr &&
      world.terrain->native_fixed_cell_index(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy))) {
    first = world.host.first_cell_object(cx, cy);
  }
  // Whether the actor is infantry is recorded once here and travels with the walk, so steps after
  // a suspension judge by the same answer.
  chrono_walk_resume(world, ChronoOccupantWalk{first.kind, first.id, id, point, false,
                                               object->category == EntityCategory::Infantry, false, with_delay});
}

// The walk is a working copy. Each suspension hands the host an updated copy with `blocked` kept,
// so an obstacle met before a pause still counts at the end.
void chrono_walk_resume(ChronoWorld& world, ChronoOccupantWalk walk) {
  const std::int32_t cx = cell_of(walk.point.x);
  const std::int32_t cy = cell_of(walk.point.y);
  CellItem item{walk.cursor, walk.occupant};
  // A resumed walk has already judged the item at its cursor, and judging it again could queue the
  // same kill twice.
  if (item.kind != kCellListEnd && walk.resumed) item = world.host.next_cell_object(cx, cy, item);
  while (item.kind != kCellListEnd) {
    // The count shows whether the verdict really queued something. A kill whose victim's type does
    // not resolve queues nothing, and the walk goes on within this call.
    const std::size_t before = world.host.follow_up_count();
    judge(world, walk, item);
    if (world.host.follow_up_count() > before) {
      // The retail walk steps on after the kills; the extension's has
      // already fetched the next item.
      const CellItem next = world.onyx ? world.host.next_cell_object(cx, cy, item) : item;
      // For a list A, B with A killed, the retail walk stores A with `resumed` set and asks for
      // the item after A once the kill has run. The extension stores B with `resumed` clear and
      // judges B directly.
      walk.cursor = next.kind;
      walk.occupant = next.id;
      walk.resumed = !world.onyx;
      world.host.append_chrono_walk(walk);
      return;
    }
    item = world.host.next_cell_object(cx, cy, item);
  }

  // Reached only when the list is exhausted. A bridge cell without the transition flag counts as
  // blocked even if it was empty.
  const std::uint32_t flags = landing_flags(world, cx, cy);
  if ((flags & map::bridge_facts::kStructuralBridgeFlag) != 0 &&
      (flags & map::bridge_facts::kBridgeTransitionFlag) == 0) {
    walk.blocked = true;
  }
  GameEntity* object = world.store.get_mut(walk.actor);
  if (object == nullptr) return;
  // A blocked landing sets no marks; it looks for a passable cell nearby and moves the warp's
  // destination there.
  if (walk.blocked) {
    const auto movement = world.host.type_movement(walk.actor).value_or(teleport_process::TypeMovement{});
    const MovementZone zone = landing_zone(movement.zone);
    std::uint32_t zone_id = 0;
    if (world.zones != nullptr && world.terrain != nullptr) {
      const auto query = NativeCellQuery::canonical(*world.terrain);
      // The zone is that of the cell the object's position names now, not of the landing cell. A
      // failed lookup leaves zone 0.
      zone_id = pathfinding::zone_map::get_zone_id_native_in_query(*world.zones, object->position.rx,
                                                                   object->position.ry, zone, true, query)
                    .value_or(0);
    }
    const bool bridge = (flags & map::bridge_facts::kStructuralBridgeFlag) != 0;
    const auto nearby = world.host.nearby_passable_cell(cx, cy, zone_id, {zone, movement.speed}, bridge)
                            .value_or(std::pair<std::int32_t, std::int32_t>{0, 0});
    // What is passed is an offset, the ground point of the found cell minus that of the landing
    // cell, height included. If no cell was found, cell (0, 0) stands in for it.
    world.host.shift_chrono_warp_destination(
        walk.actor,
        difference(world.host.cell_ground_coord(nearby.first, nearby.second), world.host.cell_ground_coord(cx, cy)));
  } else {
    world.host.object_raw_receiver_at(walk.actor, mark_point(*object, world.terrain), true);
  }

  object = world.store.get_mut(walk.actor);
  if (object == nullptr) return;
  TeleportRuntime* warp = warp_teleport_mut(*object);
  // Without delay the state is written either way: 3 when blocked, 4 when landed. With delay a
  // blocked landing leaves the state alone, but the warp delay is still set.
  if (!walk.with_delay) {
    if (warp != nullptr) warp->chrono->state = walk.blocked ? kWarpBlocked : kWarpLanded;
    return;
  }
  if (warp != nullptr && !walk.blocked) warp->chrono->state = kWarpLanded;
  object->seldom->chrono_warp_delay = static_cast<std::uint32_t>(world.chrono_delay);
}

// The damage equals the type's full Strength and is only queued, so the victim is still in the
// store when this returns.
void chrono_c4_kill(ChronoWorld& world, std::uint64_t victim) {
  if (world.store.get(victim) == nullptr) return;
  const auto strength = world.host.type_strength(victim);
  if (!strength) return;
  world.host.append_damage(victim, *strength, util::ascii::uppercase(world.c4_warhead));
}

bool chrono_owner_alive(const entity_store::EntityStore& store, std::uint64_t id) {
  const GameEntity* object = store.get(id);
  // An object still in the store but already dying counts as not alive.
  return object != nullptr && object->lifecycle.object_alive && !object->death.dying;
}

void chrono_playfield_check(const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                            entity_store::EntityStore& store,
                            const std::optional<map::playfield::PlayfieldBounds>& bounds, std::uint64_t id) {
  const GameEntity* object = store.get(id);
  if (object == nullptr) return;
  // The flag is only ever cleared here; an object inside the playfield is left untouched, even if
  // its flag was already false.
  if (occupancy::cell_is_in_playfield_height_aware(object->position.rx, object->position.ry, bounds, terrain)) return;
  store.get_mut(id)->in_playfield.value = false;
}

}  // namespace sim::locomotion::teleport_chrono
