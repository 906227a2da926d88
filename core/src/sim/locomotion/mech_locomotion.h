#pragma once

// Walking machines: they step from head point to head point like infantry,
// but turn their whole body first and step only while no turn runs, and
// they crush certain overlays in the next cell of their path.

#include <cstdint>
#include <optional>
#include <variant>

#include "sim/components/components.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/track_fresh.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace rules::object_type {
struct ObjectType;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::movement::facing_class {
struct FacingClass;
}

namespace sim::locomotion::mech_locomotion {

using components::DriveCoord;
using game_entity::GameEntity;
using movement::ground_pose::PathGrid;
using movement::ground_pose::ResolvedTerrainGrid;
using movement::ground_pose::WorldCoord;
using pathfinding::passability::OverlayGridHost;
using track_fresh::VeterancyLevel;
using util::native_x87::NativeF64Bits;

// The world around a mech's step. The entity answered for an id stays valid
// until the next call that may change the world's entity list.
class MechHost {
 public:
  virtual ~MechHost() = default;
  // The live entity, or null when it has left the world.
  virtual GameEntity* entity(std::uint64_t id) = 0;
  // Null when the entity's type cannot be resolved.
  virtual const rules::object_type::ObjectType* object_type(const GameEntity& entity) = 0;
  // Marks (add) or withdraws the entity's raw occupation at a lepton point.
  virtual void object_raw_receiver_at(GameEntity& entity, const WorldCoord& point, bool add) = 0;
  // Whether the cell holds a crate mark whose overlay type is a crate.
  virtual bool crate_mark_at(std::int16_t x, std::int16_t y) = 0;
  virtual void append_trigger_trace(std::uint8_t kind, std::uint64_t id, std::int16_t x, std::int16_t y) = 0;
  // The entity's speed after veterancy and the other adjustments, with the
  // rule set's speed constant.
  virtual std::int32_t adjusted_speed(const GameEntity& entity, const rules::object_type::ObjectType& type) = 0;
  // The extension modules' speed factor on the base 1.0, when one applies.
  virtual std::optional<NativeF64Bits> speed_modifier(const GameEntity& entity) = 0;
  // The step length of a speed at the applied fraction and the factor.
  virtual std::int32_t owner_current_speed_from_native_fraction(std::int32_t speed, NativeF64Bits fraction,
                                                                NativeF64Bits factor) = 0;
  virtual bool foot_occupation_enabled(const GameEntity& entity) = 0;
  virtual void suspend_foot_occupation(GameEntity& entity) = 0;
  virtual void clear_blocked_delay_mark(GameEntity& entity) = 0;
  // Stores the entity's foot marked byte and answers the old one.
  virtual std::uint8_t replace_foot_marked_byte(GameEntity& entity, std::uint8_t value) = 0;
  virtual void foot_set_location(GameEntity& entity, const WorldCoord& location) = 0;
  virtual void clear_ion_blast_lift(GameEntity& entity) = 0;
  // The walk's crossing into another cell at the new location.
  virtual void run_walk_boundary(GameEntity& entity, const WorldCoord& location) = 0;
  virtual bool is_crusher(VeterancyLevel level, const GameEntity& entity) = 0;
  // Gives the entity a rocking state at rest when it has none, then sets its
  // forwards velocity to the single-precision -0.01.
  virtual void tilt_forwards_for_crush(GameEntity& entity) = 0;
};

struct MechGrids {
  const ResolvedTerrainGrid* terrain = nullptr;
  const PathGrid* path_grid = nullptr;
  const OverlayGridHost* overlays = nullptr;
};

// Installs the head (a supplied head whose (x, y) or z is not zero) at the
// ground under it, or ground + 416 over a bridge the mech stands more than
// 312 leptons above; clears it otherwise. The raw receiver moves from the
// old head to the new one, or back to the mech itself. With `trace_crates`
// (the world has an overlay registry) a crate under the head is traced.
// Answers whether a head is now set; "retired Mech head owner" when the
// owner is gone, "Mech head requires map cells" for a head without a
// terrain grid.
util::Result<bool> mech_set_head(MechHost& host, const MechGrids& grids, std::uint64_t owner,
                                 const std::optional<DriveCoord>& head, bool trace_crates);

namespace mech_step {
struct Walking {
  friend bool operator==(Walking, Walking) = default;
};
struct Arrived {
  DriveCoord head;
  friend bool operator==(Arrived, Arrived) = default;
};
struct NotMech {
  friend bool operator==(NotMech, NotMech) = default;
};
}  // namespace mech_step
// Variant index = the answer's value.
using MechStep = std::variant<mech_step::Walking, mech_step::Arrived, mech_step::NotMech>;

// While the rotation rate (read as signed) is at least 1 and frames of the
// turn remain at the frame.
bool body_turn_running(const movement::facing_class::FacingClass& facing, std::int32_t frame);

// Advances a mech one step toward its head: arrived within 16 leptons,
// otherwise a turn toward the head and, once no turn runs, a step of the
// owner's current speed.
MechStep process_mech_head(MechHost& host, const MechGrids& grids, std::uint64_t owner, std::int32_t frame);

// A crusher whose next step leads into a cell with an overlay of type 0
// slows for the crush and, when its type tilts, rocks forwards.
void mech_crush_ahead(MechHost& host, const MechGrids& grids, std::uint64_t owner);

}  // namespace sim::locomotion::mech_locomotion
