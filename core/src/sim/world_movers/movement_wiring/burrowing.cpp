// The burrowing setter over the world: the unit, its type, locomotor,
// height, the terrain cells and the navigation writes are the world's; the
// zone grid's answers (bridge records and endpoints, zones, reach, zone
// cost, nearby cells) go to the neighbours.

#include <utility>

#include "map/resolved_terrain/grid.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/movement/burrowing.h"
#include "sim/movement/motion_query.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/movement_wiring/tunnel.h"

namespace sim::world::movement_wiring {

namespace {

namespace bw = movement::burrowing;
using game_entity::GameEntity;

// The answer cell_flags gives when there is no terrain grid. It reads the same as a cell with no
// bits set, so only has_terrain tells the two cases apart.
constexpr std::uint16_t kNoFlags = 0;

// Lets the burrowing setter run against the live world through an abstract host. Methods that
// touch the entity look it up by id on every call and keep no pointer between calls. A missing
// unit reads as nullopt or false in those lookups, and writes to it do nothing. The host owns
// neither the services nor the world, so it must not outlive them.
class WorldBurrowingHost final : public bw::BurrowingHost {
 public:
  explicit WorldBurrowingHost(WorldModuleServices& services)
      : services_(services), world_(services.world()), neighbours_(services.neighbours()), tunnel_(services) {}

  bool unit_present(std::uint64_t unit) override { return world_.substrate.store.get(unit) != nullptr; }
  // The zone comes from the unit's type in the rules, not from the entity. An absent unit and a
  // type that cannot be resolved both give nullopt, so callers needing the difference must ask
  // unit_present.
  std::optional<bw::MovementZone> type_movement_zone(std::uint64_t unit) override {
    const GameEntity* e = world_.substrate.store.get(unit);
    const auto* type = e != nullptr ? world_reads::object_type_of(world_, services_.inputs().rules, *e) : nullptr;
    if (type == nullptr) return std::nullopt;
    return type->movement.movement_zone;
  }
  std::optional<bw::LocomotorKind> locomotor_kind(std::uint64_t unit) override {
    const GameEntity* e = world_.substrate.store.get(unit);
    if (e == nullptr || !e->locomotor) return std::nullopt;
    return e->locomotor->kind;
  }
  // The motion query answers with a value of its own rather than a plain bool, and only kTrue
  // counts as moving here.
  bool is_moving(std::uint64_t unit) override {
    const GameEntity* e = world_.substrate.store.get(unit);
    return e != nullptr && movement::motion_query::is_moving(*e) == movement::motion_query::kTrue;
  }
  bool on_bridge(std::uint64_t unit) override {
    const GameEntity* e = world_.substrate.store.get(unit);
    return e != nullptr && e->on_bridge.value;
  }
  bool foot_should_be_on_bridge(std::uint64_t unit) override { return tunnel_.foot_should_be_on_bridge(unit); }
  std::optional<DriveCoord> navigation_coordinate(std::uint64_t unit) override { return tunnel_.location(unit); }
  std::int32_t height(std::uint64_t unit) override { return tunnel_.height(unit); }
  std::optional<DriveCoord> target_coords(const NavTargetRef& target) override { return tunnel_.target_coords(target); }

  bool has_terrain() override { return world_.resolved_terrain_grid() != nullptr; }
  // A cell spans 256 coordinate units and the division drops the remainder, so x = 700 gives cell
  // 2, as does every x from 512 to 767. A unit without a location yields the cell of a default
  // coordinate, which looks like a real answer; navigation_coordinate shows whether there was one.
  bw::Cell navigation_cell(std::uint64_t unit) override {
    const auto at = navigation_coordinate(unit).value_or(DriveCoord{});
    return {static_cast<std::int16_t>(at.x / 256), static_cast<std::int16_t>(at.y / 256)};
  }
  // Takes the second half of the projected pair and keeps its low 16 bits.
  std::uint16_t cell_flags(bw::Cell cell) override {
    const auto* terrain = world_.resolved_terrain_grid();
    if (terrain == nullptr) return kNoFlags;
    return static_cast<std::uint16_t>(terrain->cellclass_projection_view(cell.x, cell.y).second);
  }
  bool cell_allows_burrowing(bw::Cell cell) override { return tunnel_.cell_allows_burrowing({cell.x, cell.y}); }
  // Falls back to the cell passed in when there is no terrain or no allocated cell, so the result
  // does not reveal a failed lookup.
  bw::Cell canonical_cell(bw::Cell cell) override {
    const auto* terrain = world_.resolved_terrain_grid();
    const auto found = terrain != nullptr ? terrain->allocated_cell_coord(cell.x, cell.y) : std::nullopt;
    if (!found) return cell;
    return {static_cast<std::int16_t>(found->first), static_cast<std::int16_t>(found->second)};
  }

  // This check and the two for playfield bounds and map size are separate questions for the
  // setter. The calls forwarded to the neighbours do not repeat them here.
  bool has_zone_grid() override { return world_.zone_grid.has_value(); }
  std::optional<bw::HighBridge> high_bridge_record(bw::Cell cell) override {
    return neighbours_.burrowing_high_bridge_record(world_, cell);
  }
  util::Result<bw::Cell> bridge_endpoint(bw::Cell from, bw::Cell to) override {
    return neighbours_.burrowing_bridge_endpoint(world_, from, to);
  }
  std::optional<std::uint32_t> zone_id(bw::Cell cell, bw::MovementZone zone_class, bool on_bridge) override {
    return neighbours_.burrowing_zone_id(world_, cell, zone_class, on_bridge);
  }
  bool has_playfield_bounds() override { return world_.playfield_bounds.has_value(); }
  bool has_map_size() override { return world_.playfield_size_height.has_value(); }
  std::uint8_t can_reach_normal(bw::Cell source, bw::Cell target, bool source_bridge, bool target_bridge) override {
    return neighbours_.burrowing_can_reach_normal(world_, source, target, source_bridge, target_bridge);
  }
  bool cell_in_playfield(bw::Cell cell) override { return tunnel_.cell_in_playfield({cell.x, cell.y}); }
  util::Result<std::int32_t> estimate_zone_cost(bw::Cell source, bw::Cell target) override {
    return neighbours_.burrowing_zone_cost(world_, source, target);
  }
  std::optional<bw::Cell> nearby_passable_cell(bw::Cell around, const bw::NearbyRequest& request) override {
    return neighbours_.burrowing_nearby_passable_cell(world_, around, request);
  }

  // The queue edits below that work directly on the overflow raise this same mark themselves.
  void set_change_mark(std::uint64_t unit) override {
    if (GameEntity* e = world_.substrate.store.get_mut(unit)) e->names_unread = true;
  }
  void prepend_nav_list(std::uint64_t unit, const NavTargetRef& target) override {
    if (GameEntity* e = world_.substrate.store.get_mut(unit)) movement::navcom::prepend_nav_list(*e, target);
  }
  // An absent or empty queue returns early, leaving the mark untouched and storing no overflow.
  void clear_nav_queue(std::uint64_t unit) override {
    GameEntity* e = world_.substrate.store.get_mut(unit);
    if (e == nullptr || e->navigation.nav_queue().empty()) return;
    // This is a local copy, so the cleared queue reaches the unit only through store_overflow.
    // Copying the whole overflow carries its other contents over unchanged.
    auto overflow = e->navigation.overflow();
    overflow.nav_queue.clear();
    e->names_unread = true;
    e->navigation.store_overflow(std::move(overflow));
  }
  // The overflow is created by its first write; the default one is not
  // stored.
  void ensure_nav_overflow(std::uint64_t) override {}
  // Adds at the back without looking for duplicates: appending the same target twice leaves two
  // entries. Storing the edited copy is also what creates the overflow for a unit that had none.
  void append_nav_queue(std::uint64_t unit, const NavTargetRef& target) override {
    GameEntity* e = world_.substrate.store.get_mut(unit);
    if (e == nullptr) return;
    auto overflow = e->navigation.overflow();
    overflow.nav_queue.push_back(target);
    e->names_unread = true;
    e->navigation.store_overflow(std::move(overflow));
  }
  std::optional<NavTargetRef> pop_nav_queue_front(std::uint64_t unit) override {
    GameEntity* e = world_.substrate.store.get_mut(unit);
    if (e == nullptr) return std::nullopt;
    return movement::navcom::pop_nav_queue_front(*e);
  }

 private:
  WorldModuleServices& services_;
  Simulation& world_;
  MovementNeighbours& neighbours_;
  // Location, height, target, bridge and playfield questions go here, so they share one
  // implementation with the tunnel code.
  WorldTunnelHost tunnel_;
};

}  // namespace

// Builds a fresh host for each call, so nothing is cached from one order to the next. An empty
// destination is passed on as it is, and the setter's result, including an error, is returned
// unchanged.
util::Result<movement::burrowing::SetterAnswer> WorldModuleServices::burrowing_setter_destination(
    std::uint64_t unit, const std::optional<NavTargetRef>& destination, bool reset_queue) {
  WorldBurrowingHost host(*this);
  return movement::burrowing::burrowing_setter_destination(host, unit, destination, reset_queue);
}

}  // namespace sim::world::movement_wiring
