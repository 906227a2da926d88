#pragma once

// The open answers of the map substrate and the walls.

#include <optional>
#include <string_view>

#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/forward.h"
#include "sim/roles/houses.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/load_animations.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world/world_spawn/wall_world_host.h"

namespace sim::match::open_questions {

using roles::Coord;
using world::Simulation;
using world::frame_completion::FrameCompletion;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;

// --- map substrate, terrain objects, walls, bridges and crates ---
// No crate, overlay change, ice or bridge deck. The land under a point is
// weapon delivery's (detonation_anim::land_at) and the terrain navigation
// step the navigation caches' (both wired in match.cpp).
class OpenMapSubstrate : public roles::MapSubstrate {
 public:
  bool crate_marked(const Simulation& world, std::int16_t x, std::int16_t y) const override;
  bool track_cell_recalc_clean(const Simulation& world, std::uint16_t x, std::uint16_t y) const override;
  std::optional<std::int32_t> bridge_deck_z(const Simulation& world, const Coord& at) const override;
  StepResult<> lighting(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ice_growth(Simulation& world, FrameInputs& inputs) override;
  StepResult<> ice_solidify(Simulation& world, FrameInputs& inputs) override;
  StepResult<> crate_regen(Simulation& world, FrameInputs& inputs, FrameCompletion& completion) override;
};

// The wall steps answered by the world's overlay grid, terrain objects and
// live overlay mark, with what the world does not hold yet: a building may
// enter any cell (as the placement check answers for buildings); the
// transient overlay objects of the load-object lifecycle are not kept (no
// overlay id is taken, nothing is constructed or finished); no wall is
// sold, no radio message or sight reveal is made. A wall outside
// ScenarioInit counts its cell clear to build, as the placement check does.
// The mark of an overlay that needs passability, a bridge stamp or a cell
// animation fails with an error (no wall does). None of it draws from the
// world's generators. The zones and paths of a cell a wall changes are
// repaired by the world's walls.
class OpenWalls final : public world::world_spawn::wall_world_host::WorldWalls {
 public:
  using Cell = world::world_spawn::wall_unlimbo::Cell;
  using WorldWalls::WorldWalls;
  util::Result<std::uint8_t> classify_entry(const Simulation&, std::uint64_t, Cell, std::uint32_t) const override {
    return std::uint8_t{0};
  }
  std::optional<std::uint64_t> take_overlay_id(Simulation&) override { return std::nullopt; }
  void construct_overlay(Simulation&, std::optional<std::uint64_t>, Cell) override {}
  void finish_unrevealed_survivor(Simulation&, std::optional<std::uint64_t>) override {}
  void finish_marked_overlay(Simulation&, std::optional<std::uint64_t>,
                             world::world_spawn::wall_unlimbo::MarkAnswer) override {}
  bool begin_wall_sale(Simulation&, Cell, intern::InternedId) override { return false; }
  void finish_wall_sale(Simulation&, Cell) override {}
  void transmit_to_contact(Simulation&, std::uint64_t, std::uint8_t) override {}
  void reveal_sight(Simulation&, std::uint64_t, Cell, std::uint16_t, bool) override {}

  bool wall_clear_to_build(const Simulation&, std::int32_t, std::int32_t) const override { return true; }
  util::Result<bool> passable(const Simulation&, map::cell_grid::NativeCellIdentity, std::uint8_t, bool) const override;
  util::Result<void> set_bridge_direction(Simulation&, map::cell_grid::NativeCellIdentity,
                                          map::bridge_facts::BridgeStampFamily, std::uint8_t) override;
  util::Result<std::uint64_t> spawn_cell_anim(Simulation&, map::cell_grid::NativeCellIdentity, std::string_view,
                                              map::overlay_mark::MarkCoord, map::overlay_mark::MarkCoord) override;
  void tint_cell_anim(Simulation&, std::uint64_t, rules::tiberium_type::TiberiumTypeId) override {}
};

}  // namespace sim::match::open_questions
