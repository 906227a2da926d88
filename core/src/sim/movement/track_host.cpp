// The drive-track host: runtime accessors, world questions, forced tracks
// and the per-frame prefix.

#include "sim/movement/track_host.h"

#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/entity_store/hot_value.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/drive_track.h"
#include "sim/movement/track_continuation.h"
#include "sim/movement/track_speed.h"
#include "sim/movement/track_turn.h"
#include "util/native_x87.h"
#include "util/panic.h"

namespace sim::movement::track_host {
namespace {

using game_entity::GameEntity;
using rules::locomotor_type::LocomotorKind;

// The bits of the double 1.0, which a forced track stores as its target speed fraction.
constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;

bool track_kind(const GameEntity& e) {
  return e.locomotor && (e.locomotor->kind == LocomotorKind::Drive || e.locomotor->kind == LocomotorKind::Ship);
}

// Truncates toward zero and wraps to 16 bits, so 511 leptons is cell 1 and 512 is cell 2.
std::uint16_t cell_of(std::int32_t leptons) { return static_cast<std::uint16_t>(leptons / 256); }

}  // namespace

// Two layers of optional collapse into one value: a missing object, a missing track state and an
// unset head all read as the zero coordinate, which a caller can't tell from a head stored at the
// origin.
DriveCoord head(const entity_store::EntityStore& store, std::uint64_t id, bool ship) {
  const GameEntity* e = store.get(id);
  if (e == nullptr || !e->locomotor) return {};
  return e->locomotor->track_head(ship).value_or(std::nullopt).value_or(DriveCoord{});
}

// A stored index of kNone is answered like missing progress, so a returned value names a selected
// turn.
std::optional<TrackProgress> progress(const entity_store::EntityStore& store, std::uint64_t id, bool ship) {
  const GameEntity* e = store.get(id);
  if (e == nullptr || !e->locomotor) return std::nullopt;
  const auto p = e->locomotor->track_progress(ship);
  if (!p || p->turn_index == TrackProgress::kNone) return std::nullopt;
  return p;
}

// Passing no head clears the stored one. An unknown id is ignored, which is why the store is asked
// before the mutable lookup.
void set_head(entity_store::EntityStore& store, std::uint64_t id, bool ship, const std::optional<DriveCoord>& head) {
  if (!store.contains(id)) return;
  GameEntity* e = store.get_mut(id);
  if (e->locomotor) e->locomotor->store_track_head(ship, head);
}

void set_track_valid(entity_store::EntityStore& store, std::uint64_t id, bool ship, bool valid) {
  if (!store.contains(id)) return;
  GameEntity* e = store.get_mut(id);
  if (e->locomotor) e->locomotor->store_track_valid(ship, valid);
}

bool track_survives(const entity_store::EntityStore& store, std::uint64_t id) {
  const GameEntity* e = store.get(id);
  return e != nullptr && e->lifecycle.object_alive && !e->lifecycle.in_limbo && !e->fall->falling;
}

// A missing object answers false here, the same as one that still has a NavCom or a target.
bool track_navigation_idles(const entity_store::EntityStore& store, std::uint64_t id) {
  const GameEntity* e = store.get(id);
  return e != nullptr && !e->navigation.nav_com && !e->attack_target.target;
}

bool track_occupation_enabled(const entity_store::EntityStore& store, std::uint64_t id) {
  return store.foot_occupation_enabled(id);
}

// Finds the point where a track chains into the next one: the turn's control row names a raw
// track, the track's span gives the chain entry, and that point, transformed by the row's flags,
// is added to the origin. The height passes through unchanged.
std::optional<std::array<std::int32_t, 3>> track_handoff_coord(bool ship, const TrackProgress& progress,
                                                               const std::array<std::int32_t, 2>& origin,
                                                               std::int32_t height) {
  const auto index = static_cast<std::int32_t>(progress.turn_index);
  // The bounds protect the table lookup below; the lower one catches an index that turns negative
  // in the cast.
  if (progress.reversed || index < 0 || index >= static_cast<std::int32_t>(locomotion::drive_track::kTrackControlRows))
    return std::nullopt;
  if (ship && index > 63) return std::nullopt;
  const auto& row = locomotion::drive_track::kTrackControl[static_cast<std::size_t>(index)];
  if (row.track < 3 || row.track > 6) return std::nullopt;
  const auto jump = static_cast<std::uint32_t>(locomotion::drive_track::kTrackSpans[row.track].chain_entry);
  const auto points = locomotion::drive_track::raw_track_points(row.track);
  // The handoff must still lie ahead: with a chain entry at 10, a cursor of 9 passes and a cursor
  // of 10 gives none. The size test keeps the entry inside the point list.
  if (progress.cursor >= jump || points.size() <= jump) return std::nullopt;
  const auto& point = points[jump];
  const auto moved = locomotion::drive_track::transform_track_point(point.x, point.y, point.facing, row.flags);
  // Adding as unsigned makes an overflowing coordinate wrap instead of being undefined behaviour.
  const auto wadd = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  return std::array<std::int32_t, 3>{wadd(origin[0], moved.x), wadd(origin[1], moved.y), height};
}

void leave_crate_pickup(TrackHostWorld& world, std::uint64_t id, std::uint32_t packed_cell) {
  // The low half holds x and the high half y, so 0x00050003 is cell (3, 5).
  const auto x = static_cast<std::uint16_t>(packed_cell & 0xFFFF);
  const auto y = static_cast<std::uint16_t>(packed_cell >> 16);
  if (world.cell_has_crate(x, y)) world.crate_follow_up(id, x, y);
}

// Starts the given turn from its first point and aims it at the destination. False doesn't mean
// that nothing changed: the turn and cursor are stored before the destination is even looked at.
bool force_track(entity_store::EntityStore& store, TrackHostWorld& world, std::uint64_t id, std::uint32_t turn_index,
                 const DriveCoord& destination) {
  if (!store.contains(id)) return false;
  GameEntity* e = store.get_mut(id);
  if (!track_kind(*e)) return false;
  const bool ship = e->locomotor->kind == LocomotorKind::Ship;
  // Installing the state first is what makes missing progress below a broken invariant rather than
  // an ordinary case.
  e->locomotor->ensure_installed_track_state();
  const auto current = e->locomotor->track_progress(ship);
  if (!current) util::invariant_failed("forced track has its track runtime");
  TrackProgress forced = *current;
  forced.turn_index = turn_index;
  forced.cursor = 0;
  e->locomotor->store_track_progress(ship, forced);
  // A zero destination only selects the turn; head, validity, crate and occupation are left alone.
  if (destination == DriveCoord{}) return false;
  e->locomotor->store_track_head(ship, destination);
  e->locomotor->store_track_valid(ship, true);
  const std::uint16_t cx = cell_of(destination.x);
  const std::uint16_t cy = cell_of(destination.y);
  if (world.cell_has_crate(cx, cy)) world.crate_follow_up(id, cx, cy);
  if (!e->lifecycle.in_limbo) {
    world.track_apply_occupation_at(id, destination);
    // The occupation call goes out to the world, so the object and its track state are looked up
    // afresh before the destination and full target speed are written.
    GameEntity* after = store.contains(id) ? store.get_mut(id) : nullptr;
    if (after == nullptr || !after->locomotor || !after->locomotor->has_track_state(ship)) return false;
    after->locomotor->store_track_destination(ship, destination);
    after->locomotor->store_track_target_fraction_native(ship, util::native_x87::NativeF64Bits::from_bits(kOneBits));
    return true;
  }
  // An object in limbo doesn't keep the track: head and validity are taken back, while the new
  // turn index and the zero cursor stay.
  if (e->lifecycle.object_alive && e->locomotor) {
    e->locomotor->store_track_head(ship, std::nullopt);
    e->locomotor->store_track_valid(ship, false);
  }
  return false;
}

// Answers the advanced speed when normal track processing should follow, and none when the object
// is missing, isn't admitted or is taken over by the tube step.
std::expected<std::optional<std::int32_t>, util::Error> track_process_prefix(entity_store::EntityStore& store,
                                                                             TrackHostWorld& world, std::uint64_t id) {
  if (!store.contains(id)) return std::nullopt;
  GameEntity* e = store.get_mut(id);
  const rules::object_type::ObjectType* type = world.type_of(*e);
  // An object whose type can't be found is admitted as one without a turret.
  if (!track_turn::admit_track_entry(*e, type != nullptr && type->combat.turret)) return std::nullopt;
  const auto facts =
      entity_store::hot_value(store, id, &entity_store::HotComponents::mover_facts).value_or(mover_facts::MoverFacts{});
  const track_speed::Advance advanced = track_speed::advance(*e, facts, type, world.speed_host());
  if (advanced.follower) {
    // The fraction is read after the advance, so followers receive the leader's value for this
    // frame rather than the previous one.
    const std::uint64_t fraction = e->foot_speed.native_applied_fraction();
    for (const std::uint64_t follower : world.track_followers(*advanced.follower)) {
      if (!store.contains(follower)) continue;
      store.get_mut(follower)->foot_speed.set_speed_fraction_native_bits(fraction);
    }
  }
  // This comes after the advance, so speed and followers are already updated even when the tube
  // step takes over.
  const auto took_over = world.track_tube_head(id);
  if (!took_over) return std::unexpected(took_over.error());
  if (*took_over) return std::nullopt;
  return advanced.speed;
}

// Arrival needs two matches: the object's own cell equals the target's cell, and its navigation
// height is close to the stored track destination. Without a NavCom or a stored destination it has
// not arrived.
std::expected<bool, util::Error> track_reached_destination(const entity_store::EntityStore& store,
                                                           const track_continuation::TrackContinuationHost& nav,
                                                           const TrackArrivalHost& arrival, std::uint64_t id,
                                                           bool ship) {
  const GameEntity* e = store.get(id);
  if (e == nullptr || !e->navigation.nav_com) return false;
  auto c = nav.nav_target_coordinate(*e);
  if (!c) return std::unexpected(c.error());
  DriveCoord at = *c;
  // A unit chasing infantry to crush is measured against the infantry's position, so reaching the
  // resolved cell alone doesn't end the chase.
  if (!ship) at = track_continuation::crush_pursuit_coordinate(store, nav, *e, at);
  if (!e->locomotor) return false;
  const auto destination = e->locomotor->track_destination(ship).value_or(std::nullopt);
  if (!destination) return false;
  const auto own = ground_pose::position_world_xy(e->position);
  if (cell_of(at.x) != cell_of(own.x) || cell_of(at.y) != cell_of(own.y)) return false;
  const auto foot = arrival.foot_navigation_coordinate(*e);
  if (!foot) return std::unexpected(foot.error());
  // Widening to 64 bits keeps the difference of two 32-bit heights from overflowing. Both bounds
  // are exclusive: a difference of 207 counts as arrived, 208 does not.
  const std::int64_t dz = std::int64_t{foot->z} - destination->z;
  return dz < 208 && dz > -208;
}

std::vector<OccupiedCell> track_occupation_cleared(const entity_store::EntityStore& store,
                                                   const TrackOccupationHost& host, std::uint64_t id, bool ship) {
  const GameEntity* e = store.get(id);
  if (e == nullptr) return {};
  // Without a locomotor or a stored head, the host is asked about the zero coordinate.
  const DriveCoord at =
      e->locomotor ? e->locomotor->track_head(ship).value_or(std::nullopt).value_or(DriveCoord{}) : DriveCoord{};
  std::vector<OccupiedCell> cells;
  // Empty entries are skipped; the rest keep the host's order, and repeated cells are not merged.
  for (const auto& coord : host.track_occupation_coords(*e, at)) {
    if (coord) cells.push_back(host.raw_occupation_plane(*coord));
  }
  return cells;
}

// Area guard has to be earned and then not ruled out. It is earned by the owner's IQ, by the
// ability at the object's rank or by the type's default; team members, slaves, slave managers and
// bunkered objects still get plain guard.
rules::mission_data::MissionType unit_idle_guard_pick(const GameEntity* e, const rules::object_type::ObjectType* type,
                                                      const IdleGuardFacts& facts) {
  using rules::mission_data::MissionType;
  using rules::object_type::Ability;
  if (e == nullptr) return MissionType::Guard;
  // With a level of 4, an owner at IQ 4 skips the type and rank tests, while one at 3 or with no
  // known IQ must pass them.
  if (!facts.owner_iq || *facts.owner_iq < facts.guard_area_iq) {
    if (type == nullptr) return MissionType::Guard;
    using util::native_x87::X87Chop53;
    const auto rank = X87Chop53::load_f32(e->veterancy.raw.bits());
    // A rank that can't be loaded reaches no threshold and so grants nothing; a rank equal to the
    // threshold counts as reaching it.
    const auto at_least = [&](std::uint32_t bits) {
      return rank && X87Chop53::compare(*rank, *X87Chop53::load_f32(bits)) != std::strong_ordering::less;
    };
    bool grants = false;
    // Elite is tested first because an elite also passes the veteran threshold, where its elite
    // abilities would be missed.
    if (at_least(combat::veterancy::kRawElite)) {
      grants = type->veteran_abilities.has(Ability::GuardArea) || type->elite_abilities.has(Ability::GuardArea);
    } else if (at_least(combat::veterancy::kRawVeteran)) {
      grants = type->veteran_abilities.has(Ability::GuardArea);
    }
    if (!grants && !type->behaviour.default_to_guard_area) return MissionType::Guard;
  }
  if (facts.team_member) return MissionType::Guard;
  if (!facts.slave && !e->slave_manager && !facts.bunkered) return MissionType::AreaGuard;
  return MissionType::Guard;
}

// None means leave the mission alone: the object is missing, has radio contact, or already has
// Harvest as its current or queued mission. Otherwise the owner test and the land underneath
// decide between Harvest and Guard.
std::optional<rules::mission_data::MissionType> harvester_idle_selection(const GameEntity* e,
                                                                         const rules::object_type::ObjectType* type,
                                                                         const HarvesterIdleFacts& facts) {
  using rules::mission_data::is_mission;
  using rules::mission_data::MissionType;
  if (e == nullptr || facts.has_radio_contact) return std::nullopt;
  if (is_mission(e->mission.current, MissionType::Harvest) || is_mission(e->mission.queued, MissionType::Harvest)) {
    return std::nullopt;
  }
  // Skipping the owner test leaves this true, so the answer is then Harvest whatever the land.
  bool own = true;
  if (!facts.skip_owner_test) {
    if (!facts.owner_known || facts.owner_is_human) {
      own = false;
    } else if (facts.player_control_is_human) {
      // Player control rules out automatic harvesting only when the policy counts it as human.
      own = !facts.owner_player_control;
    }
  }
  // A type with both the weeder and harvester flags is treated as a tiberium harvester.
  const bool weeds = type != nullptr && type->building_services.weeder && !type->building_services.harvester;
  const std::int32_t harvested = weeds ? kLandWeeds : kLandTiberium;
  // Matching land can only turn the answer to Harvest, so a human owner's harvester gets Harvest
  // on its own crop and Guard elsewhere, unless the owner test is skipped.
  if (facts.cell_land_type && *facts.cell_land_type == harvested) own = true;
  return own ? MissionType::Harvest : MissionType::Guard;
}

}  // namespace sim::movement::track_host
