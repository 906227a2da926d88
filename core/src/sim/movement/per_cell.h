#pragma once

// What a ground mover's arrival in a new cell causes: the decisions that the
// world's per-cell processes call, each on its own. Changes that could touch
// other objects are appended as call follow-ups through the host.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/game_entity/motion/locomotor.h"
#include "sim/intern/intern.h"

namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::occupancy {
class OccupancyGrid;
class RawCellOccupationGrid;
}  // namespace sim::occupancy
namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace sim::movement::per_cell {

using locomotor::MovementLayer;
using map::resolved_terrain::grid::ResolvedTerrainGrid;

inline constexpr std::int32_t kMissionMove = 2;
inline constexpr std::int32_t kMissionEnter = 7;
inline constexpr std::int32_t kMissionAreaGuard = 11;
inline constexpr std::int32_t kMissionSpyplaneApproach = 30;
inline constexpr std::uint8_t kAllQuadrantSpots = 0x1C;
inline constexpr std::uint32_t kFullCellScatterOptions = 257;

struct Cell {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The overlay of a cell as crushing sees it.
struct OverlayFacts {
  bool crushable = false;
  bool wall = false;
  std::optional<std::string> crush_sound;
};

// The crush-damage rule of a type at a veterancy rank.
struct CrushDamage {
  std::int32_t amount = 0;
  std::optional<std::string> warhead;
};

// The neighbours of cell entry. Calls run on the simulation thread; the
// append_ calls add call follow-ups that the world applies in the order
// appended once the current step is done.
class CellEntryHost {
 public:
  virtual ~CellEntryHost() = default;

  // Call follow-ups.
  virtual void append_damage(std::uint64_t target, std::int32_t amount, intern::InternedId warhead) = 0;
  virtual void append_scatter(std::uint64_t object, std::uint32_t first_option, std::uint32_t second_option) = 0;
  virtual void append_idle(std::uint64_t object) = 0;
  virtual void append_commence(std::uint64_t object) = 0;
  virtual void append_archive_target(std::uint64_t object, Cell cell) = 0;
  virtual void append_queue_mission(std::uint64_t object, std::int32_t mission) = 0;
  virtual void append_destination(std::uint64_t object, Cell cell, bool flag) = 0;

  // Names interned in upper case.
  virtual intern::InternedId intern_upper(const std::string& name) = 0;
  virtual std::string default_warhead() const = 0;

  // Type facts; false or none when the object's type does not resolve.
  virtual std::optional<std::int32_t> type_passengers(const game_entity::GameEntity& object) const = 0;
  // The type's Crusher, or the crusher ability of the object's veterancy.
  virtual bool crushes_overlays(const game_entity::GameEntity& unit) const = 0;
  // The type's C4, or the c4 ability of the object's veterancy.
  virtual bool has_c4(const game_entity::GameEntity& infantry) const = 0;
  virtual bool is_train(const game_entity::GameEntity& object) const = 0;
  // The crush-damage rule of the victim's type at its rank.
  virtual std::optional<CrushDamage> crush_damage(const game_entity::GameEntity& victim, std::int32_t rank) const = 0;

  // Overlays.
  virtual std::optional<OverlayFacts> overlay_at(Cell cell) const = 0;
  virtual void emit_positional_sound(intern::InternedId sound, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
  // Wall damage -1 on the cell's wall target: the overlay goes and
  // navigation is rebuilt.
  virtual void destroy_overlay(Cell cell) = 0;
  // Starts the unit's rocking when it is not active and applies the
  // overlay-crush recoil.
  virtual void overlay_crush_recoil(std::uint64_t unit) = 0;

  // Movement and missions.
  virtual bool is_moving(std::uint64_t object) const = 0;
  virtual void scatter_cell_objects(Cell cell, MovementLayer layer, std::uint32_t options) = 0;
  // Clears the pending byte of a kind-4 mission leaf.
  virtual void clear_commence_pending(std::uint64_t object) = 0;
  virtual bool foot_per_cell_range_stop(std::uint64_t object) = 0;
  virtual void set_unit_null_destination(std::uint64_t unit) = 0;
  virtual void set_infantry_null_destination(std::uint64_t infantry) = 0;
  virtual std::optional<Cell> house_return_cell(std::uint64_t unit) = 0;
  virtual void queue_mission(std::uint64_t unit, std::int32_t mission) = 0;

  // Discovery: the houses in order, and per house.
  virtual std::int32_t discovery_mode() const = 0;
  virtual std::vector<intern::InternedId> all_houses() const = 0;
  virtual std::optional<intern::InternedId> viewing_house() const = 0;
  virtual bool discovered_by(std::uint64_t object, intern::InternedId house) const = 0;
  // Bit 4 of the house's sight plane at the cell.
  virtual bool sees_cell(intern::InternedId house, Cell cell) const = 0;
  virtual void discover(std::uint64_t object, intern::InternedId house) = 0;

  // Playfield and teams.
  // None without a team; else whether the team moves outside the playfield.
  virtual std::optional<bool> team_moving_outside(const game_entity::GameEntity& object) const = 0;
  // Whether the coordinate of the object's navigation target lies outside
  // the playfield; a target without a coordinate counts as outside.
  virtual bool navigation_target_outside(const game_entity::GameEntity& object) const = 0;
};

bool per_cell_owner_alive(const entity_store::EntityStore& store, std::uint64_t object);

// The object a mover may enter at the cell.
std::optional<std::uint64_t> enter_candidate(const occupancy::OccupancyGrid& occupancy,
                                             const entity_store::EntityStore& store, Cell cell, MovementLayer layer,
                                             bool units_first);

// The transport an entering unit boards here.
std::optional<std::uint64_t> unit_per_cell_transport(const occupancy::OccupancyGrid& occupancy,
                                                     const entity_store::EntityStore& store, const CellEntryHost& host,
                                                     std::uint64_t unit);

void unit_per_cell_overlay_crush(entity_store::EntityStore& store, CellEntryHost& host,
                                 const ResolvedTerrainGrid* terrain, std::uint64_t unit, Cell cell);

void onyx_crush_damage(const entity_store::EntityStore& store, CellEntryHost& host, std::uint64_t crusher,
                       std::uint64_t victim);

void infantry_full_cell_scatter(const occupancy::RawCellOccupationGrid& raw, const entity_store::EntityStore& store,
                                CellEntryHost& host, const ResolvedTerrainGrid* terrain, std::uint64_t infantry,
                                Cell cell);

void infantry_per_cell_idle_commence(entity_store::EntityStore& store, CellEntryHost& host, std::int32_t frame,
                                     std::uint64_t infantry);

bool infantry_arrival_drowns(const entity_store::EntityStore& store, CellEntryHost& host,
                             const ResolvedTerrainGrid* terrain, std::uint64_t infantry);

void per_cell_range_stop(entity_store::EntityStore& store, CellEntryHost& host, std::uint64_t mover);

void discover_on_open_ground_after_cell_entry(CellEntryHost& host, std::uint64_t object, Cell cell);

bool foot_is_leaving_map(const entity_store::EntityStore& store, const CellEntryHost& host, std::uint64_t object);

void unit_per_cell_building_scatter(const occupancy::OccupancyGrid& occupancy, const entity_store::EntityStore& store,
                                    CellEntryHost& host, std::uint64_t unit);

void unit_factory_post(entity_store::EntityStore& store, CellEntryHost& host, std::uint64_t unit);

}  // namespace sim::movement::per_cell
