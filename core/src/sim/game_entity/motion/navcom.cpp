/*
 * Edits, hashes and converts an object's navigation targets, passes a destination down to its
 * Drive locomotor layer, and stops locomotors, including those of whole trains. The rarely used
 * targets sit in a sparse overflow record: reads fall back to a shared default, and writes create
 * the record. The free functions taking a GameEntity set its names_unread mark and then forward to
 * its NavigationState. A new coordinate passes from refresh_drive_destination_coord through
 * adjusted_destination to refresh_layer, while stopping goes from locomotor_stop_moving through
 * train_cars_to_stop and TrackFollowers to the host.
 */
#include "sim/game_entity/motion/navcom.h"

#include <fmt/format.h>

#include "map/resolved_terrain/grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"

namespace sim::movement::navcom {

using util::state_hasher::StateHasher;

namespace {

// A target: its variant (0 cell, 1 object) and its fields.
void fold_target(StateHasher& h, const NavTargetRef& target) {
  // The variant index goes in first, so a cell and an object whose fields hold the same numbers
  // still fold differently.
  h.write_u64(target.value.index());
  if (const auto* cell = std::get_if<components::NavCell>(&target.value)) {
    h.write_u16(cell->rx);
    h.write_u16(cell->ry);
  } else {
    h.write_u64(std::get<components::NavObject>(target.value).id);
  }
}

void fold_optional_target(StateHasher& h, const std::optional<NavTargetRef>& target) {
  // The presence word keeps neighbouring optional targets apart: a lone target in the first of
  // three slots folds as 1, target, 0, 0, and in the second as 0, 1, target, 0.
  h.write_u64(target ? 1 : 0);
  if (target) fold_target(h, *target);
}

void fold_targets(StateHasher& h, std::span<const NavTargetRef> targets) {
  h.write_u64(targets.size());
  for (const NavTargetRef& target : targets) fold_target(h, target);
}

// The section id of the waypoint list.
constexpr std::uint32_t kNavListSection = 1452;

}  // namespace

// Written out by hand, so a new member must be added here and in the assignment below or copies
// will miss it. The copy may report no overflow where the source has one at default values; the
// two still compare equal and fold to the same hash.
NavigationState::NavigationState(const NavigationState& other)
    : neighbor_state(other.neighbor_state),
      path_runtime(other.path_runtime),
      path_replay(other.path_replay),
      nav_com(other.nav_com),
      pending_destination_setter(other.pending_destination_setter),
      threat_avoidance_coefficient(other.threat_avoidance_coefficient),
      overflow_(util::sparse::Sparse<NavOverflow>::from_value(other.overflow())) {}

NavigationState& NavigationState::operator=(const NavigationState& other) {
  if (this == &other) return *this;
  // Member by member, so the stored path keeps its storage.
  neighbor_state = other.neighbor_state;
  path_runtime = other.path_runtime;
  path_replay = other.path_replay;
  nav_com = other.nav_com;
  pending_destination_setter = other.pending_destination_setter;
  threat_avoidance_coefficient = other.threat_avoidance_coefficient;
  overflow_ = util::sparse::Sparse<NavOverflow>::from_value(other.overflow());
  return *this;
}

void NavigationState::store_overflow(NavOverflow overflow) {
  overflow_ = util::sparse::Sparse<NavOverflow>::from_value(std::move(overflow));
}

void NavigationState::queue_nav_list(const NavTargetRef& target, bool close_loop) {
  NavOverflow& o = overflow_.write();
  // With entries A and B, a closing call leaves A, B and only sets the loop flag. On an empty list
  // the same call falls through and appends the target as the first entry.
  if (close_loop && !o.nav_list.empty()) {
    o.nav_list_loops = true;
    return;
  }
  // The flag is stored apart from the entries, so one left over from an earlier list must be
  // cleared before a new list starts. Appending to a list that has entries keeps its flag.
  if (o.nav_list.empty()) o.nav_list_loops = false;
  o.nav_list.push_back(target);
}

void NavigationState::prepend_nav_list(const NavTargetRef& target) {
  auto& list = overflow_.write().nav_list;
  // The loop flag is not touched, so a looping list goes on looping with the target as its new
  // head.
  list.insert(list.begin(), target);
}

void NavigationState::push_nav_queue_front(const NavTargetRef& target) {
  auto& queue = overflow_.write().nav_queue;
  queue.insert(queue.begin(), target);
}

std::optional<NavTargetRef> NavigationState::pop_nav_queue_front() {
  // The test uses the read side because write() would create a record for an object that has none.
  if (!overflow_.is_present() || overflow_->nav_queue.empty()) return std::nullopt;
  auto& queue = overflow_.write().nav_queue;
  // Copied out before the erase, since a reference to the front would afterwards name the next
  // entry or none at all.
  NavTargetRef first = queue.front();
  queue.erase(queue.begin());
  return first;
}

void NavigationState::clear_nav_com_aux() {
  if (overflow_.is_present()) overflow_.write().nav_com_aux.reset();
}

// The order of the writes is part of the hash: moving, adding or dropping one changes the result
// for the same state.
void NavigationState::fold_hash(StateHasher& h) const {
  h.write_i16(neighbor_state.cell.first);
  h.write_i16(neighbor_state.cell.second);
  h.write_u64(path_replay.directions.size());
  h.write(path_replay.directions);
  h.write_u16(path_replay.cursor);
  if (const auto& reference = path_replay.reference_cell) {
    h.write_u64(1);
    h.write_i16(reference->first);
    h.write_i16(reference->second);
  } else {
    h.write_u64(0);
  }
  // The overflow fields, read once from the record or the shared default.
  const NavOverflow& o = overflow();
  fold_optional_target(h, o.nav_com_aux);
  fold_optional_target(h, nav_com);
  fold_optional_target(h, o.suspended_nav_com);
  fold_targets(h, o.nav_queue);
  // An empty list that does not loop adds nothing at all, not even a zero length, unlike the
  // NavQueue above. The section id goes in only together with the list and its flag.
  if (!o.nav_list.empty() || o.nav_list_loops) {
    h.write_u32(kNavListSection);
    fold_targets(h, o.nav_list);
    h.write_u8(o.nav_list_loops ? 1 : 0);
  }
}

NavigationRecord NavigationRecord::of(const NavigationState& state) {
  const NavOverflow& o = state.overflow();
  return NavigationRecord{.neighbor_state = state.neighbor_state,
                          .path_runtime = state.path_runtime,
                          .path_replay = state.path_replay,
                          .nav_com_aux = o.nav_com_aux,
                          .nav_com = state.nav_com,
                          .suspended_nav_com = o.suspended_nav_com,
                          .nav_queue = o.nav_queue,
                          .nav_list = o.nav_list,
                          .nav_list_loops = o.nav_list_loops,
                          .pending_destination_setter = state.pending_destination_setter,
                          .threat_avoidance_coefficient = state.threat_avoidance_coefficient};
}

// Callable only on an rvalue because the path and both lists are moved out of the record. Handing
// the overflow over through store_overflow means a record with only default values there yields a
// state without an overflow.
NavigationState NavigationRecord::into_state() && {
  NavigationState state;
  state.neighbor_state = neighbor_state;
  state.path_runtime = path_runtime;
  state.path_replay = std::move(path_replay);
  state.nav_com = nav_com;
  state.pending_destination_setter = pending_destination_setter;
  state.threat_avoidance_coefficient = threat_avoidance_coefficient;
  // Designated initializers must follow the declaration order of NavOverflow, which differs from
  // the order of the record's fields.
  state.store_overflow(NavOverflow{.nav_queue = std::move(nav_queue),
                                   .nav_list = std::move(nav_list),
                                   .nav_com_aux = nav_com_aux,
                                   .suspended_nav_com = suspended_nav_com,
                                   .nav_list_loops = nav_list_loops});
  return state;
}

void queue_nav_list(game_entity::GameEntity& object, const NavTargetRef& target, bool close_loop) {
  object.names_unread = true;
  object.navigation.queue_nav_list(target, close_loop);
}

void prepend_nav_list(game_entity::GameEntity& object, const NavTargetRef& target) {
  object.names_unread = true;
  object.navigation.prepend_nav_list(target);
}

void push_nav_queue_front(game_entity::GameEntity& object, const NavTargetRef& target) {
  object.names_unread = true;
  object.navigation.push_nav_queue_front(target);
}

// The mark is set even when the queue turns out to be empty and nothing is removed.
std::optional<NavTargetRef> pop_nav_queue_front(game_entity::GameEntity& object) {
  object.names_unread = true;
  return object.navigation.pop_nav_queue_front();
}

// The suspended target, the NavQueue and the waypoint list are left alone; only the auxiliary
// target gives way to the new NavCom.
void publish_nav_com(game_entity::GameEntity& object, const NavTargetRef& target) {
  object.names_unread = true;
  object.navigation.clear_nav_com_aux();
  object.navigation.nav_com = target;
  object.navigation.pending_destination_setter = false;
  object.release_fire_particle_system();
}

// The cell's high-bridge mark is its structural bridge flag; a coordinate
// whose cell the grid does not hold stays as it is.
std::optional<components::DriveCoord> adjusted_destination(
    components::DriveCoord& destination, const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  // The zero coordinate means no destination. The empty answer travels on through refresh_layer
  // and empties the stored one.
  if (destination == components::DriveCoord{}) return std::nullopt;
  if (terrain == nullptr) return destination;
  // A cell spans 256 units, so x = 2688 falls in cell 10.
  const auto index = terrain->native_fixed_cell_index(static_cast<std::int16_t>(destination.x / 256),
                                                      static_cast<std::int16_t>(destination.y / 256));
  if (!index || !terrain->cells[*index].bridge_facts.has_flag(map::bridge_facts::kStructuralBridgeFlag)) {
    return destination;
  }
  // This fixed rise stands when the terrain gives no corrected deck level or no supported ground
  // at the point.
  std::int32_t rise = ground_pose::kDeckRiseLeptons;
  if (const auto deck = terrain->corrected_high_bridge_deck_at(*index)) {
    const ground_pose::WorldXy xy{destination.x, destination.y};
    if (const auto ground = ground_pose::supported_ground(ground_pose::ground_at(xy, terrain, nullptr), xy)) {
      // A z equal to the ground height ends exactly at the deck's height, because the ground is
      // subtracted here and z is added below.
      rise = std::int32_t{*deck} * ground_pose::kLevelLeptons - *ground;
    }
  }
  // The argument itself is raised, so passing the same variable in again would add the rise a
  // second time.
  destination.z += rise;
  return destination;
}

namespace {

using locomotion::drive_locomotion::DriveRuntime;
using rules::locomotor_type::LocomotorKind;

// The runtime of the first Drive layer down the piggyback chain; null when
// that layer holds another payload or there is none.
const DriveRuntime* drive_slot(const locomotor::LocomotorState& top) {
  for (const locomotor::LocomotorState* s = &top; s != nullptr; s = s->piggyback.get()) {
    if (s->kind == LocomotorKind::Drive) return s->runtime_payload.get_if<DriveRuntime>();
  }
  return nullptr;
}

// A Drive layer stores the destination (a reset track state first when it
// has none). Any other layer hands it to the layer stashed beneath, a Ship
// layer after installing its reset track state; the last layer answers
// false.
bool refresh_layer(locomotor::LocomotorState& layer, const std::optional<components::DriveCoord>& destination) {
  if (layer.kind == LocomotorKind::Drive) {
    // The track state has to be installed before it can take a destination; if that fails, the
    // store is skipped and the answer is false.
    return layer.ensure_installed_track_state() && layer.store_track_destination(false, destination);
  }
  if (layer.kind == LocomotorKind::Ship) layer.ensure_installed_track_state();
  if (!layer.piggyback) return false;
  return refresh_layer(*layer.piggyback, destination);
}

}  // namespace

bool refresh_drive_destination_coord(game_entity::GameEntity& object, components::DriveCoord destination,
                                     const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain,
                                     std::int32_t frame, bool warping) {
  if (!object.locomotor) return false;
  const DriveRuntime* slot = drive_slot(*object.locomotor);
  if (slot == nullptr) return false;
  // A Drive layer without a retained state counts as having no destination.
  const std::optional<components::DriveCoord> current = slot->retained ? slot->retained->destination : std::nullopt;
  if (destination == components::DriveCoord{} && !current) return false;
  // Compares the coordinate as given, before any bridge rise, with the stored one, which may
  // already be raised.
  if (current == destination) return false;
  if (object.parasite.paralysis.time_left(frame) > 0 || warping) return false;
  const auto adjusted = adjusted_destination(destination, terrain);
  return refresh_layer(*object.locomotor, adjusted);
}

bool begin_foot_destination(entity_store::EntityStore& store, FootDestinationHost& host, std::uint64_t id,
                            bool setting) {
  game_entity::GameEntity* object = store.get_mut(id);
  if (object == nullptr) return false;
  // Decided before anything is changed. The host is asked only when a destination is being set and
  // no lift swap is active.
  const bool held = setting && !object->lift->swap_active && host.held_aboard(*object);
  // Runs before the refusal below, so an object held aboard loses its auxiliary target even though
  // the answer is false.
  object->navigation.clear_nav_com_aux();
  if (held) return false;
  if (setting && object->lift->target) host.queue_lift_release(id);
  return true;
}

std::optional<std::uint64_t> TrackFollowers::next(const entity_store::EntityStore& store) {
  // The first car joins the seen set too, so a chain looping back to it
  // ends there.
  if (pending_) {
    // The first car is handed out without a look in the store; if it is missing, the following
    // call ends the chain.
    last_ = pending_;
    pending_.reset();
    seen_.insert(*last_);
    return last_;
  }
  if (!last_) return std::nullopt;
  const game_entity::GameEntity* car = store.get(*last_);
  const auto follower = car == nullptr ? std::nullopt : car->seldom->unit_follower;
  // The insert comes last, so only a follower that passed the other tests is marked as seen. With
  // engine 1 and cars 2 and 3, where 3 points back to 2, the calls give 2, 3 and then nothing.
  if (!follower || *follower == *last_ || store.get(*follower) == nullptr || !seen_.insert(*follower).second) {
    // Forgetting the last car makes the end final: later calls return nothing as well.
    last_.reset();
    return std::nullopt;
  }
  last_ = follower;
  return last_;
}

std::optional<TrackFollowers> train_cars_to_stop(const entity_store::EntityStore& store, StopHost& host,
                                                 std::uint64_t id) {
  const game_entity::GameEntity* engine = store.get(id);
  if (engine == nullptr || !engine->seldom->unit_follower || engine->seldom->is_unit_follower) return std::nullopt;
  if (!host.is_train(*engine) || !engine->locomotor) return std::nullopt;
  // Only the top layer counts here; a Drive layer stashed beneath another kind does not make a
  // moving train.
  const auto kind = engine->locomotor->kind;
  if (kind != locomotor::LocomotorKind::Drive && kind != locomotor::LocomotorKind::Ship) return std::nullopt;
  const auto head = engine->locomotor->track_head(kind == locomotor::LocomotorKind::Ship);
  // Both the outer answer and the value inside it must be set.
  if (!head || !*head) return std::nullopt;
  return TrackFollowers(id, *engine->seldom->unit_follower);
}

util::Result<void> locomotor_stop_moving(const entity_store::EntityStore& store, StopHost& host, std::uint64_t id) {
  auto engine_cars = train_cars_to_stop(store, host, id);
  // A missing object, a plain unit and a train that is not moving all end up here, with a single
  // stop passed to the host.
  if (!engine_cars) return host.stop_active_locomotor(id);
  struct Entry {
    std::uint64_t id;
    TrackFollowers cars;
  };
  // An explicit stack replaces recursion: each entry is an engine with the walk along its cars.
  // Engine 1 with plain cars 2 and 3 is stopped in the order 2, 3, 1.
  std::vector<Entry> stack;
  stack.push_back({id, std::move(*engine_cars)});
  // Holds the engines already put on the stack, so trains that link back to each other cannot push
  // one another forever.
  std::set<std::uint64_t> seen{id};
  while (!stack.empty()) {
    const auto car = stack.back().cars.next(store);
    if (!car) {
      // The id is copied first because pop_back destroys the entry it lives in.
      const std::uint64_t done = stack.back().id;
      stack.pop_back();
      // On failure the objects stopped so far stay stopped, and those still waiting on the stack,
      // engine included, are not reached.
      if (auto r = host.stop_active_locomotor(done); !r) return r;
      continue;
    }
    auto own_cars = train_cars_to_stop(store, host, *car);
    // A car that heads no moving train of its own, or whose walk was already started, is stopped
    // directly. Otherwise its own cars are stopped before it.
    if (!own_cars || !seen.insert(*car).second) {
      if (auto r = host.stop_active_locomotor(*car); !r) return r;
      continue;
    }
    stack.push_back({*car, std::move(*own_cars)});
  }
  return {};
}

// Both intake checks build their error here, so a single target and a whole state are refused in
// the same words. Being no template, it also keeps fmt out of the header.
util::Error off_map_error(const components::NavCell& cell) {
  return util::Error(fmt::format("navigation cell ({}, {}) is off the map", cell.rx, cell.ry));
}

}  // namespace sim::movement::navcom
