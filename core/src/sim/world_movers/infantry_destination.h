#pragma once

// An infantryman's new movement destination, the radio step of an entry it
// means to make into an object, and the placement of infantry on the five
// spots of a cell. The world's stores are read and written directly; the
// subsystems not built yet (houses, radio, the locomotor processes, the map
// substrate, the follow-up queues) are reached through the services below.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/infantry_scatter.h"
#include "sim/occupancy/raw_occupation.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::rng {
class SimRng;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::infantry_destination {

using components::DriveCoord;
using components::NavTargetRef;
using frame_inputs::FrameInputs;
using movement::scatter_cell::CellXy;

inline constexpr std::int32_t kDoUp = 7;
inline constexpr std::uint32_t kRadioHello = 2;
inline constexpr std::uint32_t kRadioOverAndOut = 3;
inline constexpr std::uint32_t kRadioDockingRequest = 14;
inline constexpr std::uint32_t kRadioYes = 1;

// What arming an entry by radio leaves to do.
enum class EntryArm : std::uint8_t {
  // Not armed: the infantryman goes on with an ordinary destination.
  NotArmed = 0,
  // The target is busy: the infantryman stops and waits.
  Wait = 1,
  // The radio exchange took the infantryman in hand.
  Taken = 2,
};

// What the destination and its radio step reach outside the world's own
// stores. Calls are made on the simulation thread with exclusive access to
// the world; an id that names no stored object gets the neutral answer
// (false, none, 0). Calls marked "may queue follow-ups" leave them queued;
// the caller applies them right after the call.
class InfantryDestinationServices {
 public:
  virtual ~InfantryDestinationServices() = default;

  // Houses: the owner house's human flag, or its player-control flag when
  // the rule policy counts player control as human; false for an owner not
  // found.
  virtual bool owner_human(const Simulation& world, const FrameInputs& inputs, std::uint64_t id) const = 0;
  // Houses: whether the owner house is in a warp.
  virtual bool owner_is_warping(const Simulation& world, std::uint64_t id) const = 0;

  // Map substrate: the overlay index of a cell, none without one.
  virtual std::optional<std::int32_t> cell_overlay(const Simulation& world, CellXy cell) const = 0;
  virtual bool has_overlay_registry(const Simulation& world) const = 0;
  // The overlay registry's flags of an overlay.
  virtual std::uint32_t overlay_flags(const Simulation& world, std::int32_t overlay) const = 0;
  // Cell grids: the passability answer of the cell for the object and the
  // class byte (its type's SpeedType), asked with both query flags set;
  // none when the object is gone.
  virtual std::optional<std::int32_t> cell_passability(const Simulation& world, std::uint64_t id, CellXy cell,
                                                       std::uint8_t class_byte) const = 0;

  // Ground pose: the coordinate of an id that names no stored object (a
  // projectile, an animation), none when nothing answers.
  virtual std::optional<DriveCoord> target_get_coords(const Simulation& world, std::uint64_t id) const = 0;
  // Docking: a structure's navigation coordinate asked on behalf of the
  // requester; a type error as its text.
  virtual util::Result<DriveCoord> structure_navigation_coordinate(const Simulation& world,
                                                                   const game_entity::GameEntity& building,
                                                                   std::optional<std::uint64_t> requester) const = 0;

  // Locomotors: stops the infantryman's driver; may queue follow-ups.
  virtual util::Result<void> stop_driver(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Infantry actions: a Do action request; true when the action changed;
  // may queue follow-ups.
  virtual util::Result<bool> do_action(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t doing,
                                       bool force, bool random_start) = 0;
  // The foot null destination and its answer; may queue follow-ups.
  virtual bool foot_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The jumpjet infantry destination for the target with the type's
  // hover-attack flag: the target to head for, or none when there is none.
  virtual util::Result<std::optional<NavTargetRef>> prepare_jumpjet_destination(Simulation& world, FrameInputs& inputs,
                                                                                std::uint64_t id,
                                                                                const NavTargetRef& target,
                                                                                bool hover_attack) = 0;
  // Begins a foot destination with its flag set; false when it refused.
  // May queue follow-ups.
  virtual bool begin_foot_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      const NavTargetRef& destination) = 0;
  // The teleport locomotor's move to the coordinate; may queue follow-ups.
  virtual util::Result<bool> teleport_move_to(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                              const DriveCoord& destination) = 0;
  // The jumpjet locomotor's foot destination.
  virtual bool jumpjet_foot_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                        const NavTargetRef& destination) = 0;
  // The hover move-to: 0 when the object is no hover, 1 when it stored the
  // destination, 2 when it stored it and restarted its hover.
  virtual std::uint8_t hover_move_to(Simulation& world, std::uint64_t id, const DriveCoord& destination) = 0;
  // Takes the first path step of a move the ground move-to accepted.
  virtual util::Result<void> hover_move_to_path_step(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Radio: sends the message without payload; the reply (1 yes, 10 no).
  virtual std::uint32_t transmit_radio(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                                       std::uint32_t message) = 0;
  // Radio: hands the message from the sender to the receiver; the reply.
  virtual std::uint32_t receive_radio(Simulation& world, FrameInputs& inputs, std::uint64_t receiver,
                                      std::uint64_t from, std::uint32_t message) = 0;
};

// Two navigation targets name the same target: both present and, with a
// terrain grid, two cells resolving to one fixed cell (or both to none);
// otherwise equal tags and equal cells or ids.
bool same_target(const Simulation& world, const std::optional<NavTargetRef>& current, const NavTargetRef& target);

// The coordinate a navigation target stands for on behalf of the requester.
util::Result<DriveCoord> target_coordinate(const Simulation& world, InfantryDestinationServices& services,
                                           const NavTargetRef& target, std::optional<std::uint64_t> requester);

// The destination checks over the world.
class WorldDestinationHost final : public movement::infantry_scatter::DestinationHost {
 public:
  WorldDestinationHost(const Simulation& world, const FrameInputs& inputs, InfantryDestinationServices& services)
      : world_(world), inputs_(inputs), services_(services) {}
  std::optional<movement::infantry_scatter::DestinationFacts> destination_facts(std::uint64_t id) const override;
  util::Result<movement::scatter_cell::ScatterSource> nav_target_coordinate(const NavTargetRef& target) const override;
  bool has_map_cells() const override;
  std::optional<std::int32_t> cell_overlay(CellXy cell) const override;
  bool has_overlay_registry() const override;
  std::uint32_t overlay_flags(std::int32_t overlay) const override;
  movement::scatter::Moving is_moving(std::uint64_t id) const override;
  std::optional<std::int32_t> cell_passability(std::uint64_t id, CellXy cell, std::uint8_t class_byte) const override;
  std::optional<movement::scatter_cell::ScatterSource> coordinate(std::uint64_t id) const override;

 private:
  const Simulation& world_;
  const FrameInputs& inputs_;
  InfantryDestinationServices& services_;
};

// Gives the infantryman the target as its destination. True when it was
// taken or is to be ignored; false when the operation does not apply to the
// object, its locomotor did not take it, or the target is an off-map cell.
util::Result<bool> assign_infantry_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               const NavTargetRef& target, InfantryDestinationServices& services);

// The radio step of an entry into the target object.
EntryArm infantry_enter_radio_arm(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint64_t target,
                                  InfantryDestinationServices& services);

// A placement reads the world's raw occupation and occupancy besides the
// gate lookups and the terrain.
//
// The world position of a free spot of the cell's ground layer for an
// infantryman arriving at the position: the cell's corner plus the spot's
// offset, at the ground height under the requested position. None when no
// spot is free.
util::Result<std::optional<DriveCoord>> place_infantry_spot_in_cell(
    const Simulation& world, rng::SimRng& generator, const movement::bump_crush::CrushHost& gates,
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, occupancy::RawCell cell,
    movement::ground_pose::WorldXy position);

// A free spot of the ground cell under the position: the plain cell
// (position / 256) without a terrain grid; with one, the grid's cell, a
// position off the grid meaning the detached dummy cell.
movement::bump_crush::Placement place_infantry_in_ground_cell(
    const Simulation& world, rng::SimRng& generator, const movement::bump_crush::CrushHost& gates,
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, movement::ground_pose::WorldXy position);

}  // namespace sim::world::infantry_destination
