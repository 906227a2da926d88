/*
 * FakeCellHostOf answers the cell queries on top of whichever host interface is its Base, and
 * FakeScatterHost adds the unit, idle and damage queries. Answers come from public fields, and
 * queue calls append to public vectors that a test reads afterwards. Queued requests are stored
 * but not carried out, so units and occupants stay as the test set them. The state is held by
 * value, so a copied host can be changed and run apart from its source.
 */
#pragma once

// A fake world for the scatter tests: cells, occupants and answers are set by
// the test; follow-ups are recorded in order.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/movement/scatter.h"

namespace scatter_fake {

using sim::movement::scatter::DamageScatterFacts;
using sim::movement::scatter::IdleScatterFacts;
using sim::movement::scatter::Moving;
using sim::movement::scatter::UnitScatterFacts;
using sim::movement::scatter_cell::CellXy;
using sim::movement::scatter_cell::ScatterRequest;
using sim::movement::scatter_cell::ScatterSource;
using sim::movement::scatter_cell::ScatterTechno;

// Cells become pairs because std::pair has the ordering that std::map and std::set need for keys.
inline std::pair<int, int> key(CellXy c) { return {c.x, c.y}; }

// The cell side, shared by the vehicle and the infantry scatter fakes.
template <class Base>
class FakeCellHostOf : public Base {
 public:
  // Ids are handed out in the listed order. An id listed here without an entry in technos acts as
  // an occupant that yields no techno.
  std::map<std::pair<int, int>, std::vector<std::uint64_t>> occupants;
  std::map<std::uint64_t, ScatterTechno> technos;
  std::vector<ScatterRequest> queued;
  bool entry_context = true;
  std::map<std::uint64_t, ScatterSource> nav;
  // While set, navigation_coordinate fails with this text for every id, even one that has an entry
  // in nav.
  std::optional<std::string> nav_error;
  // Cells outside the playfield, cells the entry check refuses, bridge cells,
  // cells whose centre projects elsewhere.
  std::set<std::pair<int, int>> off_playfield, refused, bridges, projected_away;
  // The check for this cell fails with an error, unlike a refused cell, where it succeeds with a
  // non-zero code. For a cell in both, the error wins.
  std::optional<std::pair<int, int>> entry_error_at;
  // Mutable because the entry check is a const query. The same index here and in entry_directions
  // belongs to the same check.
  mutable std::vector<std::pair<int, int>> entry_asks;
  mutable std::vector<std::int32_t> entry_directions;

  std::vector<std::uint64_t> cell_occupants(CellXy cell, std::int32_t layer) const override {
    // Occupants exist on layer 0 alone; another layer looks empty even over a filled cell.
    if (layer != 0) return {};
    const auto it = occupants.find(key(cell));
    return it == occupants.end() ? std::vector<std::uint64_t>{} : it->second;
  }
  std::optional<ScatterTechno> scatter_techno(std::uint64_t id) const override {
    const auto it = technos.find(id);
    if (it == technos.end()) return std::nullopt;
    return it->second;
  }
  void queue_scatter(const ScatterRequest& request) override { queued.push_back(request); }
  bool is_map_cell(CellXy cell) const override { return cell.x >= 0 && cell.y >= 0 && cell.x < 64 && cell.y < 64; }
  bool has_entry_context() const override { return entry_context; }
  util::Result<ScatterSource> navigation_coordinate(std::uint64_t id) const override {
    // The text is passed as an argument to "{}", so braces inside it are not read as format
    // fields.
    if (nav_error) return util::fail("{}", *nav_error);
    const auto it = nav.find(id);
    // An unknown id gives a default coordinate, not an error.
    return it == nav.end() ? ScatterSource{} : it->second;
  }
  bool in_playfield(CellXy cell) const override { return !off_playfield.contains(key(cell)); }
  util::Result<std::int32_t> foot_can_enter(std::uint64_t, CellXy cell, std::int32_t direction) const override {
    // Recorded before the outcome is decided, so a check that fails still counts.
    entry_asks.push_back(key(cell));
    entry_directions.push_back(direction);
    if (entry_error_at == key(cell)) return util::fail("entry check failed");
    return refused.contains(key(cell)) ? 1 : 0;
  }
  CellXy terrain_projection_cell(ScatterSource point) const override {
    CellXy cell = sim::movement::scatter_cell::cell_of(point);
    // The shift makes the projection land in another cell than the one asked about: (10, 9) comes
    // back as (11, 9).
    if (projected_away.contains(key(cell))) ++cell.x;
    return cell;
  }
  std::uint32_t cell_flags(CellXy cell) const override { return bridges.contains(key(cell)) ? 0x100u : 0u; }
};

// A fresh host knows no units, so the facts lookups return an empty optional until a test adds
// entries. unloading, rotating_flag, target, moving and ability ignore the id: one value answers
// for every object.
class FakeScatterHost : public FakeCellHostOf<sim::movement::scatter::ScatterHost> {
 public:
  std::map<std::uint64_t, UnitScatterFacts> units;
  bool unloading = false;
  bool rotating_flag = false;
  bool target = false;
  std::map<std::uint64_t, ScatterSource> coords;
  std::vector<std::uint64_t> moves;
  std::vector<std::pair<std::uint64_t, CellXy>> destinations;
  // Left empty, the query reports that no passable cell was found.
  std::optional<CellXy> nearby;
  mutable std::optional<CellXy> nearby_asked;
  std::map<std::uint64_t, IdleScatterFacts> idle;
  // True by default, so an idle object passes this gate unless a case turns it off.
  bool projection_differs = true;
  mutable std::optional<ScatterSource> projection_asked;
  std::map<std::uint64_t, DamageScatterFacts> damage;
  Moving moving = Moving::No;
  // Empty is a third answer beside true and false: receive_damage_scatter reports an error when it
  // needs the ability and gets none.
  std::optional<bool> ability = false;

  std::optional<UnitScatterFacts> unit_scatter_facts(std::uint64_t id) const override {
    const auto it = units.find(id);
    if (it == units.end()) return std::nullopt;
    return it->second;
  }
  bool harvester_unloading(std::uint64_t) const override { return unloading; }
  bool rotating(std::uint64_t) const override { return rotating_flag; }
  bool target_present(std::uint64_t) const override { return target; }
  ScatterSource coordinate(std::uint64_t id) const override {
    const auto it = coords.find(id);
    return it == coords.end() ? ScatterSource{} : it->second;
  }
  void queue_move_mission(std::uint64_t id) override { moves.push_back(id); }
  void queue_cell_destination(std::uint64_t id, CellXy cell) override { destinations.emplace_back(id, cell); }
  std::optional<CellXy> nearby_passable_cell(std::uint64_t, CellXy cell) const override {
    nearby_asked = cell;
    return nearby;
  }
  std::optional<IdleScatterFacts> idle_scatter_facts(std::uint64_t id) const override {
    const auto it = idle.find(id);
    if (it == idle.end()) return std::nullopt;
    return it->second;
  }
  bool terrain_projection_differs(const ScatterSource& point) const override {
    projection_asked = point;
    return projection_differs;
  }
  std::optional<DamageScatterFacts> damage_scatter_facts(std::uint64_t id) const override {
    const auto it = damage.find(id);
    if (it == damage.end()) return std::nullopt;
    return it->second;
  }
  Moving is_moving(std::uint64_t) const override { return moving; }
  std::optional<bool> scatter_ability(std::uint64_t) const override { return ability; }
};

}  // namespace scatter_fake
