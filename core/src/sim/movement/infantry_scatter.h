#pragma once

// The infantry side of scattering and of destination changes: whether an
// infantryman may scatter, the neighbour cell away from a source, clearing
// its destination, and whether it can take a destination now.

#include <cstdint>
#include <optional>

#include "rules/locomotor_type.h"
#include "sim/components/components.h"
#include "sim/movement/scatter.h"
#include "sim/movement/scatter_cell.h"
#include "util/error.h"

namespace sim::rng {
class SimRng;
}
namespace sim::movement::locomotor {
struct LocomotorState;
}

namespace sim::movement::infantry_scatter {

using components::NavTargetRef;
using scatter::Moving;
using scatter_cell::CellXy;
using scatter_cell::ScatterSource;

inline constexpr std::int32_t kDoingUndeploy = 31;

// Deploy, Deployed, DeployedFire and DeployedIdle.
constexpr bool deployed_doing(std::int32_t doing) { return doing >= 27 && doing <= 30; }

// Whether an active locomotor lets an infantry take destinations: Drive,
// Hover, Walk, Teleport, Ship and Mech, and Jumpjet while it runs the Jumpjet
// runtime.
bool receiver_locomotor(const locomotor::LocomotorState& active);

// An infantry whose type resolves and whose active locomotor takes
// destinations.
bool infantry_setter_receiver(bool infantry, bool type_resolves, const locomotor::LocomotorState* active);

// The facts the scatter gates weigh.
struct InfantryScatterGates {
  std::int32_t doing = -1;
  // Asked only for a forced request; false otherwise.
  bool moving = false;
  bool mission_permits_scatter = true;
  bool fraidycat = false;
  bool has_target = false;
  bool player_scatter = false;
  bool scatter_ability = false;
  bool owner_human = false;
  bool team_member = false;
};

enum class GateAnswer : std::uint8_t { No, Yes, InvalidDoing };

GateAnswer infantry_scatter_gates_admit(const InfantryScatterGates& gates, bool forced, bool no_kidding);

// What the gates read of an infantry besides its Doing and motion.
struct InfantryGateFacts {
  std::int32_t current_mission = -1;
  bool fraidycat = false;
  bool has_target = false;
  bool scatter_ability = false;
  bool team_member = false;
};

// The world as the infantry scatter and destination checks see it.
class InfantryScatterHost : public virtual scatter_cell::ScatterCellHost {
 public:
  virtual bool exists(std::uint64_t id) const = 0;
  // The Onyx rules are in force and the object is deactivated.
  virtual bool onyx_deactivated(std::uint64_t id) const = 0;
  // The Doing of the infantry mission leaf; none without that leaf.
  virtual std::optional<std::int32_t> doing(std::uint64_t id) const = 0;
  // The owner house's human flag, or its player-control flag when the rule
  // policy counts player control as human; false for an owner not found.
  virtual bool owner_human(std::uint64_t id) const = 0;
  // A Do_Action request: true when the Doing changed.
  virtual util::Result<bool> do_action(std::uint64_t id, std::int32_t doing, bool force, bool random_start) = 0;
  // Whether the object's type resolves in its category.
  virtual bool type_resolves(std::uint64_t id) const = 0;
  virtual Moving is_moving(std::uint64_t id) const = 0;
  // None when the type cannot be found.
  virtual std::optional<InfantryGateFacts> gate_facts(std::uint64_t id) const = 0;
  virtual ScatterSource coordinate(std::uint64_t id) const = 0;
  virtual void clear_destination_path_head(std::uint64_t id) = 0;
  // The foot null destination's answer.
  virtual bool foot_null_destination(std::uint64_t id) = 0;
};

// The scatter admission, in the retail order.
util::Result<bool> infantry_scatter_admitted(InfantryScatterHost& host, std::uint64_t id, bool forced, bool no_kidding,
                                             const rules::mission_data::MissionControl& control, bool player_scatter);

// The neighbour cell away from a source: from the quantised direction D of
// source to infantry, one 0-to-4 draw R, the search starts at D + R - 2. A
// missing infantry answers not found without a draw.
util::Result<std::optional<CellXy>> select_infantry_scatter_away_from(InfantryScatterHost& host, std::uint64_t id,
                                                                      const ScatterSource& source,
                                                                      rng::SimRng& generator);

struct NullDestinationAnswer {
  bool cleared = false;
  // The foot null destination's answer, when it ran.
  bool result = false;
  friend bool operator==(NullDestinationAnswer, NullDestinationAnswer) = default;
};

// Clears the destination unless the owner is human and the infantry is in a
// deployed Doing.
NullDestinationAnswer set_infantry_null_destination(InfantryScatterHost& host, std::uint64_t id);

// Whether the target's coordinates lie in the object's own cell; a
// structure's own coordinate is its centre.
struct OwnCellObject {
  ScatterSource coordinate;
  bool structure = false;
  std::int32_t foundation_width = 1;
  std::int32_t foundation_height = 1;
};
bool jumpjet_destination_in_own_cell(const std::optional<ScatterSource>& target, const OwnCellObject& object);

// What the destination inputs read of an infantry.
struct DestinationFacts {
  bool receiver = false;
  bool infantry_runtime = false;
  // None without the infantry mission leaf.
  std::optional<std::int32_t> doing;
  bool owner_human = false;
  bool teleport_locomotor = false;
};

// The world as the destination checks see it.
class DestinationHost {
 public:
  virtual ~DestinationHost() = default;
  // None for an id that names no live object or a type that does not resolve.
  virtual std::optional<DestinationFacts> destination_facts(std::uint64_t id) const = 0;
  virtual util::Result<ScatterSource> nav_target_coordinate(const NavTargetRef& target) const = 0;
  virtual bool has_map_cells() const = 0;
  // The overlay index of a cell, none without one.
  virtual std::optional<std::int32_t> cell_overlay(CellXy cell) const = 0;
  virtual bool has_overlay_registry() const = 0;
  // The overlay registry's flags of an overlay.
  virtual std::uint32_t overlay_flags(std::int32_t overlay) const = 0;
  virtual Moving is_moving(std::uint64_t id) const = 0;
  // The passability answer of the cell for the class byte, asked with both
  // query flags set; none when the infantry is gone.
  virtual std::optional<std::int32_t> cell_passability(std::uint64_t id, CellXy cell,
                                                       std::uint8_t class_byte) const = 0;
  virtual std::optional<ScatterSource> coordinate(std::uint64_t id) const = 0;
};

bool infantry_destination_inputs_available(const DestinationHost& host, std::uint64_t id,
                                           const std::optional<NavTargetRef>& destination);

// Whether the infantry's own cell is passable (answer 0 or 1).
util::Result<bool> infantry_destination_current_cell_clear(const DestinationHost& host, std::uint64_t id,
                                                           std::uint8_t class_byte);

}  // namespace sim::movement::infantry_scatter
