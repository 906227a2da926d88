/*
 * Turns move and stop orders into changes of an object's navigation state and locomotor, and
 * answers which cell a mover heads for. Both kinds of order branch on the locomotor kind: Drive
 * and Ship tracks are written here, while other kinds are partly or wholly handed to a host. A
 * move order records its target before it looks at the locomotor, and a null destination clears
 * the target before it stops one. After a host call that acts on the object, the code looks it up
 * again by id before going on.
 */
#include "sim/movement/movement_commands.h"

#include <variant>

#include "map/resolved_terrain/grid.h"
#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "util/lepton.h"
#include "util/log.h"
#include "util/native_x87.h"
#include "util/panic.h"

namespace sim::movement::movement_commands {

namespace {

using locomotor::LocomotorKind;
using Cell = std::pair<std::uint16_t, std::uint16_t>;

constexpr std::int32_t kEnter = static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);
constexpr std::int32_t kAttack = static_cast<std::int32_t>(rules::mission_data::MissionType::Attack);

// Drops a pending destination setter together with the target, so that no setter outlives the
// target it belonged to.
void clear_nav_com(game_entity::GameEntity& object) {
  object.names_unread = true;
  object.navigation.clear_nav_com_aux();
  object.navigation.nav_com.reset();
  object.navigation.pending_destination_setter = false;
}

bool entering(const game_entity::GameEntity& object) {
  return object.mission.current == kEnter || object.mission.queued == kEnter;
}

// Looks through all slots, so a contact in a later slot counts even when the first one is empty.
bool any_contact(const game_entity::GameEntity& object) {
  for (const auto& slot : object.seldom->radio_contacts->slots) {
    if (slot) return true;
  }
  return false;
}

// The cell of a lepton coordinate, the quotient truncated toward zero and
// kept to its low 16 bits.
Cell cell_of(const components::DriveCoord& c) {
  // For example x = 2600 gives 10, everything from -255 to 255 gives 0, and x = -300 gives -1,
  // which is kept as 65535.
  return {static_cast<std::uint16_t>(c.x / 256), static_cast<std::uint16_t>(c.y / 256)};
}

// Single-precision 0.3 as a double.
constexpr std::uint64_t kStopFractionCap = 0x3FD3333340000000;
constexpr std::uint64_t kPositiveInfinity = 0x7FF0000000000000;

// Compared in the 53-bit emulation; of the values it cannot load, only
// positive infinity is above the cap (NaN and negative infinity stay).
bool above_stop_cap(util::native_x87::NativeF64Bits fraction) {
  using util::native_x87::X87Chop53;
  const auto loaded = X87Chop53::load_f64(fraction.bits());
  if (!loaded) return fraction.bits() == kPositiveInfinity;
  // Strictly greater, so a fraction already at the cap, for instance from an earlier stop, is not
  // written again.
  return X87Chop53::compare(*loaded, *X87Chop53::load_f64(kStopFractionCap)) == std::strong_ordering::greater;
}

// Lowers the speed fraction but never raises it: 1.0 becomes about 0.3, while 0.1 stays. The
// destination is emptied whether or not there was a fraction to cap; movement_goal_cell then falls
// back to the head of a track still in progress.
void stop_track(locomotor::LocomotorState& loco, bool ship) {
  loco.ensure_installed_track_state();
  if (const auto fraction = loco.track_target_fraction_native(ship); fraction && above_stop_cap(*fraction)) {
    loco.store_track_target_fraction_native(ship, util::native_x87::NativeF64Bits::from_bits(kStopFractionCap));
  }
  loco.store_track_destination(ship, std::nullopt);
}

}  // namespace

void track_move_to(game_entity::GameEntity& object, components::DriveCoord destination,
                   const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::int32_t frame, bool warping) {
  if (!object.locomotor) return;
  locomotor::LocomotorState& loco = *object.locomotor;
  if (loco.kind != LocomotorKind::Drive && loco.kind != LocomotorKind::Ship) return;
  // Tested before the track state is installed, so a refused order leaves the locomotor as it was.
  if (object.parasite.paralysis.time_left(frame) > 0 || warping) return;
  const auto adjusted = navcom::adjusted_destination(destination, terrain);
  if (!loco.ensure_installed_track_state()) return;
  loco.store_track_destination(loco.kind == LocomotorKind::Ship, adjusted);
}

// Only the Walk and Mech stop can return an error. A Fly or Jumpjet stop that lacks its data is
// logged and still returns success, so the caller cannot tell it from a completed stop.
util::Result<void> stop_active_locomotor(entity_store::EntityStore& store, LocomotorStopHost& host, std::uint64_t id) {
  game_entity::GameEntity* object = store.get_mut(id);
  if (object == nullptr || !object->locomotor) return {};
  locomotor::LocomotorState& loco = *object->locomotor;
  switch (loco.kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Ship:
      stop_track(loco, loco.kind == LocomotorKind::Ship);
      return {};
    case LocomotorKind::Hover:
      // When the destination is already the head, neither it nor the stored path is touched, and
      // the hover stays bound for that head.
      if (auto* hover = loco.runtime_payload.get_if<locomotion::runtime_payload::HoverRuntime>();
          hover != nullptr && hover->destination != hover->head) {
        hover->destination.reset();
        object->navigation.path_replay.clear_live_head();
      }
      return {};
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
      return host.walk_stop(id);
    case LocomotorKind::Fly:
      if (!host.fly_stop(id)) util::log::debug(kStopLogTarget, "Fly {} Stop_Moving lacks the rules", id);
      return {};
    case LocomotorKind::Teleport:
      if (loco.runtime_payload.get_if<locomotion::runtime_payload::TeleportRuntime>() != nullptr) {
        loco.teleport_process_stop();
      }
      return {};
    case LocomotorKind::Jumpjet:
      if (!host.jumpjet_stop(id)) {
        util::log::debug(kStopLogTarget, "Jumpjet {} Stop_Moving lacks the map or rules", id);
      }
      return {};
    case LocomotorKind::Rocket:
      return {};
    case LocomotorKind::Tunnel:
      host.tunnel_stop(id);
      return {};
  }
  // Each case above returns, so this is reached only by a kind value outside them, which counts as
  // nothing to stop.
  return {};
}

void foot_null_destination(entity_store::EntityStore& store, NullDestinationHost& host, std::uint64_t id,
                           std::int32_t frame) {
  game_entity::GameEntity* object = store.get_mut(id);
  if (object == nullptr) return;
  clear_nav_com(*object);
  host.lifted_null_destination(id);
  object = store.get_mut(id);
  if (object == nullptr) return;
  const bool attacking = object->category == game_entity::EntityCategory::Aircraft &&
                         (object->mission.current == kAttack || object->mission.queued == kAttack) &&
                         object->attack_target.target.has_value();
  if (!attacking) {
    // A change in the list's length is how this function learns that the stop queued follow-ups.
    // With 3 entries before and 5 after, it queues the finish behind them and returns, leaving the
    // second clearing and the timers below undone for now.
    const std::size_t before = host.follow_up_count();
    if (auto stopped = host.locomotor_stop_moving(id); !stopped) {
      util::invariant_failed(fmt::format("Foot null destination {}: {}", id, stopped.error().message()));
    }
    if (host.follow_up_count() != before) {
      host.queue_null_destination_finish(id);
      return;
    }
    object = store.get_mut(id);
    if (object == nullptr) return;
    // The stop ran host code after the first clearing, so NavCom is emptied again in case a target
    // was set meanwhile.
    object->names_unread = true;
    object->navigation.nav_com.reset();
  }
  auto& runtime = object->navigation.path_runtime;
  // A zero duration means the movement timer has already run out, while the blocked timer runs its
  // whole delay from this frame. An attacking aircraft gets here as well, without having been
  // stopped.
  runtime.movement_timer = timer::CdTimer::started(frame, 0);
  runtime.blocked_timer = timer::CdTimer::started(frame, host.blockage_path_delay());
  runtime.path_blocked = false;
}

namespace {

// Marks a death counter that is not running; any other value, 0 included, counts as dying.
constexpr std::uint32_t kNoDeathCounter = 0xFFFFFFFF;
// A walker heading onto a high bridge aims 60 pixels up.
constexpr std::int32_t kWalkDeckPixels = 60;

// A coordinate without a cell index counts as having no high bridge. The cell is signed here,
// unlike in cell_of, so x = -300 is looked up as -1 and not as 65535.
bool high_bridge_under(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain,
                       const components::DriveCoord& c) {
  const auto index =
      terrain.native_fixed_cell_index(static_cast<std::int16_t>(c.x / 256), static_cast<std::int16_t>(c.y / 256));
  return index && terrain.cells[*index].bridge_facts.has_flag(map::bridge_facts::kStructuralBridgeFlag);
}

}  // namespace

// NavCom is published before paralysis, warping or the locomotor kind is looked at, so an order
// that goes no further still leaves its target on the object. A false result therefore does not
// tell a refused order from one that set a Drive, Ship, Walk or Mech moving.
bool ground_foot_move_to(entity_store::EntityStore& store, MoveToHost& host,
                         const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, std::int32_t frame,
                         std::uint64_t id, const components::NavTargetRef& target, components::DriveCoord destination) {
  // The counter is kept in the store's hot record and is read before any host call; an object
  // without such a record counts as not dying.
  const auto hot = store.hot_of(id);
  const bool dying = hot && hot->unit_death_counter != kNoDeathCounter;
  game_entity::GameEntity* object = store.get_mut(id);
  if (object == nullptr) return false;
  navcom::publish_nav_com(*object, target);
  const bool paralysed = object->parasite.paralysis.time_left(frame) > 0;
  if (object->locomotor) {
    locomotor::LocomotorState& loco = *object->locomotor;
    switch (loco.kind) {
      case LocomotorKind::Ship:
      case LocomotorKind::Drive:
        if (!paralysed) track_move_to(*object, destination, terrain, frame, host.owner_is_warping(id));
        return false;
      case LocomotorKind::Hover:
        // Only a timer that has run out is restarted: 0 frames left becomes 1, while 5 frames left
        // stays 5. This happens before the host is asked, whatever it then answers.
        if (object->navigation.path_runtime.movement_timer.time_left(frame) == 0) {
          object->navigation.path_runtime.movement_timer = timer::CdTimer::started(frame, 1);
        }
        break;
      default:
        break;
    }
  }
  // Asked for each kind except Drive and Ship, which have returned by now. The answer 0 is what
  // lets Walk and Mech go on to the code below.
  switch (host.hover_move_to(id, destination)) {
    case 1:
      return false;
    case 2:
      return true;
    default:
      break;
  }
  object = store.get_mut(id);
  if (object == nullptr || !object->locomotor) return false;
  locomotor::LocomotorState& loco = *object->locomotor;
  if (loco.kind != LocomotorKind::Walk && loco.kind != LocomotorKind::Mech) return false;
  const bool unit = object->category == game_entity::EntityCategory::Unit;
  // The conditions differ by kind. EMP and warping hold back both Walk and Mech, and a running
  // death counter holds back units only, so dying infantry still takes the order. Paralysis,
  // tested next, holds back Mech but not Walk.
  if (object->emp->remaining > 0 || (unit && dying) || host.owner_is_warping(id)) return false;
  if (loco.kind == LocomotorKind::Mech && paralysed) return false;
  // Mech shares the Walk runtime, so both kinds must hold one here; this is checked before a
  // destination is written.
  if (loco.runtime_payload.get_if<locomotion::runtime_payload::WalkRuntime>() == nullptr) {
    util::invariant_failed("installed Move_To receiver");
  }
  // A zero destination for Walk must stay exactly zero, since raising z would turn it into an
  // ordinary point. Mech has no such exception: its zero destination is raised when the cell at
  // the origin carries a high bridge.
  const bool zero = destination == components::DriveCoord{};
  if (terrain != nullptr && !(loco.kind == LocomotorKind::Walk && zero) && high_bridge_under(*terrain, destination)) {
    destination.z += util::lepton::native_pixel_height_leptons(kWalkDeckPixels);
  }
  if (loco.kind == LocomotorKind::Mech) {
    loco.mech_move_to(destination);
  } else {
    loco.set_walk_destination(destination);
  }
  return false;
}

std::optional<Cell> movement_goal_cell(const game_entity::GameEntity& object, bool moving) {
  if (!moving) return std::nullopt;
  const auto& nav = object.navigation.nav_com;
  if (nav) {
    // A cell target answers for any locomotor kind. An object target falls through to the track,
    // so a Walk or Hover mover following an object has no goal cell.
    if (const auto* cell = std::get_if<components::NavCell>(&nav->value)) return Cell{cell->rx, cell->ry};
  }
  if (!object.locomotor) return std::nullopt;
  const locomotor::LocomotorState& loco = *object.locomotor;
  if (loco.kind != LocomotorKind::Drive && loco.kind != LocomotorKind::Ship) return std::nullopt;
  const bool ship = loco.kind == LocomotorKind::Ship;
  // The outer optional is empty when the locomotor gives no answer, the inner one when no
  // destination is set; both must hold a value.
  if (const auto destination = loco.track_destination(ship); destination && *destination) {
    return cell_of(**destination);
  }
  // The index is read as signed, so a stored 0xFFFFFFFF becomes -1 and the head is then ignored.
  const auto progress = loco.track_progress(ship);
  const auto head = loco.track_head(ship);
  // A current track is a turn row whose number is not negative.
  if (progress && static_cast<std::int32_t>(progress->turn_index) >= 0 && head && *head) return cell_of(**head);
  return std::nullopt;
}

bool enter_without_contact(const game_entity::GameEntity& object) { return entering(object) && !any_contact(object); }

// The counterpart of enter_without_contact: an entering object matches exactly one of the two
// conditions, and an object that is not entering matches neither and keeps its path.
void clear_destination_path_head(game_entity::GameEntity& object) {
  if (entering(object) && any_contact(object)) object.navigation.path_replay.clear_live_head();
}

}  // namespace sim::movement::movement_commands
