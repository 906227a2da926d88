#pragma once

// The jumpjet flight host's short operations over the world: the owner's
// facts, the cells' heights, land types, bridges, sub-cells and air slots,
// the landing claims of other jumpjets and the small writes on the owner.
// The world's cruise host (sim::world::jumpjet_cruise) answers the flight
// step through them. Reads answer their neutral value (false, 0, none) for
// a missing owner or without a terrain grid; the writes that need the owner
// stop the program when it is gone.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/locomotion/jumpjet_flight.h"
#include "util/native_x87.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::pathfinding::core {
class PathGrid;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::jumpjet_flight {

using components::DriveCoord;
using locomotion::jumpjet_flight::CellXy;
using locomotion::jumpjet_flight::HighBridgeDeck;
using locomotion::jumpjet_flight::OwnerKind;

// The height an occupied cell without a building adds to its ground.
inline constexpr std::int32_t kOccupantTopHeight = 85;

// The owner's kind from its category.
OwnerKind owner_kind(const game_entity::GameEntity& owner);
// The body facing at the frame: the timed turn's value while one runs.
std::uint16_t body_facing(const game_entity::GameEntity& owner, std::int32_t frame);
// The owner's coordinate: X and Y from its cell and sub-cell position, Z
// its world height.
DriveCoord location(const Simulation& world, const game_entity::GameEntity& owner);
// The cell of a lepton position, each coordinate over 256 toward zero.
CellXy cell_of(const DriveCoord& position);
// The air-tracker cell; (0, 0) without air state.
CellXy tracker_cell(const game_entity::GameEntity& owner);
// The locomotor's balloon-hover flag; an owner without a locomotor stops
// the program.
bool balloon_hover(const game_entity::GameEntity& owner);
// The queued or the current mission is Enter.
bool mission_is_seven(const game_entity::GameEntity& owner);
// The owner is stored and runs a jumpjet locomotor.
bool has_installed_jumpjet(const Simulation& world, std::uint64_t id);
// The height above the surface (air_movement::current_fly_height).
std::int32_t height_above_ground(const Simulation& world, const game_entity::GameEntity& owner);

// The world coordinate of the cell's centre.
DriveCoord cell_coords(const Simulation& world, CellXy cell);
// The supported ground height at the position; 0 without ground.
std::int32_t floor_height(const Simulation& world, const pathfinding::core::PathGrid* bridges, std::int32_t x,
                          std::int32_t y);
// The land type of the position's cell; 0 without a terrain grid or for the
// dummy cell.
std::uint32_t cell_land_type(const Simulation& world, const DriveCoord& position);
// The cell's high-bridge flag; false without a terrain grid.
bool cell_high_bridge_at(const Simulation& world, CellXy cell);
// No deck without a terrain grid or off a bridge cell; the corrected deck
// level x 104; or a deck at the ground + 416 when the correction finds none.
HighBridgeDeck high_bridge_deck(const Simulation& world, std::int32_t x, std::int32_t y);
// The ground at the centre of the position's cell (level x 104), plus the
// art height of a building on its ground layer, or plus 85 when anything
// else stands there. A cell coordinate with bit 15 set answers the ground.
std::int32_t cell_top_height(const Simulation& world, const rules::ruleset::RuleSet& rules, std::int32_t x,
                             std::int32_t y);
// True for a sub-cell above 7 or a negative coordinate; otherwise whether
// the sub-cell's bit is clear in the cell's raw byte of the layer.
bool sub_cell_free(const Simulation& world, CellXy cell, std::int32_t sub_cell, bool high);
// The smallest id of another airborne jumpjet (phase not 0) whose
// destination lies in the cell.
std::optional<std::uint64_t> landing_cell_claimed_by(const Simulation& world, std::uint64_t owner, CellXy cell);

// The air-slot grid.
std::optional<std::uint64_t> air_slot_holder(const Simulation& world, CellXy cell);
bool air_slot_empty_at(const Simulation& world, CellXy cell);
bool air_slot_taken_at(const Simulation& world, std::uint64_t owner, CellXy cell);
bool holds_air_slot_at(const Simulation& world, std::uint64_t owner, CellXy cell);
void release_air_slot_at(Simulation& world, CellXy cell);

// The facing of a deploying owner: with the Onyx extension playing, none
// unless its type resolves with Onyx rules, and the type's own DeployDir x
// 8192 when set; otherwise the general DeployDir x 256.
std::optional<std::uint16_t> deploy_facing(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                           const game_entity::GameEntity& owner);
// The 16-bit direction from the owner toward the coordinate.
std::uint16_t facing_toward(const DriveCoord& from, const DriveCoord& to);

// Writes; the owner must exist.
void set_on_bridge(Simulation& world, std::uint64_t id);
void clear_drop_credit(Simulation& world, std::uint64_t id);
// min(value, 1.0) for a positive value, 0 for zero, negatives and NaN.
void set_speed_fraction(Simulation& world, std::uint64_t id, util::native_x87::NativeF64Bits value);
// Stores the cell-marked flag and answers the previous one ("marked Foot
// exists").
bool replace_marked_byte(Simulation& world, std::uint64_t id, bool value);
// The owner's exact height.
void set_object_z(Simulation& world, std::uint64_t id, std::int32_t z);
// The body facing snaps to the value (no turn under way).
void snap_body_facing(Simulation& world, std::uint64_t id, std::uint16_t facing);
// The body starts a timed turn toward the value at the frame.
void turn_body_toward(Simulation& world, std::uint64_t id, std::uint16_t facing);
// Whether the world has a playfield and its diamond holds the cell.
bool playfield_contains(const Simulation& world, CellXy cell);

}  // namespace sim::world::jumpjet_flight
