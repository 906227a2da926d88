#pragma once

// Whether a vehicle scatters and where to; the periodic self-scatter of an
// idle object; the scatter of a damaged object; and the mission and veterancy
// facts those decisions share. Every decision ends as a follow-up.

#include <cstdint>
#include <optional>

#include "rules/mission_data.h"
#include "rules/object_type/abilities.h"
#include "sim/game_entity/motion/facing_class.h"
#include "sim/movement/scatter_cell.h"
#include "util/error.h"

namespace sim::rng {
class SimRng;
}

namespace sim::movement::scatter {

using scatter_cell::CellXy;
using scatter_cell::ScatterRequest;
using scatter_cell::ScatterSource;

// A motion query's answer: 0 false, 1 true, 2 no answer (no locomotor).
enum class Moving : std::uint8_t { No = 0, Yes = 1, NoLocomotor = 2 };

inline constexpr std::int32_t kMissionSleep = 0;
inline constexpr std::int32_t kMissionSticky = 6;
inline constexpr std::int32_t kMissionUnload = 16;

// The Scatter flag of a mission; a mission without an entry (none, or a
// number above 31) permits scatter.
bool mission_permits_scatter(std::int32_t mission, const rules::mission_data::MissionControl& control);
// The Paralyzed flag of a mission; a mission without an entry is not paralysed.
bool mission_paralyzed(std::int32_t mission, const rules::mission_data::MissionControl& control);

// The Scatter ability at a veterancy rank value (0 rookie, 100 veteran, 200
// elite): a veteran has it from its type's veteran abilities, an elite from
// either set, a rookie never.
bool has_scatter_ability(std::int32_t rank_value, const rules::object_type::AbilityFlags& veteran,
                         const rules::object_type::AbilityFlags& elite);

// Whether a facing still turns at the frame: a rotation rate of at least 1
// and frames left on its timed turn.
bool facing_turning(const facing_class::FacingClass& facing, std::int32_t frame);

// The facing from the source to the object in 16 steps (its top four bits),
// rounded halves up to one of the eight directions.
std::int32_t direction_from(const ScatterSource& source, const ScatterSource& object);

// What the vehicle admission reads of a vehicle.
struct UnitScatterFacts {
  // The Onyx rules are in force and the object's scatter immunity is set.
  bool onyx_scatter_immune = false;
  // The current mission, else the queued one.
  std::int32_t mission = -1;
  // The current mission alone, for the Scatter permission.
  std::int32_t current_mission = -1;
  bool is_train = false;
  bool has_locomotor = false;
  bool teleport_locomotor = false;
  facing_class::FacingClass body;
  bool has_nav_com = false;
  bool deployed = false;
  // The locomotor's powered flag.
  bool powered = false;
};

// The vehicle admission, tests in the retail order.
bool unit_scatter_admitted(const UnitScatterFacts& facts, bool forced, bool no_kidding,
                           const rules::mission_data::MissionControl& control, std::int32_t frame);

// What the idle self-scatter reads of an object.
struct IdleScatterFacts {
  bool foot = false;
  bool has_nav_com = false;
  bool on_bridge = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The exact height in leptons, when the object has one.
  std::optional<std::int32_t> exact_height;
  std::int32_t height_level = 0;
  // The slope byte of the object's cell.
  std::uint8_t cell_slope = 0;
  bool flying_height = false;
};

// What the damage scatter reads of an object.
struct DamageScatterFacts {
  bool has_locomotor = false;
  bool structure = false;
  bool aircraft = false;
  // The owner house's human flag, or its player-control flag when the rule
  // policy counts player control as human.
  bool owner_human = false;
  std::int32_t current_mission = -1;
  bool tethered = false;
  bool has_target = false;
  bool has_nav_com = false;
};

// The world as the vehicle, idle and damage scatters see it. Queued
// follow-ups are applied after the calling operation returns, in queue order.
class ScatterHost : public virtual scatter_cell::ScatterCellHost {
 public:
  // None for an id that names no live vehicle.
  virtual std::optional<UnitScatterFacts> unit_scatter_facts(std::uint64_t id) const = 0;
  // A harvester whose miner state has its unload active.
  virtual bool harvester_unloading(std::uint64_t id) const = 0;
  // The per-object rotating flag of the entity store.
  virtual bool rotating(std::uint64_t id) const = 0;
  virtual bool target_present(std::uint64_t id) const = 0;
  // The object's coordinate in leptons.
  virtual ScatterSource coordinate(std::uint64_t id) const = 0;
  virtual void queue_move_mission(std::uint64_t id) = 0;
  virtual void queue_cell_destination(std::uint64_t id, CellXy cell) = 0;
  // The nearby passable cell search around a cell, with the object's on-bridge
  // flag and its type's SpeedType.
  virtual std::optional<CellXy> nearby_passable_cell(std::uint64_t id, CellXy cell) const = 0;
  // None for an id that names no live object.
  virtual std::optional<IdleScatterFacts> idle_scatter_facts(std::uint64_t id) const = 0;
  // Whether the point projected onto the terrain falls in another cell than
  // the point's own.
  virtual bool terrain_projection_differs(const ScatterSource& point) const = 0;
  virtual std::optional<DamageScatterFacts> damage_scatter_facts(std::uint64_t id) const = 0;
  virtual Moving is_moving(std::uint64_t id) const = 0;
  // The Scatter ability at the object's veterancy; none when its type cannot
  // be found.
  virtual std::optional<bool> scatter_ability(std::uint64_t id) const = 0;
};

// The vehicle scatter away from a source. The world's generator is drawn at
// most twice: the 1-to-4 target draw (unforced with a target only), then the
// 0-to-2 direction draw.
util::Result<void> unit_scatter_from(ScatterHost& host, std::uint64_t id, const ScatterSource& source, bool forced,
                                     bool no_kidding, const rules::mission_data::MissionControl& control,
                                     std::int32_t frame, rng::SimRng& generator);

// The nearby free cell of a scatter without a source; none when the
// navigation coordinate fails.
std::optional<CellXy> scatter_nearby_cell(const ScatterHost& host, std::uint64_t id);

// The vehicle scatter without a source; answers whether it found a cell.
bool unit_scatter_null(ScatterHost& host, std::uint64_t id, bool forced, bool no_kidding,
                       const rules::mission_data::MissionControl& control, std::int32_t frame);

// The periodic self-scatter of an idle object, one frame in 64 (those whose
// low six bits are all set).
void foot_idle_scatter(ScatterHost& host, std::uint32_t frame, std::uint64_t id);

// The scatter of an object that took damage.
util::Result<void> receive_damage_scatter(ScatterHost& host, std::uint64_t id, bool did_not_retaliate,
                                          const rules::mission_data::MissionControl& control, bool player_scatter);

}  // namespace sim::movement::scatter
