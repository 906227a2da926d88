/*
 * Gives the walk code a host that answers from plain fields, so a test can steer one branch and
 * then read back what was asked and in which order. A test fills the answers, runs a walk function
 * on the bench's world, and checks the log, the captured arguments and the queued tails. The
 * private logger ties this together: besides writing the log it raises the follow-up count, which
 * the walk code reads to decide whether its later stages must wait.
 */
#pragma once

// A fake of the walk's neighbours for the walk tests: every call is logged
// by name, answers are set by the test, and a call may be told to queue
// follow-ups.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "map/cell_grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/locomotion/walk_world.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"

namespace walk_fake {

using sim::components::DriveCoord;
using sim::locomotion::walk_world::FailedWalkStage;
using sim::locomotion::walk_world::WalkHost;
using sim::movement::locomotor::MovementLayer;

class FakeWalkHost : public WalkHost {
 public:
  // The log of calls, by name.
  std::vector<std::string> calls;
  // Names of calls that queue one follow-up each.
  std::set<std::string> queues;
  // The fake never lowers this, and clearing the log leaves it alone, so a caller has to compare
  // the counts before and after a call rather than test for zero.
  std::size_t follow_ups = 0;
  std::vector<std::pair<std::uint64_t, FailedWalkStage>> tails;

  std::optional<std::uint8_t> spot;
  bool forced_seen = false;
  MovementLayer layer_seen = MovementLayer::Air;
  sim::occupancy::RawCell cell_seen;
  bool priority = false;
  bool infantry_type = true;
  util::Result<std::int32_t> can_enter = 0;
  std::optional<std::int32_t> action_seen;
  util::Result<bool> zone_reachable = true;
  // Serves the navigation cell and the attack target's cell alike, since the method ignores the
  // coordinate it is given.
  util::Result<bool> can_reach = true;
  util::Result<DriveCoord> navigation = DriveCoord{};
  util::Result<DriveCoord> attack_coordinate = DriveCoord{};
  std::int32_t bridge_answer = 2;
  std::optional<DriveCoord> location_seen;

  // Stores no head, so a mech's head found changed in the store was written by the walk code.
  util::Result<bool> mech_set_head(std::uint64_t, const std::optional<DriveCoord>&) override {
    note("mech_set_head");
    return true;
  }
  bool walk_priority(std::uint64_t) override {
    note("walk_priority");
    return priority;
  }
  std::optional<std::uint8_t> place_infantry_in_native_cell(sim::occupancy::RawCell cell, MovementLayer layer,
                                                            const DriveCoord&, bool force) override {
    note("place_infantry");
    cell_seen = cell;
    layer_seen = layer;
    forced_seen = force;
    return spot;
  }
  util::Result<void> leave_crate_pickup(std::uint64_t, std::int32_t x, std::int32_t y) override {
    // The cell is part of the logged name, so called and queues need the full text, such as "crate
    // 10 20".
    note(fmt::format("crate {} {}", x, y));
    return {};
  }
  util::Result<void> infantry_pending_deploy_stop_callback(std::uint64_t) override {
    note("deploy_stop");
    return {};
  }
  // Touches no entity, so a cell_marked flag in the store stays set across the call.
  void foot_mark_remove_with(std::uint64_t) override { note("mark_remove"); }
  void foot_set_location(std::uint64_t, const DriveCoord& coord) override {
    note("set_location");
    location_seen = coord;
  }
  std::int32_t resolve_cell_transition_bridge_state(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                                    bool) override {
    note("bridge_state");
    return bridge_answer;
  }
  void techno_mark_after_object(std::uint64_t) override { note("mark_after"); }
  void foot_place_down(std::uint64_t) override { note("place_down"); }
  // Leaves no entry in the log, so exact comparisons of the call list do not include it.
  bool type_is_infantry(std::uint64_t) override { return infantry_type; }
  util::Result<void> apply_infantry_do_action(std::uint64_t, std::int32_t action) override {
    note("do_action");
    action_seen = action;
    return {};
  }
  util::Result<std::int32_t> infantry_can_enter(std::uint64_t, map::cell_grid::NativeCellIdentity, std::int32_t,
                                                std::uint8_t) override {
    note("can_enter");
    return can_enter;
  }
  util::Result<void> locomotor_stop_moving(std::uint64_t) override {
    note("locomotor_stop");
    return {};
  }
  util::Result<bool> foot_path_zone_precheck(std::uint64_t, const DriveCoord&) override {
    note("zone_precheck");
    return zone_reachable;
  }
  util::Result<void> walk_failed_path_receiver(std::uint64_t) override {
    note("failed_receiver");
    return {};
  }
  void assign_null_destination(std::uint64_t) override { note("null_destination"); }
  void play_foot_path_scold(std::uint64_t) override { note("scold"); }
  util::Result<bool> foot_can_reach_navigation_cell(std::uint64_t, const DriveCoord&) override {
    note("can_reach");
    return can_reach;
  }
  util::Result<DriveCoord> attack_target_coordinate(std::uint64_t) override {
    note("target_coordinate");
    return attack_coordinate;
  }
  util::Result<void> leave_target_represented(std::uint64_t) override {
    note("leave_target");
    return {};
  }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t) override {
    note("navigation_coordinate");
    return navigation;
  }
  std::size_t follow_up_count() const override { return follow_ups; }
  // The tail counts as a follow-up too: a queued receiver plus its tail move the count from 0 to
  // 2.
  void append_failed_walk_tail(std::uint64_t walker, FailedWalkStage stage) override {
    ++follow_ups;
    tails.emplace_back(walker, stage);
  }

  bool called(const std::string& name) const {
    for (const auto& call : calls) {
      if (call == name) return true;
    }
    return false;
  }

 private:
  void note(std::string name) {
    if (queues.contains(name)) ++follow_ups;
    calls.push_back(std::move(name));
  }
};

// A store, grids and the fake, bound into one walk world.
struct WalkBench {
  sim::entity_store::EntityStore store;
  sim::occupancy::OccupancyGrid occupancy;
  sim::occupancy::RawCellOccupationGrid raw;
  FakeWalkHost host;
  // Declared last because members are built in order and the world is bound to the four above.
  // Terrain starts as null; a test that needs cells points world.terrain at its own grid.
  sim::locomotion::walk_world::WalkWorld world{store, occupancy, raw, nullptr, nullptr, host, 0, 640};
};

}  // namespace walk_fake
