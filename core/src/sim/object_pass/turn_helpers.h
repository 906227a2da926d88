#pragma once

// Small operations of an object's turn that other subsystems reuse: the
// edge sounds of an object, the building on an object's cell, and the
// scattering of idle infantry that stands on a building. The terrain and
// occupancy grids, the rules' types and the follow-up calls are reached
// through TurnHelpersHost.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "rules/sound_ini.h"
#include "sim/game_entity/game_entity.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::turn_helpers {

inline constexpr std::uint8_t kGroundLayer = 0;
inline constexpr std::uint32_t kMissionGuard = 5;
inline constexpr std::uint32_t kMissionAreaGuard = 11;

struct Occupant {
  std::uint64_t id = 0;
  std::uint8_t layer = kGroundLayer;
  bool building = false;
};

// What decides whether a building keeps the infantry standing on it.
struct BuildingKeep {
  bool invisible_in_game = false;
  bool gate = false;
  bool open_gate = false;
  // The two building flags of the type that keep infantry.
  bool first_flag = false;
  bool second_flag = false;
  // The Onyx building extension's keep flags.
  bool onyx_first = false;
  bool onyx_second = false;
  bool owner_firestorm_active = false;
};

// A building looked up for the scatter check.
struct BuildingLookup {
  bool exists = false;
  bool typed = false;
  BuildingKeep keep;
};

// The role interface of the helpers. Cells are given in cell coordinates.
class TurnHelpersHost {
 public:
  virtual ~TurnHelpersHost() = default;
  virtual bool has_terrain_grid() const = 0;
  // The cell maps to the terrain grid's out-of-map identity.
  virtual bool out_of_map(std::int32_t x, std::int32_t y) const = 0;
  // The occupancy list of the cell, in list order; empty where the grids
  // do not reach.
  virtual std::vector<Occupant> occupants(std::int32_t x, std::int32_t y) const = 0;
  virtual BuildingLookup building(std::uint64_t id) const = 0;
  // The effective mission number of the object.
  virtual std::optional<std::uint32_t> effective_mission(std::uint64_t id) const = 0;
  virtual bool onyx_plays() const = 0;
  // The master of a slave, and whether that master admits the slave's
  // deposit at its cell.
  virtual std::optional<std::uint64_t> slave_master(std::uint64_t infantry) const = 0;
  virtual bool deposit_admits(std::uint64_t building, std::uint64_t infantry) const = 0;
  // Queues a scatter call with no target cell and both flags set.
  virtual void queue_scatter(std::uint64_t infantry) = 0;
  // The drop sound of the object's type, when it has one.
  virtual std::optional<rules::sound_ini::SoundReference> drop_sound(const game_entity::GameEntity& object) const = 0;
  virtual void sinking_edge_sounds(Simulation& world, std::uint64_t id) = 0;
  virtual void crash_edge_sounds(Simulation& world, std::uint64_t id) = 0;
  virtual std::int32_t object_world_z(const Simulation& world, std::uint64_t id) const = 0;
  virtual void update_looping_sound(std::uint64_t id, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
};

// The cell of a place in leptons, truncated toward zero.
std::int32_t cell_of(std::int32_t leptons);

// The fall edge (a drop sound when an object dropped as a bomb starts to
// fall, unless the row flag is set), the sinking and crash edges, then the
// looping sound at the object's place.
void foot_edge_sounds(Simulation& world, std::uint64_t id, bool row_flag, TurnHelpersHost& host);

// The first building on the ground layer of the object's cell.
std::optional<std::uint64_t> ground_building_in_cell(const game_entity::GameEntity& object,
                                                     const TurnHelpersHost& host);

// Queues a scatter for infantry in Guard or AreaGuard standing on a
// building that does not keep it.
std::expected<void, util::Error> scatter_idle_infantry_from_building(const Simulation& world, std::uint64_t id,
                                                                     TurnHelpersHost& host);

}  // namespace sim::world::turn_helpers
