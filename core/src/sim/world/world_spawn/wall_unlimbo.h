#pragma once

// What a building's site settles when it leaves limbo. A wall building never
// stands on the map: it becomes a wall overlay of its house on its cell and
// the building object is un-initialised. Other wall-related buildings (the
// wall tower, overlay builders, gates, fence posts) first sell their owner's
// walls under them, and a fence post takes the place of its owner's fence
// section. Wall towers and gates refresh the connection pictures of the wall
// overlays beside them when they are revealed or go into limbo.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/game_entity/motion/ground_pose.h"
#include "sim/intern/intern.h"
#include "sim/lifecycle/limbo.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::overlay_types {
class OverlayTypeRegistry;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
}

namespace sim::world::world_spawn::wall_unlimbo {

struct Cell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What the overlay grid holds on a cell that the wall steps read.
struct OverlayCellFacts {
  std::optional<intern::InternedId> wall_owner;
  std::optional<std::uint8_t> overlay;
};

// How the mark of a wall's transient overlay ended.
enum class MarkAnswer : std::uint8_t { Marked, Failed, SlopeRefused, TrackRefused };
struct MarkResult {
  MarkAnswer answer = MarkAnswer::Marked;
  // The error's text when the mark failed.
  std::string error;
};

// Refusal reasons of a wall unlimbo.
inline constexpr std::uint32_t kRefusedBeforeMark = 1;
inline constexpr std::uint32_t kRefusedByMark = 2;

// The radio message a placed wall sends its contact.
inline constexpr std::uint8_t kRadioOverAndOut = 3;

// What the wall steps reach of the overlay, vision, radio and lifecycle
// systems. Calls run on the simulation thread with exclusive access to the
// world and may change it; the steps look the building up again after each.
class WallUnlimboHost {
 public:
  virtual ~WallUnlimboHost() = default;

  // Cell entry: the move code of the building entering the cell with the
  // given set-up depth (0 admits), or the check's "repair" error.
  virtual util::Result<std::uint8_t> classify_entry(const Simulation& world, std::uint64_t building, Cell cell,
                                                    std::uint32_t depth) const = 0;
  // Map substrate: whether a terrain object stands on the cell; whether the
  // cell lies in the playfield, height-aware.
  virtual bool terrain_object_at(const Simulation& world, Cell cell) const = 0;
  virtual bool cell_in_playfield(const Simulation& world, Cell cell) const = 0;

  // Overlay grid: whether the world has one; the cell's facts, none outside
  // it; the wall owner of a cell inside it.
  virtual bool has_overlay_grid(const Simulation& world) const = 0;
  virtual std::optional<OverlayCellFacts> overlay_cell(const Simulation& world, Cell cell) const = 0;
  virtual void set_wall_owner(Simulation& world, Cell cell, intern::InternedId owner) = 0;
  // refresh_wall_connections aimed at the cell.
  virtual void refresh_wall_connections(Simulation& world, Cell cell) = 0;

  // The transient overlay of a wall: takes the next overlay id (none stays
  // none), constructs the overlay for the cell, and either finishes it as an
  // unrevealed survivor or marks it with the wall's overlay index at the
  // coordinate. When the mark returns, the finish that matches its answer
  // (common, slope survivor, wall reject) has run. The constructor's and
  // the finishes' failures are broken invariants of the overlay lifecycle.
  virtual std::optional<std::uint64_t> take_overlay_id(Simulation& world) = 0;
  virtual void construct_overlay(Simulation& world, std::optional<std::uint64_t> overlay, Cell cell) = 0;
  virtual void finish_unrevealed_survivor(Simulation& world, std::optional<std::uint64_t> overlay) = 0;
  virtual MarkResult mark_overlay(Simulation& world, std::optional<std::uint64_t> overlay, std::uint8_t index,
                                  Cell cell, movement::ground_pose::WorldCoord at) = 0;

  // Wall sale: starts the sale of the cell's wall for the owner, true when
  // it yields a sold wall; finishes a yielded sale.
  virtual bool begin_wall_sale(Simulation& world, Cell cell, intern::InternedId owner) = 0;
  virtual void finish_wall_sale(Simulation& world, Cell cell) = 0;

  // Radio: the message from the object to its contact.
  virtual void transmit_to_contact(Simulation& world, std::uint64_t from, std::uint8_t message) = 0;
  // Vision: one pass of the building type's sight reveal for its owner at
  // the cell with the radius.
  virtual void reveal_sight(Simulation& world, std::uint64_t building, Cell cell, std::uint16_t radius, bool pass) = 0;
};

// A building leaving limbo at the coordinate (leptons, with its height).
// For a wall type: Absorbed when the wall overlay was placed (the building
// is gone), Refused with kRefusedBeforeMark or kRefusedByMark otherwise.
// Any other building has its site cleared (the fence replacement only with
// `fence`) and gets none: the ordinary unlimbo goes on. An object whose
// type does not resolve gets none and is left alone. The context carries
// the un-initialisations of the placed wall and the replaced fence section.
std::optional<lifecycle::RevealOutcome> unlimbo_constructed_wall(
    Simulation& world, std::uint64_t building, movement::ground_pose::WorldCoord at,
    const rules::ruleset::RuleSet& rules, const rules::overlay_types::OverlayTypeRegistry* overlays, bool fence,
    lifecycle::UninitContext& context, WallUnlimboHost& host);

// Sells the building owner's walls under its site at the cell: a wall
// tower's overlays 0 and 2 on the cell, an overlay builder's own overlay on
// the cell, a gate's walls under its whole foundation (0, 2 and 26, or every
// wall overlay when the rules are in Onyx form).
void sell_owned_walls_before_building_unlimbo(Simulation& world, std::uint64_t building, Cell cell,
                                              const rules::ruleset::RuleSet& rules,
                                              const rules::overlay_types::OverlayTypeRegistry& overlays,
                                              WallUnlimboHost& host);

// Refreshes the wall connections beside a wall tower or a gate; `removing`
// when it goes into limbo, else it is being revealed.
void refresh_building_walls(Simulation& world, std::uint64_t building, const rules::ruleset::RuleSet& rules,
                            bool removing, WallUnlimboHost& host);

}  // namespace sim::world::world_spawn::wall_unlimbo
