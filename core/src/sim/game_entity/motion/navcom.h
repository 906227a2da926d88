#pragma once

// An object's navigation record: its NavCom, the rarely used NavQueue,
// waypoint list and set-aside targets, and the bookkeeping of the foot path
// it follows.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/components/components.h"
#include "util/error.h"
#include "util/native_x87.h"
#include "util/sparse.h"
#include "util/state_hasher.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace sim::movement::navcom {

using components::NavTargetRef;

// The cell at which the object was last registered as a foot neighbour
// source when it was placed on the map.
struct FootNeighborState {
  std::pair<std::int16_t, std::int16_t> cell{0, 0};
  friend bool operator==(const FootNeighborState&, const FootNeighborState&) = default;

  static constexpr std::string_view kSavedName = "FootNeighborState";
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
  }
};

// The fields most objects never use. Absent reads as the shared default:
// both lists empty, both targets absent, no loop.
struct NavOverflow {
  std::vector<NavTargetRef> nav_queue;
  std::vector<NavTargetRef> nav_list;
  std::optional<NavTargetRef> nav_com_aux;
  std::optional<NavTargetRef> suspended_nav_com;
  bool nav_list_loops = false;
  friend bool operator==(const NavOverflow&, const NavOverflow&) = default;
};

class NavigationState {
 public:
  FootNeighborState neighbor_state;
  components::FootPathRuntime path_runtime;
  // The stored foot path with its cursor.
  components::FootPathQueue path_replay;
  // Where the object is going; absent when it has nowhere to go.
  std::optional<NavTargetRef> nav_com;
  // Set when a mission is restored with its exact destination; every
  // publish or clear of NavCom resets it.
  bool pending_destination_setter = false;
  util::native_x87::NativeF64Bits threat_avoidance_coefficient;

  NavigationState() = default;
  // A copy stores the overflow wholesale: a default one is dropped.
  NavigationState(const NavigationState& other);
  NavigationState& operator=(const NavigationState& other);
  NavigationState(NavigationState&&) noexcept = default;
  NavigationState& operator=(NavigationState&&) noexcept = default;
  ~NavigationState() = default;

  // Reads; without an overflow they give the shared default's values.
  const NavOverflow& overflow() const { return overflow_.get(); }
  bool has_overflow() const { return overflow_.is_present(); }
  const std::optional<NavTargetRef>& nav_com_aux() const { return overflow_->nav_com_aux; }
  const std::optional<NavTargetRef>& suspended_nav_com() const { return overflow_->suspended_nav_com; }
  std::span<const NavTargetRef> nav_queue() const { return overflow_->nav_queue; }
  std::span<const NavTargetRef> nav_list() const { return overflow_->nav_list; }
  bool nav_list_loops() const { return overflow_->nav_list_loops; }

  // Stores the overflow wholesale: kept only when it differs from the
  // default, otherwise dropped.
  void store_overflow(NavOverflow overflow);

  // Writes. They create the overflow on first need and never release it. An
  // object's writer also sets its unread-change mark: the entity forms below
  // do.
  //
  // Appends the target to the waypoint list. With `close_loop` and a list
  // that already has entries, the list becomes looping and the target is
  // not added; an empty list starts non-looping whatever the flag says.
  void queue_nav_list(const NavTargetRef& target, bool close_loop);
  void prepend_nav_list(const NavTargetRef& target);
  void push_nav_queue_front(const NavTargetRef& target);
  // The first queued target, removed; absent for an empty queue, which is
  // never allocated for it.
  std::optional<NavTargetRef> pop_nav_queue_front();
  // Clears the auxiliary target when there is an overflow.
  void clear_nav_com_aux();

  // Folds the neighbour cell, the stored path, the three targets (auxiliary,
  // NavCom, suspended, in that order) and the NavQueue; then, under the
  // section id 1452, the waypoint list and its loop flag when the list has
  // entries or loops. A target is its variant (u64: 0 cell, 1 object) and
  // its fields; an optional one has a u64 presence first; a list is its
  // length (u64) and then its entries. The path runtime, the pending setter
  // and the threat coefficient are not folded.
  void fold_hash(util::state_hasher::StateHasher& h) const;

  // The first cell target, in the order of the saved form, that the grid
  // does not resolve to a real cell.
  template <components::CellIndexGrid Grid>
  std::optional<components::NavCell> off_map_cell(const Grid& grid) const;

  friend bool operator==(const NavigationState& a, const NavigationState& b) {
    return a.neighbor_state == b.neighbor_state && a.path_runtime == b.path_runtime && a.path_replay == b.path_replay &&
           a.nav_com == b.nav_com && a.pending_destination_setter == b.pending_destination_setter &&
           a.threat_avoidance_coefficient == b.threat_avoidance_coefficient && a.overflow() == b.overflow();
  }

 private:
  util::sparse::Sparse<NavOverflow> overflow_;
};

// The saved and JSON record: the eleven fields in their order, the overflow
// fields written from the shared default when there is none.
struct NavigationRecord {
  FootNeighborState neighbor_state;
  components::FootPathRuntime path_runtime;
  components::FootPathQueue path_replay;
  std::optional<NavTargetRef> nav_com_aux;
  std::optional<NavTargetRef> nav_com;
  std::optional<NavTargetRef> suspended_nav_com;
  std::vector<NavTargetRef> nav_queue;
  std::vector<NavTargetRef> nav_list;
  bool nav_list_loops = false;
  bool pending_destination_setter = false;
  util::native_x87::NativeF64Bits threat_avoidance_coefficient;

  static NavigationRecord of(const NavigationState& state);
  NavigationState into_state() &&;

  static constexpr std::string_view kSavedName = "NavigationState";
  template <class V>
  void fields(V& v) {
    v.field("neighbor_state", neighbor_state);
    v.field("path_runtime", path_runtime);
    v.field("path_replay", path_replay);
    v.field("nav_com_aux", nav_com_aux);
    v.field("nav_com", nav_com);
    v.field("suspended_nav_com", suspended_nav_com);
    v.field("nav_queue", nav_queue);
    v.field("nav_list", nav_list);
    v.field("nav_list_loops", nav_list_loops);
    v.field("pending_destination_setter", pending_destination_setter);
    v.field("threat_avoidance_coefficient", threat_avoidance_coefficient);
  }
};

// The writers on an object: each sets the object's unread-change mark.
void queue_nav_list(game_entity::GameEntity& object, const NavTargetRef& target, bool close_loop);
void prepend_nav_list(game_entity::GameEntity& object, const NavTargetRef& target);
void push_nav_queue_front(game_entity::GameEntity& object, const NavTargetRef& target);
std::optional<NavTargetRef> pop_nav_queue_front(game_entity::GameEntity& object);

// Targets and stopping.

// Publishes the target as the object's NavCom: sets the change mark, clears
// the auxiliary target and the pending setter, and releases the object's
// fire particle system.
void publish_nav_com(game_entity::GameEntity& object, const NavTargetRef& target);

// The destination lifted onto a high bridge deck where its cell has one:
// by the corrected deck level less the supported ground, else by 416
// leptons; the raised z is written back. Nothing for the zero coordinate;
// without terrain the destination as it is.
std::optional<components::DriveCoord> adjusted_destination(
    components::DriveCoord& destination, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain);

// Updates the Drive track destination of a Drive locomotor, or of the first
// Drive layer stashed beneath a piggyback; true when it stored one. The zero
// coordinate empties a set destination. Nothing while the paralysis timer
// runs at the frame or the owner is warping (`warping`), nor when the
// destination is already the coordinate.
bool refresh_drive_destination_coord(game_entity::GameEntity& object, components::DriveCoord destination,
                                     const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                     std::int32_t frame, bool warping);

// What beginning a foot destination needs of the world.
class FootDestinationHost {
 public:
  virtual ~FootDestinationHost() = default;
  // Whether the object rides aboard a transport or sits in a bunker (its
  // bunker links are not empty).
  virtual bool held_aboard(const game_entity::GameEntity& object) = 0;
  // Follow-up 63: releases the locomotor of the object the holder holds.
  virtual void queue_lift_release(std::uint64_t id) = 0;
};

// Prepares an object for a new destination (`setting`): clears its
// auxiliary target; false for a missing object, and while a destination is
// being set for one held aboard outside a lift swap. A holder being given a
// destination queues the release of what it holds.
bool begin_foot_destination(entity_store::EntityStore& store, FootDestinationHost& host, std::uint64_t id,
                            bool setting);

// What stopping needs of the world.
class StopHost {
 public:
  virtual ~StopHost() = default;
  // Whether the object's type resolves and is a train.
  virtual bool is_train(const game_entity::GameEntity& object) = 0;
  // Stops one object's locomotor by its kind; the error text of a failed
  // walk stop.
  virtual util::Result<void> stop_active_locomotor(std::uint64_t id) = 0;
};

// Walks the chain of cars behind a train engine through their followers,
// each car once.
class TrackFollowers {
 public:
  TrackFollowers(std::uint64_t engine, std::uint64_t first_car) : pending_(first_car), seen_{engine} {}
  // The next car, or nothing when the chain ends: at a missing car or
  // follower, a car without a follower, one that follows itself, or one
  // already seen.
  std::optional<std::uint64_t> next(const entity_store::EntityStore& store);

 private:
  std::optional<std::uint64_t> pending_;
  std::optional<std::uint64_t> last_;
  std::set<std::uint64_t> seen_;
};

// The cars of a moving train engine: an object with a follower that is not
// a follower itself, of a train type, on a Drive or Ship track with a head.
std::optional<TrackFollowers> train_cars_to_stop(const entity_store::EntityStore& store, StopHost& host,
                                                 std::uint64_t id);

// Stops the object's locomotor; for a moving train engine every car behind
// it depth first, each once, the engine last. The first failure ends it.
util::Result<void> locomotor_stop_moving(const entity_store::EntityStore& store, StopHost& host, std::uint64_t id);

// Intake checks of outside input (commands, saves): a navigation cell that
// the grid does not resolve to a real cell is refused with "navigation cell
// (x, y) is off the map", so nothing later meets it.
template <components::CellIndexGrid Grid>
util::Result<void> check_target_on_map(const NavTargetRef& target, const Grid& grid);
template <components::CellIndexGrid Grid>
util::Result<void> check_cells_on_map(const NavigationState& state, const Grid& grid);

template <components::CellIndexGrid Grid>
bool cell_on_map(const components::NavCell& cell, const Grid& grid) {
  return grid.native_fixed_cell_index(static_cast<std::int16_t>(cell.rx), static_cast<std::int16_t>(cell.ry))
      .has_value();
}

template <components::CellIndexGrid Grid>
std::optional<components::NavCell> NavigationState::off_map_cell(const Grid& grid) const {
  const auto off = [&grid](const NavTargetRef& target) -> const components::NavCell* {
    const auto* cell = std::get_if<components::NavCell>(&target.value);
    return cell != nullptr && !cell_on_map(*cell, grid) ? cell : nullptr;
  };
  for (const auto* target : {&nav_com_aux(), &nav_com, &suspended_nav_com()}) {
    if (!*target) continue;
    if (const auto* cell = off(**target)) return *cell;
  }
  for (const auto list : {nav_queue(), nav_list()}) {
    for (const NavTargetRef& target : list) {
      if (const auto* cell = off(target)) return *cell;
    }
  }
  return std::nullopt;
}

util::Error off_map_error(const components::NavCell& cell);

template <components::CellIndexGrid Grid>
util::Result<void> check_target_on_map(const NavTargetRef& target, const Grid& grid) {
  const auto* cell = std::get_if<components::NavCell>(&target.value);
  if (cell != nullptr && !cell_on_map(*cell, grid)) return std::unexpected(off_map_error(*cell));
  return {};
}

template <components::CellIndexGrid Grid>
util::Result<void> check_cells_on_map(const NavigationState& state, const Grid& grid) {
  if (const auto cell = state.off_map_cell(grid)) return std::unexpected(off_map_error(*cell));
  return {};
}

}  // namespace sim::movement::navcom

// Saved, shown and walked as its record.
template <>
struct util::save_codec::ProxyForm<sim::movement::navcom::NavigationState> {
  using Proxy = sim::movement::navcom::NavigationRecord;
  static Proxy to_proxy(const sim::movement::navcom::NavigationState& state) { return Proxy::of(state); }
  static void from_proxy(sim::movement::navcom::NavigationState& state, Proxy&& record) {
    state = std::move(record).into_state();
  }
};
