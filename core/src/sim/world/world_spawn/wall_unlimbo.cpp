/*
 * Settles the ground under a building that leaves limbo, in one of two ways. For a wall type the
 * unlimbo ends here: the owner's walls underneath are sold, a transient overlay is built and
 * marked, and the building is given up for it. For other types the site is cleared and none is
 * returned, so the caller goes on with its own placement. Both paths share the entry check and the
 * sale routine, and keep no state between calls. Host calls may change the world, so building
 * pointers are fetched again by id afterwards. The connection refresh is a separate entry, run on
 * reveal or removal.
 */
#include "sim/world/world_spawn/wall_unlimbo.h"

#include <algorithm>
#include <array>
#include <span>

#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/lifecycle/targeting.h"
#include "sim/lifecycle/uninit.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::world_spawn::wall_unlimbo {

namespace {

using entity_store::EntityCategory;
using movement::ground_pose::WorldCoord;
using rules::object_type::ObjectType;
using rules::overlay_types::OverlayTypeRegistry;

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::world_spawn::wall_unlimbo";

// Overlay indices in the registry's numbering, compared directly with the index found on a cell,
// so renumbering the overlay types would change what is sold.
constexpr std::array<std::uint8_t, 2> kTowerWalls = {0, 2};
constexpr std::array<std::uint8_t, 3> kGateWalls = {0, 2, 26};

// A role the rules leave unset matches no type; a set one is compared with the type id regardless
// of case.
bool holds_role(const std::optional<std::string>& role, const ObjectType& type) {
  return role && util::ascii::equals_ignore_case(*role, type.id);
}

bool is_wall_tower(const rules::ruleset::RuleSet& rules, const ObjectType& type) {
  return holds_role(rules.building_types.wall_tower, type);
}

// The overlay index of the type's ToOverlay when the registry knows it,
// with whether its flags carry the wall flag.
struct OwnOverlay {
  std::uint8_t index = 0;
  bool wall = false;
};
// None covers three cases: no ToOverlay, no registry, or a name the registry does not know.
std::optional<OwnOverlay> own_overlay(const ObjectType& type, const OverlayTypeRegistry* overlays) {
  if (!type.to_overlay || overlays == nullptr) return std::nullopt;
  const auto index = overlays->id_for_name(*type.to_overlay);
  if (!index) return std::nullopt;
  const auto* flags = overlays->flags(*index);
  // An index without flags counts as not being a wall. place_wall refuses such a type, while the
  // sale routine needs just the index.
  return OwnOverlay{*index, flags != nullptr && flags->wall};
}

// The cell of a lepton coordinate, truncated toward zero.
Cell cell_of(WorldCoord at) { return Cell{at.x / 256, at.y / 256}; }

// Negative cells are turned away before the host is asked. An error from the entry check refuses
// just as a non-zero code does.
bool admitted(const Simulation& world, std::uint64_t building, Cell cell, const WallUnlimboHost& host) {
  if (cell.x < 0 || cell.y < 0) return false;
  const auto code = host.classify_entry(world, building, cell, world.scenario_init_depth);
  return code && *code == 0;
}

// Guards the narrowing to 16 bits done elsewhere: without it, x = 65536 would become 0 and name a
// different cell.
bool in_cell_range(Cell cell) { return cell.x >= 0 && cell.y >= 0 && cell.x <= 0xFFFF && cell.y <= 0xFFFF; }

// For objects that must have survived the preceding host calls; a missing one is a broken
// invariant, not a refusal.
const game_entity::GameEntity& retained(const Simulation& world, std::uint64_t id, const char* invariant) {
  const auto* object = world.substrate.store.get(id);
  if (object == nullptr) util::invariant_failed(invariant);
  return *object;
}

// Does nothing more when the host yields no sold wall. Otherwise targeting of the cell is stopped
// between the start and the finish of the sale. The cell must already be in 16-bit range.
void sell_wall(Simulation& world, Cell cell, intern::InternedId owner, WallUnlimboHost& host) {
  if (!host.begin_wall_sale(world, cell, owner)) return;
  lifecycle::stop_all_targeting_target(
      world, combat::attack_target::CellTarget{static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y)});
  host.finish_wall_sale(world, cell);
}

// The walls: a placed wall is absorbed, anything short of it refused.
lifecycle::RevealOutcome place_wall(Simulation& world, std::uint64_t building, WorldCoord at,
                                    const rules::ruleset::RuleSet& rules, const OverlayTypeRegistry* overlays,
                                    lifecycle::UninitContext& context, WallUnlimboHost& host) {
  // The two refusals tell the caller how far the attempt got. A refusal before the mark can still
  // come after walls were sold in step 5; those sales are not undone.
  const lifecycle::RevealOutcome before_mark = lifecycle::Refused{kRefusedBeforeMark};
  const lifecycle::RevealOutcome by_mark = lifecycle::Refused{kRefusedByMark};
  // 1, 2.
  if (overlays == nullptr || world.resolved_terrain_grid() == nullptr) return before_mark;
  const Cell cell = cell_of(at);
  if (!admitted(world, building, cell, host)) return before_mark;
  // 3.
  const auto* object = world.substrate.store.get(building);
  if (object == nullptr) return before_mark;
  const ObjectType* type = world_reads::type_named(world, rules, *object);
  if (type == nullptr) return before_mark;
  const auto overlay = own_overlay(*type, overlays);
  if (!overlay || !overlay->wall) return before_mark;
  // 4, 5.
  sell_owned_walls_before_building_unlimbo(world, building, cell, rules, *overlays, host);
  // Asked a second time because the sale may have changed what the first answer rested on.
  if (!admitted(world, building, cell, host)) return before_mark;
  // 6.
  if (!host.overlay_cell(world, cell)) return before_mark;
  // 7.
  const auto overlay_id = host.take_overlay_id(world);
  host.construct_overlay(world, overlay_id, cell);
  // 8.
  if (host.terrain_object_at(world, cell) || (world.scenario_init_depth == 0 && !host.cell_in_playfield(world, cell))) {
    // Once constructed, the transient overlay has to be finished on each way out; this exit does
    // it itself, while mark_overlay runs the finish for its own answers. The playfield test
    // applies only at set-up depth 0, but a terrain object refuses at any depth.
    host.finish_unrevealed_survivor(world, overlay_id);
    return before_mark;
  }
  // 9, 10.
  const MarkResult marked = host.mark_overlay(world, overlay_id, overlay->index, cell, at);
  // Marked alone goes on to the ownership and sight steps. The other answers leave the building
  // object in the world, and only Failed carries a text worth logging.
  switch (marked.answer) {
    case MarkAnswer::Marked:
      break;
    case MarkAnswer::Failed:
      util::log::error(kLogTarget, "Overlay reveal failed: {}", marked.error);
      return by_mark;
    case MarkAnswer::SlopeRefused:
    case MarkAnswer::TrackRefused:
      return by_mark;
  }
  // 11, 12.
  const intern::InternedId owner = retained(world, building, "pending wall constructor retained").owner;
  host.set_wall_owner(world, cell, owner);
  // This message and the sight passes below name the building by id, so they must run before it is
  // un-initialised.
  host.transmit_to_contact(world, building, kRadioOverAndOut);
  // 13.
  const auto radius = static_cast<std::uint16_t>(std::clamp(type->combat.sight, 0, 0xFFFF));
  // The radius was clamped before narrowing: a sight of -1 gives 0 and 70000 gives 65535, where a
  // bare cast would wrap to 4464.
  host.reveal_sight(world, building, cell, radius, false);
  retained(world, building, "wall retained through sight");
  host.reveal_sight(world, building, cell, radius, true);
  // 14.
  lifecycle::uninit_with_context(world, building, context);
  return lifecycle::Absorbed{};
}

// Reports nothing back: whichever check stops it, the ordinary unlimbo still follows.
void clear_site(Simulation& world, std::uint64_t building, const ObjectType& type, WorldCoord at,
                const rules::ruleset::RuleSet& rules, const OverlayTypeRegistry* overlays, bool fence,
                lifecycle::UninitContext& context, WallUnlimboHost& host) {
  // A fence post counts here even if it has no walls to sell, since it must reach the section
  // replacement below.
  const bool wall_kind = is_wall_tower(rules, type) || type.to_overlay.has_value() || type.building_services.gate ||
                         type.building_services.laser_fence_post;
  if (!wall_kind || world.resolved_terrain_grid() == nullptr) return;
  const Cell cell = cell_of(at);
  if (!admitted(world, building, cell, host)) return;
  // Without a registry the sale is skipped, yet a fence post can still replace its section.
  if (overlays != nullptr) sell_owned_walls_before_building_unlimbo(world, building, cell, rules, *overlays, host);
  if (!fence || !type.building_services.laser_fence_post || !in_cell_range(cell)) return;
  // The post is looked up after the sale, whose host calls may have removed it.
  const auto* post = world.substrate.store.get(building);
  if (post == nullptr) return;
  const auto section = world.substrate.occupancy.first_building_on_layer(static_cast<std::uint16_t>(cell.x),
                                                                         static_cast<std::uint16_t>(cell.y),
                                                                         movement::locomotor::MovementLayer::Ground);
  // The first ground building on the cell may be the post itself, which must not be removed as its
  // own obstacle.
  if (!section || *section == building) return;
  const auto* other = world.substrate.store.get(*section);
  if (other == nullptr || other->owner != post->owner) return;
  const ObjectType* other_type = world_reads::type_named(world, rules, *other);
  // Another building of the same owner is left standing unless its type is a laser fence.
  if (other_type != nullptr && other_type->building_services.laser_fence) {
    lifecycle::uninit_with_context(world, *section, context);
  }
}

}  // namespace

std::optional<lifecycle::RevealOutcome> unlimbo_constructed_wall(Simulation& world, std::uint64_t building,
                                                                 WorldCoord at, const rules::ruleset::RuleSet& rules,
                                                                 const OverlayTypeRegistry* overlays, bool fence,
                                                                 lifecycle::UninitContext& context,
                                                                 WallUnlimboHost& host) {
  const auto* object = world.substrate.store.get(building);
  if (object == nullptr || object->category != EntityCategory::Structure) return std::nullopt;
  const ObjectType* type = world_reads::type_named(world, rules, *object);
  if (type == nullptr) return std::nullopt;
  // Tested before the site clearing, so a wall type with a ToOverlay is placed, and its refusal is
  // returned instead of falling through to the ordinary unlimbo.
  if (type->behaviour.wall) return place_wall(world, building, at, rules, overlays, context, host);
  clear_site(world, building, *type, at, rules, overlays, fence, context, host);
  return std::nullopt;
}

// First picks the cells to search and the overlays that qualify, then runs one loop for all kinds
// of building. The order of the tests decides: a gate whose ToOverlay resolves is handled as an
// overlay builder, on one cell, and one whose ToOverlay is unknown still reaches the gate branch.
void sell_owned_walls_before_building_unlimbo(Simulation& world, std::uint64_t building, Cell cell,
                                              const rules::ruleset::RuleSet& rules, const OverlayTypeRegistry& overlays,
                                              WallUnlimboHost& host) {
  const auto* object = world.substrate.store.get(building);
  if (object == nullptr) return;
  const ObjectType* type = world_reads::type_named(world, rules, *object);
  if (type == nullptr) return;
  // Copied now, because the object pointer must not be relied on once the sales begin.
  const intern::InternedId owner = object->owner;

  std::vector<Cell> cells;
  std::span<const std::uint8_t> listed;
  // Declared outside the branches because the span views it until the loop ends.
  std::uint8_t own_index = 0;
  bool any_wall = false;
  if (is_wall_tower(rules, *type)) {
    listed = kTowerWalls;
    cells.push_back(cell);
  } else if (const auto overlay = own_overlay(*type, &overlays)) {
    own_index = overlay->index;
    listed = std::span<const std::uint8_t>(&own_index, 1);
    cells.push_back(cell);
  } else if (type->building_services.gate) {
    // The Onyx form goes by the wall flag, so it also sells walls whose index is not in the fixed
    // list.
    if (rules.onyx_form()) {
      any_wall = true;
    } else {
      listed = kGateWalls;
    }
    // Offsets are added to the origin: (2, 0) at cell (10, 20) gives (12, 20).
    for (const auto& [dx, dy] : rules::foundation::cell_offsets(type->projected.foundation)) {
      cells.push_back(Cell{cell.x + dx, cell.y + dy});
    }
  } else {
    return;
  }

  for (const Cell& at : cells) {
    // A foundation can reach past the valid range; such cells are skipped and the rest still
    // handled.
    if (!in_cell_range(at)) continue;
    const auto facts = host.overlay_cell(world, at);
    // Facts are read per cell, after any earlier sale. A wall without an owner never equals the
    // building's owner, so it stays.
    if (!facts || !facts->overlay || facts->wall_owner != owner) continue;
    bool sells = false;
    if (any_wall) {
      const auto* flags = overlays.flags(*facts->overlay);
      sells = flags != nullptr && flags->wall;
    } else {
      // With overlay 26 on the cell, a gate sells it and a wall tower does not.
      sells = std::ranges::find(listed, *facts->overlay) != listed.end();
    }
    if (sells) sell_wall(world, at, owner, host);
  }
}

// Does nothing unless the type holds a tower or gate role and the world has both an overlay grid
// and terrain.
void refresh_building_walls(Simulation& world, std::uint64_t building, const rules::ruleset::RuleSet& rules,
                            bool removing, WallUnlimboHost& host) {
  const auto* object = world.substrate.store.get(building);
  if (object == nullptr || object->category != EntityCategory::Structure) return;
  const ObjectType* type = world_reads::type_named(world, rules, *object);
  if (type == nullptr) return;
  const auto& roles = rules.building_types;
  const bool tower = holds_role(roles.wall_tower, *type);
  const bool first_gate = holds_role(roles.ash_gate_one, *type) || holds_role(roles.elm_gate_one, *type);
  const bool second_gate = holds_role(roles.ash_gate_two, *type) || holds_role(roles.elm_gate_two, *type);
  if ((!tower && !first_gate && !second_gate) || !host.has_overlay_grid(world)) return;
  if (world.resolved_terrain_grid() == nullptr) return;
  // Placing reads the cell of the object's lepton point, removing the cell
  // it is stored on; the two agree for an object standing on the map.
  Cell at{object->position.rx, object->position.ry};
  if (!removing) {
    const auto xy = movement::ground_pose::position_world_xy(object->position);
    // Whole cells of 256 leptons: x = 2600 gives cell 10.
    at = Cell{xy.x / 256, xy.y / 256};
  }
  const auto refresh = [&](std::int32_t dx, std::int32_t dy) {
    host.refresh_wall_connections(world, Cell{at.x + dx, at.y + dy});
  };
  // The same four neighbours are refreshed either way, but in a different order for placing and
  // removing.
  if (tower) {
    if (removing) {
      refresh(0, -1);
      refresh(1, 0);
      refresh(0, 1);
      refresh(-1, 0);
    } else {
      refresh(1, 0);
      refresh(-1, 0);
      refresh(0, 1);
      refresh(0, -1);
    }
  }
  // The cells just outside a run of three along x: from (10, 20) these are (9, 20) and (13, 20).
  // The second gates do the same along y, with (10, 19) and (10, 23).
  if (first_gate) {
    refresh(-1, 0);
    refresh(3, 0);
  }
  if (second_gate) {
    refresh(0, -1);
    refresh(0, 3);
  }
}

}  // namespace sim::world::world_spawn::wall_unlimbo
